// The one way a screen loads data when it opens: the outcome is dropped once the
// screen has gone or its inputs changed, so a late answer never lands on the wrong state.
import { useEffect, type DependencyList } from 'react';

/**
 * Runs `charger` whenever `dependances` change, then hands the value to `succes`
 * or the failure to `echec` (also when `succes` itself fails), unless superseded.
 */
export function useChargement<T>(
  charger: () => Promise<T>,
  succes: (valeur: T) => void,
  echec: (erreur: unknown) => void,
  dependances: DependencyList,
): void {
  useEffect(() => {
    let actif = true;
    charger()
      .then((valeur) => {
        if (actif) succes(valeur);
      })
      .catch((erreur: unknown) => {
        if (actif) echec(erreur);
      });
    return () => {
      actif = false;
    };
    // The caller names the inputs; the callbacks of the current render are the ones to use.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, dependances);
}
