// Automatic lock of the main device: 15 minutes without pointer or key input,
// or 15 minutes with the window hidden. Pure timing; the shell feeds the events.

export const DELAI_INACTIVITE_MS = 15 * 60 * 1000;
export const INTERVALLE_VERIFICATION_MS = 15 * 1000;

export const RAISON_INACTIVITE = "Verrouillage automatique après 15 minutes d'inactivité.";
export const RAISON_ARRIERE_PLAN = 'Verrouillage automatique après 15 minutes en arrière-plan.';

export interface SurveillanceVerrou {
  /** A pointer or key press. */
  activite(): void;
  /** The window became hidden. */
  masquee(): void;
  /** The window became visible again. */
  visible(): void;
  arreter(): void;
}

export interface OptionsSurveillance {
  verrouiller: (raison: string) => void;
  delaiMs?: number;
  maintenant?: () => number;
}

/** Starts watching at once; the activity clock starts now. Locks at most once. */
export function surveillerVerrou({
  verrouiller,
  delaiMs = DELAI_INACTIVITE_MS,
  maintenant = Date.now,
}: OptionsSurveillance): SurveillanceVerrou {
  let derniereActivite = maintenant();
  let masqueeDepuis: number | null = null;
  let actif = true;

  const arreter = (): void => {
    actif = false;
    clearInterval(minuterie);
  };
  const declencher = (raison: string): void => {
    if (!actif) return;
    arreter();
    verrouiller(raison);
  };
  const minuterie = setInterval(() => {
    if (maintenant() - derniereActivite >= delaiMs) declencher(RAISON_INACTIVITE);
  }, INTERVALLE_VERIFICATION_MS);

  return {
    activite() {
      derniereActivite = maintenant();
    },
    masquee() {
      masqueeDepuis = maintenant();
    },
    visible() {
      if (masqueeDepuis !== null && maintenant() - masqueeDepuis >= delaiMs) {
        declencher(RAISON_ARRIERE_PLAN);
        return;
      }
      masqueeDepuis = null;
    },
    arreter,
  };
}
