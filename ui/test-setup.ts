// In-memory IndexedDB for code that runs under Node (unit tests and benchmarks): import this
// module before anything that opens the database.
import 'fake-indexeddb/auto';
import { db } from './engine/db';

/** Empties every table of the application's database. */
export async function viderBase(): Promise<void> {
  await Promise.all(db.tables.map((t) => t.clear()));
}
