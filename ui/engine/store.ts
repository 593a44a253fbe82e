import {
  CATALOGUE,
  calculerChamps,
  moduleParTable,
  type EnregistrementModule,
  type ValeursEnregistrement,
} from './catalogue';
import { db, tableModule } from './db';
import { maintenantIso, nouvelUuid } from './ids';
import { ajouterEntreeJournal, derniereEntree, entreeSuivante, type EntreeJournal } from './journal';

/** A remembered deletion, carried to other devices by sync packages and Wi-Fi sharing. */
export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
}

export const CLE_TOMBSTONES = 'tombstones_sync';
export const MAX_TOMBSTONES = 2000;

function texteNonVide(valeur: unknown): string | undefined {
  return typeof valeur === 'string' && valeur !== '' ? valeur : undefined;
}

function estObjet(valeur: unknown): valeur is Record<string, unknown> {
  return typeof valeur === 'object' && valeur !== null && !Array.isArray(valeur);
}

/** The stored tombstone list; anything that is not a list reads as an empty list. */
export async function lireTombstones(): Promise<Tombstone[]> {
  const entree = await db.meta.get(CLE_TOMBSTONES);
  // Items that are not objects cannot name a deletion; dropping them keeps merges working.
  return Array.isArray(entree?.valeur) ? (entree.valeur.filter(estObjet) as unknown as Tombstone[]) : [];
}

async function ecrireTombstones(liste: readonly Tombstone[]): Promise<void> {
  await db.meta.put({ cle: CLE_TOMBSTONES, valeur: liste });
}

/**
 * Merge under the key "table|id": a known key takes the new content at its old place, a new
 * key goes to the end; then only the newest MAX_TOMBSTONES places are kept.
 */
export function fusionnerListes(liste: readonly Tombstone[], entrees: readonly Tombstone[]): Tombstone[] {
  const parCle = new Map<string, Tombstone>();
  for (const entree of [...liste, ...entrees]) {
    if (estObjet(entree)) parCle.set(`${entree.table}|${entree.id}`, entree);
  }
  return [...parCle.values()].slice(-MAX_TOMBSTONES);
}

/** Merges `entrees` into the stored list, stores and returns the result. */
export function fusionnerTombstones(entrees: readonly Tombstone[]): Promise<Tombstone[]> {
  return db.transaction('rw', db.meta, async () => {
    const fusion = fusionnerListes(await lireTombstones(), entrees);
    await ecrireTombstones(fusion);
    return fusion;
  });
}

/** Records written per transaction by `enregistrerLot`. */
export const TAILLE_LOT = 500;

export interface OptionsLot {
  /** Records per transaction (TAILLE_LOT by default). */
  readonly taille?: number;
  /** Called after each committed batch with the number of records written so far. */
  readonly apresLot?: (faits: number, total: number) => void | Promise<void>;
}

/**
 * Writes records of one table in one transaction, each exactly as a single save would:
 * idempotent on `op_uuid`, its own version, its tombstone removed and its journal entry
 * chained after the previous one (the hash is synchronous, so the chain is built inside
 * the transaction). Returns the stored records in the given order.
 */
async function ecrireLot(
  table: string,
  records: readonly ValeursEnregistrement[],
  user: string,
  formation: boolean,
): Promise<EnregistrementModule[]> {
  const enregistrements = tableModule(table);
  const now = maintenantIso();
  const operations = records.map((record) => ({
    record,
    id: texteNonVide(record.id) ?? nouvelUuid(),
    op: texteNonVide(record.op_uuid) ?? nouvelUuid(),
  }));
  return db.transaction('rw', [enregistrements, db.journal, db.meta], async () => {
    const stockes = await enregistrements.bulkGet(operations.map((o) => o.id));
    // An id given twice in one batch sees its first write, as two saves in a row would.
    const courants = new Map<string, EnregistrementModule>();
    const resultats: EnregistrementModule[] = [];
    const ecrits: EnregistrementModule[] = [];
    const entrees: EntreeJournal[] = [];
    let dernier = formation ? undefined : await derniereEntree();

    operations.forEach(({ record, id, op }, i) => {
      const existant = courants.get(id) ?? stockes[i];
      // Already applied: a repeated Wi-Fi mutation or a replayed offline operation.
      if (existant && existant.op_uuid === op) {
        resultats.push(existant);
        return;
      }
      const versionPrecedente = Number(existant?.version_enregistrement);
      const nouveau: EnregistrementModule = {
        ...existant,
        ...record,
        id,
        op_uuid: op,
        version_enregistrement: (Number.isFinite(versionPrecedente) ? versionPrecedente : 0) + 1,
        cree_le: texteNonVide(existant?.cree_le) ?? now,
        modifie_le: now,
        est_exemple: (record.est_exemple ?? existant?.est_exemple) === true,
        est_formation: formation,
      };
      courants.set(id, nouveau);
      ecrits.push(nouveau);
      resultats.push(nouveau);
      if (!formation) {
        dernier = entreeSuivante(
          dernier,
          user,
          existant ? 'MODIFICATION' : 'CREATION',
          `${table}:${id}`,
          `version=${nouveau.version_enregistrement}`,
        );
        entrees.push(dernier);
      }
    });
    if (ecrits.length === 0) return resultats;
    await enregistrements.bulkPut(ecrits);

    if (!formation) {
      const tombstones = await lireTombstones();
      const restantes = tombstones.filter((t) => !(t.table === table && courants.has(t.id)));
      if (restantes.length !== tombstones.length) await ecrireTombstones(restantes);
      await db.journal.bulkAdd(entrees);
    }
    return resultats;
  });
}

