// Synchronisation packages: two devices exchange their registers as a JSON file and merge
// record by record on the store's version numbers; same-version edits become conflicts.
import { CATALOGUE, type EnregistrementModule } from '../engine/catalogue';
import { texteEnBase64, type EnregistreurFichier, type ResultatFichier } from '../engine/csv';
import { db, tableModule } from '../engine/db';
import { texteErreur } from '../engine/erreurs';
import { maintenantIso, nouvelUuid } from '../engine/ids';
import { ajouterEntreeJournal } from '../engine/journal';
import { appliquerTombstones, lireTombstones, type Tombstone } from '../engine/store';
import { plateformeExecution } from '../native/bridge';
import { enregistrerFichier } from '../native/files';
import {
  ajouterConflits,
  ecrireConflitsConserves,
  lireConflitsConserves,
  retirerConflit,
  versionDe,
  type ChoixConflit,
  type Conflit,
} from './conflits';

export const TYPE_PAQUET = 'application/json';
export const MESSAGE_PAQUET_INVALIDE = 'Fichier de synchronisation invalide.';

/** The package as written: members in this order. */
export interface PaquetSync {
  version_format: number;
  /** Informative only; the importer does not read it. */
  appareil_emetteur: string;
  genere_le: string;
  tables: Record<string, EnregistrementModule[]>;
  tombstones: Tombstone[];
}

export interface ResultatFusion {
  ajoutes: EnregistrementModule[];
  remplaces: EnregistrementModule[];
  conflits: Conflit[];
}

export interface ResultatImportPaquet {
  ok: boolean;
  message: string;
  ajoutes: number;
  remplaces: number;
  supprimes: number;
  conflits: number;
}

export interface ResultatResolution {
  ok: boolean;
  message: string;
}

function estObjet(valeur: unknown): valeur is Record<string, unknown> {
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur);
}

/** "sync-fkr-<ms>.json". */
export const nomFichierPaquet = (ms: number): string => `sync-fkr-${ms}.json`;

/** JSON text with members sorted at every level: equal content gives equal text. */
function texteCanonique(valeur: unknown): string {
  return JSON.stringify(valeur, (_cle, v: unknown) =>
    estObjet(v) ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, v[k]])) : v,
  );
}

/**
 * Whether two records at the same version hold the same content. `modifie_le` and
 * `op_uuid` do not count; members are compared whatever their order, since the same
 * record edited along different paths keeps its members in different orders.
 */
export function memeContenu(a: EnregistrementModule, b: EnregistrementModule): boolean {
  const neutre = (r: EnregistrementModule) => ({ ...r, modifie_le: '', op_uuid: '' });
  return texteCanonique(neutre(a)) === texteCanonique(neutre(b));
}

/** Sorts incoming records against the local ones of one table. */
export function fusionnerPaquet(
  locaux: readonly EnregistrementModule[],
  entrants: readonly EnregistrementModule[],
  table: string,
): ResultatFusion {
  const parId = new Map(locaux.map((r) => [r.id, r]));
  const resultat: ResultatFusion = { ajoutes: [], remplaces: [], conflits: [] };
  for (const distant of entrants) {
    const local = parId.get(distant.id);
    if (!local) resultat.ajoutes.push(distant);
    else if (versionDe(distant) > versionDe(local)) resultat.remplaces.push(distant);
    else if (versionDe(distant) === versionDe(local) && !memeContenu(local, distant)) {
      resultat.conflits.push({ table, id: distant.id, local, distant, source: 'paquet' });
    }
  }
  return resultat;
}

/** The package of this device now: every module table without training records, all deletions. */
export async function construirePaquetSync(maintenant: Date = new Date()): Promise<PaquetSync> {
  const tables: Record<string, EnregistrementModule[]> = {};
  const modules = CATALOGUE.map((m) => tableModule(m.table));
  const tombstones = await db.transaction('r', [...modules, db.meta], async () => {
    for (const module of CATALOGUE) {
      tables[module.table] = (await tableModule(module.table).toArray()).filter((r) => r.est_formation !== true);
    }
    return lireTombstones();
  });
  return {
    version_format: 1,
    appareil_emetteur: `fkr-${plateformeExecution()}`,
    genere_le: maintenant.toISOString(),
    tables,
    tombstones,
  };
}

