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
 * The entry that follows `dernier` (none: the journal is empty), hashed. Synchronous, so a
 * batch of writes can chain many entries inside one transaction.
 */
export function entreeSuivante(
  dernier: Pick<EntreeJournal, 'horodatage' | 'hash_courant'> | undefined,
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
): EntreeJournal {
  const sansHash = {
    id: nouvelUuid(),
    horodatage: horodatageSuivant(dernier?.horodatage),
    utilisateur,
    action,
    cible,
    details,
    hash_precedent: dernier?.hash_courant ?? GENESE,
  };
  return { ...sansHash, hash_courant: sha256Hex(texteHache(sansHash)) };
}

/** The last entry in chain order (the index walks equal timestamps in primary-key order). */
export function derniereEntree(): Promise<EntreeJournal | undefined> {
  return db.journal.orderBy('horodatage').last();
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
    const entree = entreeSuivante(await derniereEntree(), utilisateur, action, cible, details);
    await db.journal.add(entree);
    return entree;
  });
}

/** Entries read per step of the verification walk. */
export const PAGE_VERIFICATION = 5000;

// Every text sorts below the smallest array key, and every number or date below ''.
const DEBUT_TEXTES = '';
const APRES_TEXTES: never[] = [];

/**
 * Entries whose `horodatage` is not a text: out of the index (missing, null, an object) or
 * in it but outside the range of texts (a number). Looked for only when the counts say some
 * exist, since finding them reads the whole table.
 */
async function entreesHorsTextes(total: number): Promise<EntreeJournal[]> {
  const textes = await db.journal.where('horodatage').between(DEBUT_TEXTES, APRES_TEXTES, true, false).count();
  if (textes === total) return [];
  const autres = await db.journal.filter((e) => typeof e.horodatage !== 'string').toArray();
  return autres.sort(comparerOrdreChaine);
}

/**
 * Walks the whole chain and reports the first entry whose link or hash is wrong. The
 * `horodatage` index is read page by page, so memory does not grow with the journal;
 * entries without a text timestamp still count and are merged in at their chain place.
 */
export async function verifierJournal(): Promise<ResultatVerification> {
  const total = await db.journal.count();
  const autres = await entreesHorsTextes(total);
  let attendu = GENESE;
  let position = 0;
  const verifier = (entree: EntreeJournal): boolean => {
    if (entree.hash_precedent !== attendu || sha256Hex(texteHache(entree)) !== entree.hash_courant) return false;
    attendu = entree.hash_courant;
    position++;
    return true;
  };
  let suivanteAutre = 0;
  const verifierAutresAvant = (entree: EntreeJournal | undefined): boolean => {
    while (suivanteAutre < autres.length && (!entree || comparerOrdreChaine(autres[suivanteAutre], entree) < 0)) {
      if (!verifier(autres[suivanteAutre++])) return false;
    }
    return true;
  };
  const anomalie = (): ResultatVerification => ({ intact: false, total, anomalieIndex: position });

  // Keyset paging on the timestamp: a page starts at the last timestamp seen and skips the
  // entries of that timestamp already walked (equal timestamps come in primary-key order).
  let depuis = DEBUT_TEXTES;
  let dejaVusADepuis = 0;
  for (;;) {
    const demandes = PAGE_VERIFICATION + dejaVusADepuis;
    const lus = await db.journal.where('horodatage').between(depuis, APRES_TEXTES, true, false).limit(demandes).toArray();
    for (const entree of lus.slice(dejaVusADepuis)) {
      if (!verifierAutresAvant(entree) || !verifier(entree)) return anomalie();
      if (entree.horodatage === depuis) dejaVusADepuis++;
      else {
        depuis = entree.horodatage;
        dejaVusADepuis = 1;
      }
    }
    if (lus.length < demandes) break;
  }
  if (!verifierAutresAvant(undefined)) return anomalie();
  return { intact: true, total };
}
