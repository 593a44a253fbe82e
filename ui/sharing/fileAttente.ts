// The collaborator's offline queue: mutations that met a network error, oldest first, kept
// in local storage so that they survive closing the browser, and laid over the tables
// received from the main device so that the user sees them at once.
import { CATALOGUE, type EnregistrementModule } from '../engine/catalogue';
import { estMutationDemandee, type EnregistrementFil, type MutationDemandee } from './protocol';

export const CLE_FILE = 'okapix-wifi-offline-queue';

/** A queued mutation: as sent, with the time it was prepared. */
export type MutationEnAttente = MutationDemandee & { readonly cree_le: string };

export type TablesPartagees = Readonly<Record<string, readonly EnregistrementModule[]>>;

const stockage = (): Storage | null => {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
};

/** The stored queue; an unreadable value gives the empty list, an unreadable entry is skipped. */
export function lireFile(): MutationEnAttente[] {
  let valeur: unknown;
  try {
    valeur = JSON.parse(stockage()?.getItem(CLE_FILE) ?? '[]');
  } catch {
    return [];
  }
  if (!Array.isArray(valeur)) return [];
  return valeur.filter(
    (m): m is MutationEnAttente => estMutationDemandee(m) && typeof (m as { cree_le?: unknown }).cree_le === 'string',
  );
}

/** Writes the queue; storage errors are ignored (the copy in memory stays right). */
export function ecrireFile(file: readonly MutationEnAttente[]): void {
  try {
    stockage()?.setItem(CLE_FILE, JSON.stringify(file));
  } catch {
    // full or refused storage: the session's copy still replays
  }
}

/** A new entry goes last; an entry with the same operation id is replaced. */
export function ajouterALaFile(file: readonly MutationEnAttente[], m: MutationEnAttente): MutationEnAttente[] {
  return [...file.filter((e) => e.op_uuid !== m.op_uuid), m];
}

/** Drops the queued operations of one record. */
export function retirerDeLaFile(
  file: readonly MutationEnAttente[],
  table: string,
  id: string,
): MutationEnAttente[] {
  return file.filter((e) => !(e.table === table && (e.type === 'upsert' ? e.record.id : e.id) === id));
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
  file: readonly MutationEnAttente[],
): TablesPartagees {
  const tables: Record<string, readonly EnregistrementModule[]> = {};
  for (const m of CATALOGUE) {
    const liste = recues[m.table];
    tables[m.table] = Array.isArray(liste) ? (liste as readonly EnregistrementModule[]) : [];
  }
  for (const m of file) tables[m.table] = appliquerMutation(tables[m.table] ?? [], m);
  return tables;
}
