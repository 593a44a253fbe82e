// Sorting of the module list by one column: numbers numerically, dates year first,
// everything else in French text order. Array sort is stable, so ties keep load order.
import type { DefinitionModule, EnregistrementModule } from '../catalogue';
import { champParCle } from '../catalogue';
import { estChampMontant } from '../money';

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
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? valeur : 0;
  if (typeof valeur !== 'string' || valeur.trim() === '') return 0;
  const nombre = Number(valeur.replace(/[\s\u00a0\u202f]/g, '').replace(',', '.'));
  return Number.isFinite(nombre) ? nombre : 0;
}

type Comparateur = (a: EnregistrementModule, b: EnregistrementModule) => number;

function comparateur(module: DefinitionModule, colonne: string): Comparateur {
  const champ = champParCle(module, colonne);
  if (champ && (champ.type === 'entier' || estChampMontant(champ.cle, champ.type))) {
    return (a, b) => cleNombre(a[colonne]) - cleNombre(b[colonne]);
  }
  if (champ?.type === 'date') {
    return (a, b) => {
      const x = cleDate(a[colonne]);
      const y = cleDate(b[colonne]);
      return x < y ? -1 : x > y ? 1 : 0;
    };
  }
  const texte = (v: unknown): string => (v === null || v === undefined ? '' : String(v));
  return (a, b) => collation.compare(texte(a[colonne]), texte(b[colonne]));
}

/** A sorted copy; with no column the records keep their order. */
export function trierEnregistrements<T extends EnregistrementModule>(
  module: DefinitionModule,
  enregistrements: readonly T[],
  tri: EtatTri,
): T[] {
  const copie = enregistrements.slice();
  if (!tri.colonne) return copie;
  const comparer = comparateur(module, tri.colonne);
  const signe = tri.sens === 'desc' ? -1 : 1;
  return copie.sort((a, b) => signe * comparer(a, b));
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
