import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, utf8ToBytes } from '@noble/hashes/utils.js';
import { db } from './db';
import type { EntreeJournal } from './tables';
import { nouvelUuid } from './ids';

export type { EntreeJournal };

export interface ResultatVerification {
  intact: boolean;
  total: number;
  /** Zero-based position, in chain order, of the first faulty entry; only when not intact. */
  anomalieIndex?: number;
}

/** `hash_precedent` of the first entry. */
export const GENESE = '0'.repeat(64);

/**
 * SHA-256 of the UTF-8 bytes of `texte`, as 64 lower-case hexadecimal digits.
 * Synchronous on purpose: it runs inside IndexedDB transactions, which end as soon as
 * they wait on anything else (WebCrypto's digest would end them).
 */
export function sha256Hex(texte: string): string {
  return bytesToHex(sha256(utf8ToBytes(texte)));
}

type ChampsHaches = Pick<EntreeJournal, 'hash_precedent' | 'horodatage' | 'utilisateur' | 'action' | 'cible' | 'details'>;

/** The text an entry's hash covers: its six chained fields joined by "|". */
export function texteHache(entree: ChampsHaches): string {
  return [entree.hash_precedent, entree.horodatage, entree.utilisateur, entree.action, entree.cible, entree.details]
    .map(String)
    .join('|');
}

/**
 * Timestamp of a new entry: now, but always at least 1 ms after the last entry so that
 * the chain order follows the order of the appends even within one millisecond or when
 * the clock steps back.
 */
export function horodatageSuivant(dernier: string | undefined, maintenantMs: number = Date.now()): string {
  const dernierMs = dernier === undefined ? Number.NaN : Date.parse(dernier);
  const ms = Number.isNaN(dernierMs) ? maintenantMs : Math.max(maintenantMs, dernierMs + 1);
  return new Date(ms).toISOString();
}

/** Chain order: ascending `horodatage`, then ascending `id` (code-unit order, as IndexedDB compares). */
export function comparerOrdreChaine(a: EntreeJournal, b: EntreeJournal): number {
  const ha = String(a.horodatage);
  const hb = String(b.horodatage);
  if (ha !== hb) return ha < hb ? -1 : 1;
  const ia = String(a.id);
  const ib = String(b.id);
  return ia < ib ? -1 : ia > ib ? 1 : 0;
}

/**
 * Appends one entry chained to the last one. Reading the last entry and inserting the new
 * one happen in one read-write transaction on `journal`, so appends never fork; called
 * inside a caller's transaction that includes `journal` (the record store), it joins it.
 */
export function ajouterEntreeJournal(
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
): Promise<EntreeJournal> {
  return db.transaction('rw', db.journal, async () => {
    // The index walks equal timestamps in primary-key order, so this is the last in chain order.
    const dernier = await db.journal.orderBy('horodatage').last();
    const sansHash = {
      id: nouvelUuid(),
      horodatage: horodatageSuivant(dernier?.horodatage),
      utilisateur,
      action,
      cible,
      details,
      hash_precedent: dernier?.hash_courant ?? GENESE,
    };
    const entree: EntreeJournal = { ...sansHash, hash_courant: sha256Hex(texteHache(sansHash)) };
    await db.journal.add(entree);
    return entree;
  });
}

/** Walks the whole chain and reports the first entry whose link or hash is wrong. */
export async function verifierJournal(): Promise<ResultatVerification> {
  // Every stored entry counts, even one whose timestamp was damaged out of the index.
  const entrees = (await db.journal.toArray()).sort(comparerOrdreChaine);
  let attendu = GENESE;
  for (let i = 0; i < entrees.length; i++) {
    const entree = entrees[i];
    if (entree.hash_precedent !== attendu || sha256Hex(texteHache(entree)) !== entree.hash_courant) {
      return { intact: false, total: entrees.length, anomalieIndex: i };
    }
    attendu = entree.hash_courant;
  }
  return { intact: true, total: entrees.length };
}
