// The collaborator's offline queue: mutations that met a network error, oldest first, kept
// in local storage so that they survive closing the browser, and laid over the tables
// received from the main device so that the user sees them at once.
//
// One browser may be used by several accounts, and by several tabs at once: every entry
// carries the account that made it, and every write starts again from what is stored, so a
// tab never writes back an older copy over another tab's entries.
import { CATALOGUE, type EnregistrementModule } from '../engine/catalogue';
import { estMutationDemandee, type EnregistrementFil, type MutationDemandee } from './protocol';

export const CLE_FILE = 'okapix-wifi-offline-queue';

/** A queued mutation: as sent, with the time it was prepared and what this browser adds. */
export type MutationEnAttente = MutationDemandee & {
  readonly cree_le: string;
  /** The signed-in account that made the change; entries of older versions have none and are never sent. */
  readonly compte_id?: string;
  /**
   * The main device's record met by a version refusal: the entry is kept for the user's
   * choice and not sent again until that choice is made.
   */
  readonly conflit_courant?: EnregistrementFil;
};

export type TablesPartagees = Readonly<Record<string, readonly EnregistrementModule[]>>;

const stockage = (): Storage | null => {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
};

const estObjetAvecId = (v: unknown): v is EnregistrementFil =>
  typeof v === 'object' && v !== null && !Array.isArray(v) && typeof (v as { id?: unknown }).id === 'string' && (v as { id: string }).id !== '';

function estEntree(m: unknown): m is MutationEnAttente {
  if (!estMutationDemandee(m)) return false;
  const e = m as { cree_le?: unknown; compte_id?: unknown; conflit_courant?: unknown };
  return (
    typeof e.cree_le === 'string' &&
    (e.compte_id === undefined || typeof e.compte_id === 'string') &&
    (e.conflit_courant === undefined || estObjetAvecId(e.conflit_courant))
  );
}

/** The stored queue; an unreadable value gives the empty list, an unreadable entry is skipped. */
export function lireFile(): MutationEnAttente[] {
  let valeur: unknown;
  try {
    valeur = JSON.parse(stockage()?.getItem(CLE_FILE) ?? '[]');
  } catch {
    return [];
  }
  if (!Array.isArray(valeur)) return [];
  return valeur.filter(estEntree);
}

/** Writes the queue; false when the storage refused it (the caller keeps its copy in memory). */
export function ecrireFile(file: readonly MutationEnAttente[]): boolean {
  try {
    const s = stockage();
    if (!s) return false;
    s.setItem(CLE_FILE, JSON.stringify(file));
    return true;
  } catch {
    return false;
  }
}

/** One record of one table, as a single key. */
export const cleFiche = (table: string, id: string): string => `${table}\u0000${id}`;

/** The table and record an entry is about. */
export const cleEntree = (m: MutationDemandee): string => cleFiche(m.table, m.type === 'upsert' ? m.record.id : m.id);

/** The entries one account made; none for the empty id (entries without an account stay unsent). */
export const fileDuCompte = (file: readonly MutationEnAttente[], compteId: string): MutationEnAttente[] =>
  compteId === '' ? [] : file.filter((e) => e.compte_id === compteId);

/** The mutation as the main device takes it, without what only this browser keeps. */
export function versFil(m: MutationEnAttente): MutationDemandee & { readonly cree_le: string } {
  if (m.type === 'delete') return { op_uuid: m.op_uuid, type: 'delete', table: m.table, id: m.id, cree_le: m.cree_le };
  const base = m.base_version === undefined ? {} : { base_version: m.base_version };
  return { op_uuid: m.op_uuid, type: 'upsert', table: m.table, record: m.record, ...base, cree_le: m.cree_le };
}

/** A new entry goes last; an entry with the same operation id is replaced. */
export function ajouterALaFile(file: readonly MutationEnAttente[], m: MutationEnAttente): MutationEnAttente[] {
  return [...file.filter((e) => e.op_uuid !== m.op_uuid), m];
}

/** Drops the entries with these operation ids. */
export function retirerOperations(file: readonly MutationEnAttente[], ops: ReadonlySet<string>): MutationEnAttente[] {
  return file.filter((e) => !ops.has(e.op_uuid));
}

/** Replaces the entry with the same operation id where it stands; nothing when it is gone. */
export function remplacerOperation(file: readonly MutationEnAttente[], m: MutationEnAttente): MutationEnAttente[] {
  return file.map((e) => (e.op_uuid === m.op_uuid ? m : e));
}

/** Drops one account's queued operations of one record, upserts and deletes alike. */
export function retirerDeLaFile(
  file: readonly MutationEnAttente[],
  table: string,
  id: string,
  compteId: string,
): MutationEnAttente[] {
  const cle = cleFiche(table, id);
  return file.filter((e) => !(e.compte_id === compteId && cleEntree(e) === cle));
}

