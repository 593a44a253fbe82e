// Calendar dates are texts "JJ/MM/AAAA"; the year-first form "AAAA-MM-JJ" only enters
// from the system date picker and leaves as `iso` for date inputs.

export type VerificationDate =
  | { readonly valide: true; readonly iso: string }
  | { readonly valide: false; readonly message: string };

/** A day, month, hour or minute on two digits. */
export const deux = (n: number): string => String(n).padStart(2, '0');

/** Today's local calendar date as "JJ/MM/AAAA". */
export function aujourdhui(maintenant: Date = new Date()): string {
  return `${deux(maintenant.getDate())}/${deux(maintenant.getMonth() + 1)}/${String(
    maintenant.getFullYear(),
  ).padStart(4, '0')}`;
}

const FORMAT_JJMMAAAA = /^(\d{2})\/(\d{2})\/(\d{4})$/;

/** Full check of a typed date; the first failing rule gives the message. */
export function verifierDate(texte: string): VerificationDate {
  const propre = texte.trim();
  const parties = FORMAT_JJMMAAAA.exec(propre);
  if (!parties) {
    return { valide: false, message: 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).' };
  }
  const jour = Number(parties[1]);
  const mois = Number(parties[2]);
  const annee = Number(parties[3]);
  if (mois < 1 || mois > 12) {
    return { valide: false, message: 'Le mois doit être compris entre 01 et 12.' };
  }
  if (annee < 1900 || annee > 2100) {
    return { valide: false, message: "L'année doit être comprise entre 1900 et 2100." };
  }
  // Building the date in UTC rolls impossible days over (31/02 → 03/03, 00/05 → 30/04).
  const date = new Date(Date.UTC(annee, mois - 1, jour));
  if (
    date.getUTCFullYear() !== annee ||
    date.getUTCMonth() !== mois - 1 ||
    date.getUTCDate() !== jour
  ) {
    return { valide: false, message: `La date ${propre} n'existe pas dans le calendrier.` };
  }
  return { valide: true, iso: `${parties[3]}-${parties[2]}-${parties[1]}` };
}

const DEBUT_AAAAMMJJ = /^(\d{4})-(\d{2})-(\d{2})/;

/** A text beginning with a year-first date becomes "JJ/MM/AAAA"; anything else is unchanged. */
export function versJJMMAAAA(texte: string): string {
  const parties = DEBUT_AAAAMMJJ.exec(texte);
  return parties ? `${parties[3]}/${parties[2]}/${parties[1]}` : texte;
}
