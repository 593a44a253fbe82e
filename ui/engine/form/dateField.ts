// The date field's rules: mask while typing, partial and leaving checks, part selection
// and the calendar panel's month grid and year range.
import { deux, verifierDate, versJJMMAAAA } from '../dates';

export const MESSAGE_DATE_OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';
export const ANNEE_MIN_CALENDRIER = 1920;
export const ANNEE_MAX_CALENDRIER = 2050;
export const NOMS_MOIS = [
  'Janvier',
  'Février',
  'Mars',
  'Avril',
  'Mai',
  'Juin',
  'Juillet',
  'Août',
  'Septembre',
  'Octobre',
  'Novembre',
  'Décembre',
] as const;
export const JOURS_SEMAINE = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'] as const;
/** Two taps closer than this select a part of the date, like a double click. */
export const DELAI_DOUBLE_TAPE_MS = 320;

const DEBUT_AAAAMMJJ = /^\d{4}-\d{2}-\d{2}/;

/** "JJ/MM/AAAA" mask: a year-first date is converted, otherwise at most 8 digits with slashes. */
export function masquerDate(saisie: string): string {
  if (DEBUT_AAAAMMJJ.test(saisie)) return versJJMMAAAA(saisie);
  const chiffres = saisie.replace(/\D/g, '').slice(0, 8);
  if (chiffres.length <= 2) return chiffres;
  if (chiffres.length <= 4) return `${chiffres.slice(0, 2)}/${chiffres.slice(2)}`;
  return `${chiffres.slice(0, 2)}/${chiffres.slice(2, 4)}/${chiffres.slice(4)}`;
}

/** Check while typing on the masked text; null when nothing is wrong so far. */
export function verifierDatePartielle(texte: string, obligatoire: boolean): string | null {
  if (texte === '') return obligatoire ? MESSAGE_DATE_OBLIGATOIRE : null;
  const chiffres = texte.replace(/\D/g, '');
  if (chiffres.length >= 2) {
    const jour = Number(chiffres.slice(0, 2));
    if (jour < 1 || jour > 31) return 'Le jour doit être compris entre 01 et 31.';
  }
  if (chiffres.length >= 4) {
    const mois = Number(chiffres.slice(2, 4));
    if (mois < 1 || mois > 12) return 'Le mois doit être compris entre 01 et 12.';
  }
  if (texte.length === 10) {
    const verification = verifierDate(texte);
    if (!verification.valide) return verification.message;
  }
  return null;
}

/** Check when the field loses the focus. */
export function verifierDateSortie(texte: string, obligatoire: boolean): string | null {
  if (texte.trim() === '') return obligatoire ? MESSAGE_DATE_OBLIGATOIRE : null;
  const verification = verifierDate(texte);
  return verification.valide ? null : verification.message;
}

/** The part under the caret: day, month or year, as [start, end) character positions. */
export function partieSousCurseur(position: number): readonly [number, number] {
  if (position <= 2) return [0, 2];
  if (position <= 5) return [3, 5];
  return [6, 10];
}

export interface MoisAffiche {
  readonly annee: number;
  /** 1 to 12 */
  readonly mois: number;
}

const borner = (annee: number): number =>
  Math.min(ANNEE_MAX_CALENDRIER, Math.max(ANNEE_MIN_CALENDRIER, annee));

/** The month the panel opens on: the typed date's, else the current one (within the year list). */
export function moisInitial(texte: string, maintenant: Date = new Date()): MoisAffiche {
  const verification = verifierDate(texte);
  if (verification.valide) {
    const [annee, mois] = verification.iso.split('-').map(Number);
    return { annee: borner(annee), mois };
  }
  return { annee: borner(maintenant.getFullYear()), mois: maintenant.getMonth() + 1 };
}

export const reculerDixAns = (annee: number): number => borner(annee - 10);
export const avancerDixAns = (annee: number): number => borner(annee + 10);

export function anneesCalendrier(): number[] {
  const annees: number[] = [];
  for (let a = ANNEE_MIN_CALENDRIER; a <= ANNEE_MAX_CALENDRIER; a += 1) annees.push(a);
  return annees;
}

/** Days of the month in a Monday-first grid: null for the empty cells before the 1st. */
export function grilleMois(annee: number, mois: number): (number | null)[] {
  const premier = new Date(Date.UTC(annee, mois - 1, 1)).getUTCDay(); // 0 = Sunday
  const decalage = (premier + 6) % 7;
  const jours = new Date(Date.UTC(annee, mois, 0)).getUTCDate();
  const cases: (number | null)[] = Array.from({ length: decalage }, () => null);
  for (let j = 1; j <= jours; j += 1) cases.push(j);
  return cases;
}


export function dateDuJour(jour: number, mois: number, annee: number): string {
  return `${deux(jour)}/${deux(mois)}/${String(annee).padStart(4, '0')}`;
}
