// A snapshot of five registers of N records each (default 2000), with one
// manager account "bench" (and, when asked, more managers "bench1"...), each
// with a PIN hash of its own name and a password hash "mdp-<name>" (accounts
// without a password do not sign in over Wi-Fi), for the LAN benchmarks.
// Run directly, it writes the snapshot to the file named first.
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const MODULES = [
  'module1_artistes',
  'module2_repertoire',
  'module3_contrats',
  'module4_inventaire',
  'module5_caisse',
];

const compte = (identifiant) => ({
  id: `c-${identifiant}`,
  identifiant,
  nom_complet: 'Banc d’essai',
  role: 'gestionnaire',
  actif: true,
  sel_hex: '00',
  pin_hash_hex: identifiant,
  mot_de_passe_hash_hex: `mdp-${identifiant}`,
  premier_acces: false,
});

/** The body of POST /api/wifi/login for one of the snapshot's accounts. */
export const connexion = (identifiant) => ({
  identifiant,
  pin_hash_hex: identifiant,
  mot_de_passe_hash_hex: `mdp-${identifiant}`,
});

export function instantane(nombre, autresComptes = 0) {
  const tables = {};
  for (const [m, table] of MODULES.entries()) {
    tables[table] = Array.from({ length: nombre }, (_, i) => ({
      id: `${m}-${String(i).padStart(6, '0')}-4a1b-9c2d-${String(i * 7919).padStart(12, '0')}`,
      reference: `FKR-${m + 1}-${String(i).padStart(5, '0')}`,
      nom: `Fiche ${i} du registre ${m + 1}`,
      statut: ['Actif', 'En pause', 'Archivé'][i % 3],
      date: `${String((i % 28) + 1).padStart(2, '0')}/${String((i % 12) + 1).padStart(2, '0')}/2025`,
      montant: (i * 1250) % 500000,
      quantite: i % 40,
      telephone: `+221 77 ${String(i).padStart(3, '0')} 45 67`,
      observations: 'Répétition au centre culturel, tenue de raphia complète.',
      op_uuid: `op-${m}-${i}`,
      version_enregistrement: 1 + (i % 5),
      cree_le: '2025-03-01T08:05:09.042Z',
      modifie_le: '2025-03-02T10:15:00.000Z',
      est_exemple: false,
      est_formation: false,
    }));
  }
  return {
    app_nom: 'OKAPIX Folkora Pro',
    app_version: '2.1.0',
    identifiant_paquet: 'com.okapix.folkora',
    structure: { nomOrganisme: 'Troupe Lokolé' },
    comptes: [
      compte('bench'),
      ...Array.from({ length: autresComptes }, (_, i) => compte(`bench${i + 1}`)),
    ],
    invitations: [],
    tables,
    tombstones: [],
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [, , sortie, nombreTexte = '2000'] = process.argv;
  writeFileSync(sortie, JSON.stringify(instantane(Number(nombreTexte))));
}