/**
 * Creates or replaces one record, idempotent on `op_uuid`. The record, its tombstone removal
 * and its journal entry are written in one transaction: all of them or none.
 */
export async function enregistrer(
  table: string,
  record: ValeursEnregistrement,
  user: string,
  formation = false,
): Promise<EnregistrementModule> {
  const [stocke] = await ecrireLot(table, [record], user, formation);
  return stocke;
}

/**
 * Writes records of one table by one user in one transaction, each as `enregistrer` would.
 * Inside a caller's transaction spanning the table, `journal` and `meta` it joins it, so a
 * caller can settle changes of several tables and users all or nothing (the Wi-Fi pull).
 */
export function enregistrerEnsemble(
  table: string,
  records: readonly ValeursEnregistrement[],
  user: string,
): Promise<EnregistrementModule[]> {
  return ecrireLot(table, records, user, false);
}

/**
 * Saves many records of one table, one transaction per batch, each record as `enregistrer`
 * would. A failure stops at its batch: earlier batches stay written, nothing of that batch
 * is, and the error reaches the caller (`apresLot` has told it how far it got).
 */
export async function enregistrerLot(
  table: string,
  records: readonly ValeursEnregistrement[],
  user: string,
  formation = false,
  options: OptionsLot = {},
): Promise<EnregistrementModule[]> {
  tableModule(table);
  const taille = Math.max(1, options.taille ?? TAILLE_LOT);
  const stockes: EnregistrementModule[] = [];
  for (let debut = 0; debut < records.length; debut += taille) {
    stockes.push(...(await ecrireLot(table, records.slice(debut, debut + taille), user, formation)));
    await options.apresLot?.(stockes.length, records.length);
  }
  return stockes;
}

/**
 * Deletes records of one table and remembers each id as a tombstone, with one journal entry,
 * all in one transaction. Returns the number of ids given (missing ids are ignored).
 */
export async function supprimer(table: string, ids: readonly string[], user: string): Promise<number> {
  if (ids.length === 0) return 0;
  const enregistrements = tableModule(table);
  const now = maintenantIso();
  return db.transaction('rw', [enregistrements, db.journal, db.meta], async () => {
    await enregistrements.bulkDelete([...ids]);
    const nouvelles = ids.map((id): Tombstone => ({ table, id, deleted_at: now, deleted_by: user }));
    await ecrireTombstones(fusionnerListes(await lireTombstones(), nouvelles));
    await ajouterEntreeJournal(user, 'SUPPRESSION_GROUPEE', table, `nb=${ids.length}`);
    return ids.length;
  });
}

/**
 * Applies tombstones received from another device: deletes the local records they name
 * (whatever their version), merges all entries into the stored list and returns the count.
 */
export async function appliquerTombstones(entrees: readonly Tombstone[], user: string): Promise<number> {
  if (entrees.length === 0) return 0;
  let supprimes = 0;
  for (const entree of entrees) {
    if (!estObjet(entree)) continue;
    const module = typeof entree.table === 'string' ? moduleParTable(entree.table) : undefined;
    const id = texteNonVide(entree.id);
    if (!module || id === undefined) continue;
    const enregistrements = tableModule(module.table);
    const supprime = await db.transaction('rw', enregistrements, async () => {
      if ((await enregistrements.get(id)) === undefined) return false;
      await enregistrements.delete(id);
      return true;
    });
    if (supprime) supprimes++;
  }
  await fusionnerTombstones(entrees);
  if (supprimes > 0) await ajouterEntreeJournal(user, 'SYNC_TOMBSTONES', 'sync_locale', `nb=${supprimes}`);
  return supprimes;
}

/** Creates the missing example records of every module (15 at most) and returns how many. */
export async function genererExemples(user: string): Promise<number> {
  const now = maintenantIso();
  let crees = 0;
  for (const module of CATALOGUE) {
    const enregistrements = tableModule(module.table);
    for (const [position, exemple] of module.exemples.entries()) {
      const id = `ex-${module.id}-${position + 1}`;
      const cree = await db.transaction('rw', enregistrements, async () => {
        // An example the user has since edited is left as it is.
        if ((await enregistrements.get(id)) !== undefined) return false;
        await enregistrements.add({
          ...calculerChamps(module, { ...exemple }),
          id,
          op_uuid: `op-${id}`,
          version_enregistrement: 1,
          cree_le: now,
          modifie_le: now,
          est_exemple: true,
          est_formation: false,
        });
        return true;
      });
      if (cree) crees++;
    }
  }
  await ajouterEntreeJournal(user, 'GENERATION_EXEMPLES', 'tous_modules', `nb=${crees}`);
  return crees;
}

/** Deletes every record still marked as an example, without tombstones, and returns how many. */
export async function effacerExemples(user: string): Promise<number> {
  let effaces = 0;
  for (const module of CATALOGUE) {
    const enregistrements = tableModule(module.table);
    effaces += await db.transaction('rw', enregistrements, async () => {
      const ids = await enregistrements.filter((r) => r.est_exemple === true).primaryKeys();
      await enregistrements.bulkDelete(ids);
      return ids.length;
    });
  }
  await ajouterEntreeJournal(user, 'EFFACEMENT_EXEMPLES', 'tous_modules', `nb=${effaces}`);
  return effaces;
}
