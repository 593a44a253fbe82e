// Fixtures for browser tests against the server-only LAN program: accounts stored as the
// main device stores them, a snapshot around them, and the program started inside a
// network namespace (the program's driver is the one the wire test uses).
import { spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deriverEmpreinte, genererSelHex } from '../../security/accounts';
import { PROGRAMME_SERVEUR, ServeurLan } from '../../sharing/serveurLan.test-utils';
import type { EspaceReseau } from './espace-reseau';

export interface CompteEssai {
  id: string;
  identifiant: string;
  nom_complet: string;
  role: 'gestionnaire' | 'operateur' | 'lecteur';
  pin: string;
  motDePasse: string;
}

/** An account past its first access, with its own salt and the hashes of its PIN and password. */
export async function compteStocke(c: CompteEssai): Promise<Record<string, unknown>> {
  const sel = genererSelHex();
  const [pin, motDePasse] = await Promise.all([
    deriverEmpreinte(c.pin, sel),
    deriverEmpreinte(c.motDePasse, sel),
  ]);
  return {
    id: c.id,
    identifiant: c.identifiant,
    nom_affiche: c.identifiant,
    nom_complet: c.nom_complet,
    role: c.role,
    sel_hex: sel,
    pin_hash_hex: pin,
    mot_de_passe_hash_hex: motDePasse,
    actif: true,
    premier_acces: false,
    telephone_whatsapp: '',
    cree_le: '2026-01-05T08:00:00.000Z',
  };
}

/** A snapshot as the main device publishes it, with the given accounts and module tables. */
export function instantaneEssai(
  comptes: readonly Record<string, unknown>[],
  tables: Record<string, readonly Record<string, unknown>[]>,
): Record<string, unknown> {
  return {
    app_nom: 'OKAPIX Folkora Pro',
    app_version: '2.1.0',
    identifiant_paquet: 'com.okapix.folkora',
    structure: { nomOrganisme: 'Ballet Lokolé', devise: 'FCFA', paysCode: 'CG' },
    comptes,
    invitations: [],
    tables,
    tombstones: [],
  };
}

/**
 * Starts the program inside the namespace, listening on all of its addresses on a port the
 * system picks; answers the driver and the port of its status line.
 */
export async function demarrerServeurDansEspace(
  espace: EspaceReseau,
  dossier: string,
  instantane: unknown,
): Promise<{ serveur: ServeurLan; port: number }> {
  if (!existsSync(PROGRAMME_SERVEUR)) {
    throw new Error(`Programme serveur absent : ${PROGRAMME_SERVEUR} (construire l'hôte d'abord).`);
  }
  const fichier = join(dossier, 'instantane.json');
  writeFileSync(fichier, JSON.stringify(instantane));
  const [commande, ...avant] = espace.prefixe;
  const processus = spawn(
    commande,
    [
      ...avant,
      PROGRAMME_SERVEUR,
      '--port',
      '0',
      '--instantane',
      fichier,
      '--etat',
      join(dossier, 'etat'),
    ],
    { cwd: dossier, env: { PATH: process.env.PATH ?? '' } },
  );
  const serveur = new ServeurLan(processus);
  try {
    const statut = JSON.parse(await serveur.ligne()) as { actif?: boolean; port?: number };
    if (statut.actif !== true || typeof statut.port !== 'number')
      throw new Error(`Démarrage refusé : ${JSON.stringify(statut)}`);
    return { serveur, port: statut.port };
  } catch (e) {
    await serveur.fin();
    throw e;
  }
}