/** The version an upsert's record will have once accepted, as the form prepared it. */
export function versionPrevue(m: MutationDemandee): number | null {
  if (m.type !== 'upsert') return null;
  const v = m.record.version_enregistrement;
  return Number.isSafeInteger(v) ? (v as number) : (m.base_version ?? 0) + 1;
}

/**
 * After `acceptee` was stored by the main device at version `version`: the account's later
 * upserts of the same record that were made on top of it (their base is the version it was
 * expected to get) take the version it really got, so they do not meet their own change as a
 * conflict. Entries with any other base were made on another copy and keep it.
 */
export function reporterVersion(
  file: readonly MutationEnAttente[],
  acceptee: MutationEnAttente,
  version: number,
): MutationEnAttente[] {
  const prevue = versionPrevue(acceptee);
  if (prevue === null || prevue === version) return file.slice();
  const cle = cleEntree(acceptee);
  return file.map((e) =>
    e.type === 'upsert' && e.compte_id === acceptee.compte_id && cleEntree(e) === cle && e.base_version === prevue
      ? { ...e, base_version: version }
      : e,
  );
}

/**
 * The next entry of the account to send: oldest first, skipping entries kept for a conflict
 * and the later entries of the same record (they wait for the user's choice), and entries
 * already tried by this replay.
 */
export function prochaineEntree(
  file: readonly MutationEnAttente[],
  compteId: string,
  dejaTentees: ReadonlySet<string>,
): MutationEnAttente | undefined {
  const retenues = new Set<string>();
  for (const e of fileDuCompte(file, compteId)) {
    const cle = cleEntree(e);
    if (e.conflit_courant) retenues.add(cle);
    else if (!retenues.has(cle) && !dejaTentees.has(e.op_uuid)) return e;
  }
  return undefined;
}

/** The account's upserts of the same record queued after `marquee`: they were made on top of it. */
export function upsertsSuivants(file: readonly MutationEnAttente[], marquee: MutationEnAttente): MutationEnAttente[] {
  const position = file.findIndex((e) => e.op_uuid === marquee.op_uuid);
  if (position < 0) return [];
  const cle = cleEntree(marquee);
  return file
    .slice(position + 1)
    .filter((e) => e.type === 'upsert' && e.compte_id === marquee.compte_id && cleEntree(e) === cle);
}

/**
 * Keeps `marquee` for the user's choice against `courant`. The account's later upserts of
 * the same record were made on top of it: the newest one becomes the version offered as
 * "local" and they leave the queue; later deletes stay behind it.
 */
export function marquerConflit(
  file: readonly MutationEnAttente[],
  marquee: MutationEnAttente & { readonly type: 'upsert' },
  courant: EnregistrementFil,
): MutationEnAttente[] {
  const position = file.findIndex((e) => e.op_uuid === marquee.op_uuid);
  if (position < 0) return file.slice();
  const suivants = upsertsSuivants(file, marquee);
  const derniere = suivants.at(-1);
  const record = derniere?.type === 'upsert' ? derniere.record : marquee.record;
  const fondues = new Set(suivants.map((e) => e.op_uuid));
  const suite = file.slice();
  suite[position] = { ...marquee, record, conflit_courant: courant };
  return suite.filter((e) => !fondues.has(e.op_uuid));
}

/** One mutation applied to one table's list: an upsert replaces by id or goes first, a delete removes. */
export function appliquerMutation(
  liste: readonly EnregistrementModule[],
  m: MutationDemandee,
): EnregistrementModule[] {
  if (m.type === 'delete') return liste.filter((e) => e.id !== m.id);
  const record = m.record as EnregistrementFil as EnregistrementModule;
  const position = liste.findIndex((e) => e.id === record.id);
  if (position < 0) return [record, ...liste];
  const suite = liste.slice();
  suite[position] = record;
  return suite;
}

/**
 * The shared tables: every module table of the catalogue from what was received (empty
 * when missing), then the queue laid over them in order.
 */
export function superposerFile(
  recues: Readonly<Record<string, readonly EnregistrementFil[]>>,
  file: readonly MutationDemandee[],
): TablesPartagees {
  const tables: Record<string, readonly EnregistrementModule[]> = {};
  for (const m of CATALOGUE) {
    const liste = recues[m.table];
    tables[m.table] = Array.isArray(liste) ? (liste as readonly EnregistrementModule[]) : [];
  }
  for (const m of file) tables[m.table] = appliquerMutation(tables[m.table] ?? [], m);
  return tables;
}
