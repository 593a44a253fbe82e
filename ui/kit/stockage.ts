// The interface's key-value storage (persistent and per session). Every failure
// (storage disabled, full, refused) is swallowed: callers fall back to defaults.

type Zone = 'local' | 'session';

function zone(z: Zone): Storage | null {
  try {
    return z === 'local' ? globalThis.localStorage ?? null : globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

function lire(z: Zone, cle: string): string | null {
  try {
    return zone(z)?.getItem(cle) ?? null;
  } catch {
    return null;
  }
}

function ecrire(z: Zone, cle: string, valeur: string): boolean {
  try {
    const s = zone(z);
    if (!s) return false;
    s.setItem(cle, valeur);
    return true;
  } catch {
    return false;
  }
}

function supprimer(z: Zone, cle: string): void {
  try {
    zone(z)?.removeItem(cle);
  } catch {
    // ignored: nothing to remove from a storage we cannot reach
  }
}

export const lireLocal = (cle: string): string | null => lire('local', cle);
export const ecrireLocal = (cle: string, valeur: string): boolean => ecrire('local', cle, valeur);
export const supprimerLocal = (cle: string): void => supprimer('local', cle);
export const lireSession = (cle: string): string | null => lire('session', cle);
export const ecrireSession = (cle: string, valeur: string): boolean => ecrire('session', cle, valeur);
export const supprimerSession = (cle: string): void => supprimer('session', cle);

/** Parses a stored JSON text; anything unreadable gives null. */
export function lireJsonLocal(cle: string): unknown {
  const texte = lireLocal(cle);
  if (texte === null) return null;
  try {
    return JSON.parse(texte) as unknown;
  } catch {
    return null;
  }
}
