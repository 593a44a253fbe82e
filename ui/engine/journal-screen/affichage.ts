// What the journal screen shows of the entries: which ones, their time, their fingerprint,
// and the verification outcome. Pure: no database, no DOM.
import { comparerOrdreChaine, type EntreeJournal, type ResultatVerification } from '../journal';

/** The screen and its document list only the newest entries. */
export const NOMBRE_ENTREES_AFFICHEES = 80;

/** Digits of `hash_courant` shown on the fingerprint button. */
export const CHIFFRES_EMPREINTE_ECRAN = 10;

/** How long "Copié" replaces the copy icon, in milliseconds. */
export const DUREE_COPIE_MS = 1800;

export const COLONNES_JOURNAL = ['Horodatage UTC', 'Utilisateur', 'Action', 'Cible', 'Empreinte'] as const;

/** "2026-12-01T23:18:48.415Z" → "2026-12-01 23:18:48" (still UTC). */
export function formaterHorodatage(horodatage: string): string {
  return String(horodatage ?? '').replace('T', ' ').slice(0, 19);
}

export function empreinteCourte(hash: string, chiffres: number = CHIFFRES_EMPREINTE_ECRAN): string {
  return String(hash ?? '').slice(0, chiffres);
}

export const infobulleEmpreinte = (hash: string): string => `Copier l'empreinte intégrale : ${hash}`;

/** The newest entries first, in reverse chain order, at most `limite`. */
export function dernieresEntrees(
  entrees: readonly EntreeJournal[],
  limite: number = NOMBRE_ENTREES_AFFICHEES,
): EntreeJournal[] {
  return [...entrees].sort((a, b) => comparerOrdreChaine(b, a)).slice(0, Math.max(0, limite));
}

export function messageVerification(resultat: ResultatVerification): string {
  return resultat.intact
    ? `Chaîne SHA-256 intacte (${resultat.total} entrées).`
    : `Anomalie détectée à l'index ${resultat.anomalieIndex ?? 0}.`;
}
