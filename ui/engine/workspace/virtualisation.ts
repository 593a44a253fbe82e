// Which rows of a long list are painted: only those near the visible part of the window.

export interface Plage {
  readonly debut: number;
  /** Exclusive. */
  readonly fin: number;
}

/**
 * Rows of fixed height `hauteurLigne` start at `hautListe` pixels below the top of the
 * viewport (negative once scrolled past); `marge` extra rows are painted on each side.
 */
export function plageVisible(
  hautListe: number,
  hauteurFenetre: number,
  hauteurLigne: number,
  nombre: number,
  marge = 12,
): Plage {
  if (nombre === 0 || hauteurLigne <= 0) return { debut: 0, fin: 0 };
  const premier = Math.floor(-hautListe / hauteurLigne);
  const dernier = Math.ceil((hauteurFenetre - hautListe) / hauteurLigne);
  const debut = Math.min(nombre, Math.max(0, premier - marge));
  const fin = Math.max(debut, Math.min(nombre, dernier + marge));
  return { debut, fin };
}
