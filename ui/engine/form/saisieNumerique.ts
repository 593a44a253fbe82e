// What a user types in a count or amount field, and how such a value is shown.

/**
 * Typed text to stored value: spaces dropped, the first comma becomes a point, then every
 * character but digits and "-" is dropped (so "12,7" gives 127). Empty or invalid gives ''.
 */
export function lireSaisieNumerique(texte: string): number | '' {
  const propre = texte
    .replace(/[\s\u00a0\u202f]/g, '')
    .replace(',', '.')
    .replace(/[^0-9-]/g, '');
  if (propre === '' || propre === '-') return '';
  const nombre = Number(propre);
  return Number.isFinite(nombre) ? nombre : '';
}

/** Display outside focus: the integer part grouped by thousands; a non-number as it is. */
export function afficherMilliers(valeur: unknown): string {
  if (valeur === null || valeur === undefined) return '';
  const texte = String(valeur).trim();
  if (texte === '') return '';
  const parties = /^(-?)(\d+)(?:[.,]\d*)?$/.exec(texte);
  if (!parties) return texte;
  const chiffres = parties[2].replace(/^0+(?=\d)/, '');
  return `${parties[1]}${chiffres.replace(/\B(?=(\d{3})+(?!\d))/g, ' ')}`;
}
