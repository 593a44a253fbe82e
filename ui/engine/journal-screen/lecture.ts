// Reads the newest journal entries for the screen.
import { db } from '../db';
import type { EntreeJournal } from '../journal';
import { NOMBRE_ENTREES_AFFICHEES } from './affichage';

/**
 * The newest entries, newest first. The `horodatage` index walks equal timestamps in
 * primary-key order, so its reverse is the reverse chain order; only `limite` rows are read.
 */
export function chargerDernieresEntrees(limite: number = NOMBRE_ENTREES_AFFICHEES): Promise<EntreeJournal[]> {
  return db.journal.orderBy('horodatage').reverse().limit(limite).toArray();
}
