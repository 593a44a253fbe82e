// Writes a snapshot of five registers of N records each (default 2000), with
// one manager account whose PIN hash is "bench", for the LAN benchmark.
import { writeFileSync } from 'node:fs';

const [, , sortie, nombreTexte = '2000'] = process.argv;
const nombre = Number(nombreTexte);
const tables = {};
const modules = ['module1_artistes', 'module2_repertoire', 'module3_contrats', 'module4_inventaire', 'module5_caisse'];
for (const [m, table] of modules.entries()) {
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
const snapshot = {
  app_nom: 'OKAPIX Folkora Pro',
  app_version: '2.1.0',
  identifiant_paquet: 'com.okapix.folkora',
  structure: { nomOrganisme: 'Troupe Lokolé' },
  comptes: [
    {
      id: 'c-bench', identifiant: 'bench', nom_complet: 'Banc d’essai', role: 'gestionnaire', actif: true,
      sel_hex: '00', pin_hash_hex: 'bench', mot_de_passe_hash_hex: '', premier_acces: false,
    },
  ],
  invitations: [],
  tables,
  tombstones: [],
};
writeFileSync(sortie, JSON.stringify(snapshot));
