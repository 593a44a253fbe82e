// The collaborator's session token lives in the tab's session storage: a reload keeps the
// session, closing the tab ends it.
export const CLE_JETON = 'okapix-wifi-secondary-token';

const stockage = (): Storage | null => {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
};

export function lireJeton(): string {
  try {
    return stockage()?.getItem(CLE_JETON) ?? '';
  } catch {
    return '';
  }
}

/** Stores the token; the empty text removes it. Storage errors are ignored. */
export function ecrireJeton(jeton: string): void {
  try {
    const s = stockage();
    if (!s) return;
    if (jeton === '') s.removeItem(CLE_JETON);
    else s.setItem(CLE_JETON, jeton);
  } catch {
    // a refused storage only costs the session at the next reload
  }
}
