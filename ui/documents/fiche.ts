// Naming a record (label, reference), the phone grid of the record sheet and the
// WhatsApp summary of a record.
import type { DefinitionModule, ValeursEnregistrement } from '../engine/catalogue';
import { estChampMontant, formaterValeur, retirerFinDeLibelle } from '../engine/money';

const vide = (v: unknown): boolean => v === null || v === undefined || String(v).trim() === '';

/** Short name of a record: its first number, reference or code value, else its id. */
export function libelleEnregistrement(
  module: DefinitionModule,
  enregistrement: ValeursEnregistrement,
): string {
  for (const champ of module.champs) {
    if (!/^(numero|reference|code)/.test(champ.cle)) continue;
    const valeur = enregistrement[champ.cle];
    if (!vide(valeur)) return String(valeur);
  }
  return String(enregistrement.id ?? '');
}

/** Reference on sheets and documents: the first column's value, else the id's first 8 characters. */
export function referenceEnregistrement(
  module: DefinitionModule,
  enregistrement: ValeursEnregistrement,
): string {
  const cle = module.colonnes[0];
  const valeur = cle === undefined ? undefined : enregistrement[cle];
  if (valeur === undefined || valeur === null) return String(enregistrement.id ?? '').slice(0, 8);
  return String(valeur);
}

/**
 * Column spans (1 or 2) of the sheet's two-column phone grid: wide items take both columns;
 * one-column items pair up in order, and one left alone before a wide item or the end widens.
 */
export function grilleFicheTelephone(larges: readonly boolean[]): (1 | 2)[] {
  const spans: (1 | 2)[] = larges.map((l) => (l ? 2 : 1));
  let seul: number | null = null;
  larges.forEach((large, i) => {
    if (large) {
      if (seul !== null) spans[seul] = 2;
      seul = null;
    } else if (seul === null) {
      seul = i;
    } else {
      seul = null;
    }
  });
  if (seul !== null) spans[seul] = 2;
  return spans;
}

/** A sheet item spans both phone columns for text areas and values over 26 characters. */
export function itemFicheLarge(typeChamp: string, valeurFormatee: string): boolean {
  return typeChamp === 'textarea' || valeurFormatee.length > 26;
}

/** Label for the summary: parenthesised parts removed, spaces collapsed, loose ending cut. */
export function libelleResume(libelle: string): string {
  const sansParentheses = libelle.replace(/\([^)]*\)/g, '').replace(/\s+/g, ' ').trim();
  return retirerFinDeLibelle(sansParentheses).trim();
}

/** The WhatsApp text of one record: a bold header line, then one line per filled field. */
export function resumeWhatsApp(
  module: DefinitionModule,
  enregistrement: ValeursEnregistrement,
  nomOrganisme: string,
  devise: string,
): string {
  const lignes = [`*${nomOrganisme} — ${module.objetCentral}*`];
  for (const champ of module.champs) {
    const valeur = enregistrement[champ.cle];
    if (!estChampMontant(champ.cle, champ.type) && vide(valeur)) continue;
    lignes.push(`- ${libelleResume(champ.libelle)} : ${formaterValeur(champ, valeur, devise)}`);
  }
  return lignes.join('\n');
}