/** The package's text: two-space indentation. */
export const textePaquetSync = (paquet: PaquetSync): string => JSON.stringify(paquet, null, 2);

/** Export button: saves the package and returns the message of the `equipe` screen. */
export async function exporterPaquetSync(
  enregistrer: EnregistreurFichier = enregistrerFichier,
  maintenant: Date = new Date(),
): Promise<ResultatFichier> {
  let paquet: PaquetSync;
  try {
    paquet = await construirePaquetSync(maintenant);
  } catch {
    return { ok: false, message: "Lecture des fiches impossible : le paquet n'a pas été créé." };
  }
  const resultat = await enregistrer(
    nomFichierPaquet(maintenant.getTime()),
    TYPE_PAQUET,
    texteEnBase64(textePaquetSync(paquet)),
    false,
  );
  if (!resultat.ok) return resultat;
  return {
    ...resultat,
    message: `Paquet de synchronisation exporté (incluant ${paquet.tombstones.length} suppression(s)). ${resultat.message}`,
  };
}

const estEnregistrement = (r: unknown): r is EnregistrementModule =>
  estObjet(r) && typeof r.id === 'string' && r.id !== '';

/**
 * Reads a package's text. Anything that is not an object carrying a `tables` object or a
 * `tombstones` list, or a table list holding something other than records, is refused
 * before a single write. Members that are absent or not lists are skipped.
 */
export function lirePaquet(texte: string): { tables: [string, EnregistrementModule[]][]; tombstones: Tombstone[] } {
  const paquet: unknown = JSON.parse(texte);
  if (!estObjet(paquet)) throw new Error(MESSAGE_PAQUET_INVALIDE);
  const tablesRecues = estObjet(paquet.tables) ? paquet.tables : undefined;
  const tombstones = Array.isArray(paquet.tombstones) ? (paquet.tombstones as Tombstone[]) : undefined;
  if (!tablesRecues && !tombstones) throw new Error(MESSAGE_PAQUET_INVALIDE);
  const tables: [string, EnregistrementModule[]][] = [];
  for (const module of CATALOGUE) {
    const liste = tablesRecues?.[module.table];
    if (!Array.isArray(liste)) continue;
    if (!liste.every(estEnregistrement)) throw new Error(MESSAGE_PAQUET_INVALIDE);
    tables.push([module.table, liste]);
  }
  return { tables, tombstones: tombstones ?? [] };
}

/**
 * Import button: applies the sender's deletions first, then merges each table, writing
 * added and newer records exactly as received. Conflicts join the pending list.
 */
export async function importerPaquetSync(
  texte: string,
  utilisateur: string,
  rafraichirCompteurs?: () => Promise<void> | void,
): Promise<ResultatImportPaquet> {
  const compte = { ajoutes: 0, remplaces: 0, supprimes: 0 };
  const conflits: Conflit[] = [];
  try {
    const paquet = lirePaquet(texte);
    if (paquet.tombstones.length > 0) compte.supprimes = await appliquerTombstones(paquet.tombstones, utilisateur);
    for (const [table, entrants] of paquet.tables) {
      const enregistrements = tableModule(table);
      await db.transaction('rw', enregistrements, async () => {
        const fusion = fusionnerPaquet(await enregistrements.toArray(), entrants, table);
        await enregistrements.bulkPut([...fusion.ajoutes, ...fusion.remplaces]);
        compte.ajoutes += fusion.ajoutes.length;
        compte.remplaces += fusion.remplaces.length;
        conflits.push(...fusion.conflits);
      });
    }
  } catch {
    // Deletions and tables already processed stay done, and so do the conflicts they met:
    // dropping those would leave their tables' writes without the choice they wait for.
    await rafraichirSansEchec(rafraichirCompteurs);
    ajouterConflits(conflits);
    return { ok: false, message: MESSAGE_PAQUET_INVALIDE, ...compte, conflits: conflits.length };
  }
  await rafraichirSansEchec(rafraichirCompteurs);
  ajouterConflits(conflits);
  return {
    ok: true,
    message:
      `Synchronisation : ${compte.ajoutes} ajouté(s), ${compte.remplaces} mis à jour, ` +
      `${compte.supprimes} supprimé(s), ${conflits.length} conflit(s) à arbitrer.`,
    ...compte,
    conflits: conflits.length,
  };
}

