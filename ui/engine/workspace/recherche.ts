// Instant search and status filter of the module list. Both run on every keystroke over
// up to 10,000 records, so each record's searchable text is normalised once and cached.
import type { EnregistrementModule } from '../catalogue';

/** The status filter value that shows every record. */
export const TOUS = 'TOUS';

/** Accent-insensitive, case-insensitive form of a search text or a record's values. */
export function normaliserRecherche(texte: string): string {
  return texte.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
}

// Records are replaced, never mutated, when they change: the cache follows their identity.
const textes = new WeakMap<object, string>();

/** Every value the record holds (bookkeeping fields included), joined and normalised. */
export function texteRecherche(enregistrement: Readonly<Record<string, unknown>>): string {
  const connu = textes.get(enregistrement);
  if (connu !== undefined) return connu;
  const valeurs: string[] = [];
  for (const valeur of Object.values(enregistrement)) {
    valeurs.push(valeur === null || valeur === undefined ? '' : String(valeur));
  }
  const texte = normaliserRecherche(valeurs.join(' '));
  textes.set(enregistrement, texte);
  return texte;
}

/** The records the list shows for a status filter and a search text, in the given order. */
export function filtrerEnregistrements<T extends EnregistrementModule>(
  enregistrements: readonly T[],
  filtreStatut: string,
  recherche: string,
): T[] {
  const cherche = normaliserRecherche(recherche);
  const tous = filtreStatut === TOUS;
  if (tous && cherche === '') return enregistrements.slice();
  return enregistrements.filter(
    (e) =>
      (tous || e.statut === filtreStatut) && (cherche === '' || texteRecherche(e).includes(cherche)),
  );
}
