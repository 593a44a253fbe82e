// Start-up measurement: when the desktop host asks for it (it then defines
// `__OKAPIX_MESURE_DEMARRAGE__`), the page tells it once that its first screen is
// painted. In normal use nothing is watched and nothing is sent.
import { ponteNatif } from './bridge';

interface GlobauxMesure {
  __OKAPIX_MESURE_DEMARRAGE__?: unknown;
}

/** Every screen the user can act on has its title; the loading text has none. */
export const SELECTEUR_PREMIER_ECRAN = '#root h1';

/** Resolves once the frame holding the current DOM has been painted. */
function apresPeinture(): Promise<void> {
  return new Promise((resoudre) => requestAnimationFrame(() => requestAnimationFrame(() => resoudre())));
}

function quandPresent(selecteur: string): Promise<void> {
  return new Promise((resoudre) => {
    if (document.querySelector(selecteur)) {
      resoudre();
      return;
    }
    const observateur = new MutationObserver(() => {
      if (!document.querySelector(selecteur)) return;
      observateur.disconnect();
      resoudre();
    });
    observateur.observe(document.documentElement, { childList: true, subtree: true });
  });
}

/** Reports the first painted screen to the host, only when the host measures start-up. */
export function signalerPremierEcranSiMesure(selecteur = SELECTEUR_PREMIER_ECRAN): void {
  if ((globalThis as GlobauxMesure).__OKAPIX_MESURE_DEMARRAGE__ !== true) return;
  const ponte = ponteNatif();
  if (!ponte) return;
  void quandPresent(selecteur)
    .then(apresPeinture)
    .then(() => ponte.invoke('signaler_premier_ecran'))
    // A measurement that cannot be reported changes nothing for the user.
    .catch(() => undefined);
}