async function rafraichirSansEchec(rafraichir?: () => Promise<void> | void): Promise<void> {
  try {
    await rafraichir?.();
  } catch {
    // counts are refreshed again at the next visit of the home screen
  }
}

/**
 * Resolution of a conflict met in a collaborator's live Wi-Fi session (forced mutation,
 * offline queue, refresh). Registered by the collaborator client while its session lives;
 * without it, every conflict is settled on this device's own tables.
 */
export type ResolutionWifi = (conflit: Conflit, choix: ChoixConflit) => Promise<ResultatResolution>;

let resolutionWifi: ResolutionWifi | null = null;

export function definirResolutionWifi(f: ResolutionWifi | null): void {
  resolutionWifi = f;
}

/**
 * Writes the chosen side whole with a version above both, a fresh `op_uuid` and now as
 * `modifie_le`, with its journal entry in the same transaction; a conflict kept in storage
 * leaves it in that transaction too.
 */
async function resoudreLocalement(conflit: Conflit, choix: ChoixConflit, utilisateur: string): Promise<number> {
  const choisi = choix === 'local' ? conflit.local : conflit.distant;
  const enregistrements = tableModule(conflit.table);
  let version = 0;
  await db.transaction('rw', [enregistrements, db.journal, db.meta], async () => {
    // Read again inside the transaction: a change saved while the dialog was open (a
    // collaborator's, pulled meanwhile) must not be overwritten at the same version.
    const actuel = await enregistrements.get(conflit.id);
    version =
      Math.max(versionDe(conflit.local), versionDe(conflit.distant), actuel ? versionDe(actuel) : 0) + 1;
    if (conflit.opWifi !== undefined) {
      const conserves = await lireConflitsConserves();
      await ecrireConflitsConserves(conserves.filter((c) => c.opWifi !== conflit.opWifi));
    }
    await enregistrements.put({
      ...choisi,
      id: conflit.id,
      version_enregistrement: version,
      op_uuid: nouvelUuid(),
      modifie_le: maintenantIso(),
    });
    await ajouterEntreeJournal(
      utilisateur,
      choix === 'local' ? 'CONFLIT_RESOLU_LOCAL' : 'CONFLIT_RESOLU_DISTANT',
      `${conflit.table}:${conflit.id}`,
      `version=${version}`,
    );
  });
  return version;
}

/**
 * Settles one pending conflict (the dialog always passes the first) and removes it from
 * the list. On failure the conflict stays pending and the message says why. A conflict
 * kept by the main device is always settled on its own tables.
 */
export async function resoudreConflit(
  conflit: Conflit,
  choix: ChoixConflit,
  utilisateur: string,
  rafraichirCompteurs?: () => Promise<void> | void,
): Promise<ResultatResolution> {
  if (conflit.source === 'wifi' && conflit.opWifi === undefined && resolutionWifi) {
    const resultat = await resolutionWifi(conflit, choix);
    if (resultat.ok) retirerConflit(conflit);
    return resultat;
  }
  try {
    await resoudreLocalement(conflit, choix, utilisateur);
  } catch (e) {
    return { ok: false, message: `Résolution du conflit impossible : ${texteErreur(e)}` };
  }
  retirerConflit(conflit);
  await rafraichirSansEchec(rafraichirCompteurs);
  const texteChoix = choix === 'local' ? 'version locale conservée' : 'version distante appliquée';
  return { ok: true, message: `Conflit résolu sur ${conflit.id.slice(0, 10)} (${texteChoix}).` };
}
