// Sorting of the module list by one column: numbers numerically, dates year first,
// everything else in French text order. Array sort is stable, so ties keep load order.
import type { DefinitionModule, EnregistrementModule } from '../catalogue';
import { champParCle } from '../catalogue';
import { estChampMontant, lireNombre } from '../money';

export type SensTri = 'asc' | 'desc';

export interface EtatTri {
  readonly colonne: string | null;
  readonly sens: SensTri;
}

const collation = new Intl.Collator('fr');
const DATE_JJMMAAAA = /^(\d{2})\/(\d{2})\/(\d{4})$/;

/** "JJ/MM/AAAA" rewritten "AAAA-MM-JJ" so that text order is date order; others unchanged. */
export function cleDate(valeur: unknown): string {
  const texte = valeur === null || valeur === undefined ? '' : String(valeur);
  const parties = DATE_JJMMAAAA.exec(texte);
  return parties ? `${parties[3]}-${parties[2]}-${parties[1]}` : texte;
}

/** A stored number, or a typed one; empty and non-numeric values count as 0. */
export function cleNombre(valeur: unknown): number {
  return lireNombre(valeur);
}

type Cle = number | string;

/** How a column is compared: its sort key per record, and how two keys compare. */
function regleTri(
  module: DefinitionModule,
  colonne: string,
): { cle: (v: unknown) => Cle; comparer: (a: Cle, b: Cle) => number } {
  const champ = champParCle(module, colonne);
  if (champ && (champ.type === 'entier' || estChampMontant(champ.cle, champ.type))) {
    return { cle: cleNombre, comparer: (a, b) => (a as number) - (b as number) };
  }
  if (champ?.type === 'date') {
    return { cle: cleDate, comparer: (a, b) => (a < b ? -1 : a > b ? 1 : 0) };
  }
  const texte = (v: unknown): string => (v === null || v === undefined ? '' : String(v));
  return { cle: texte, comparer: (a, b) => collation.compare(a as string, b as string) };
}

/**
 * A sorted copy; with no column the records keep their order. Keys are computed once per
 * record (not per comparison), and ties keep their original order.
 */
export function trierEnregistrements<T extends EnregistrementModule>(
  module: DefinitionModule,
  enregistrements: readonly T[],
  tri: EtatTri,
): T[] {
  if (!tri.colonne) return enregistrements.slice();
  const colonne = tri.colonne;
  const { cle, comparer } = regleTri(module, colonne);
  const cles = enregistrements.map((e) => cle(e[colonne]));
  const signe = tri.sens === 'desc' ? -1 : 1;
  const ordre = enregistrements.map((_, i) => i);
  ordre.sort((i, j) => signe * comparer(cles[i], cles[j]) || i - j);
  return ordre.map((i) => enregistrements[i]);
}

/** A header click: a new column sorts ascending, the current one reverses its direction. */
export function triApresClic(tri: EtatTri, colonne: string): EtatTri {
  if (tri.colonne === colonne) return { colonne, sens: tri.sens === 'asc' ? 'desc' : 'asc' };
  return { colonne, sens: 'asc' };
}

/** The sort a module opens with when nothing is remembered. */
export function triInitial(module: DefinitionModule): EtatTri {
  return { colonne: module.triDefaut.colonne || null, sens: module.triDefaut.sens ?? 'desc' };
}

/** Load order: newest `modifie_le` first, comparing the ISO texts. */
export function trierParModification<T extends EnregistrementModule>(enregistrements: T[]): T[] {
  const texte = (v: unknown): string => (typeof v === 'string' ? v : '');
  return enregistrements.sort((a, b) => {
    const x = texte(a.modifie_le);
    const y = texte(b.modifie_le);
    return x < y ? 1 : x > y ? -1 : 0;
  });
}
