// The way of sharing chosen last time, kept on this device.
import type { ModeRepartition } from '../repartition';
import { ecrireLocal, lireJsonLocal } from '../../kit/stockage';

export const CLE_REPARTITION = 'okapix-repartition-cachet-v1';

export interface PreferencesRepartition {
  readonly mode: ModeRepartition;
  /** Whole percentage kept by the troupe in "Partage égal". */
  readonly pourcentageTroupe: number;
}

export const PREFERENCES_DEFAUT: PreferencesRepartition = { mode: 'quote-parts', pourcentageTroupe: 20 };

/** The stored choice; anything unreadable falls back to the defaults, member by member. */
export function lirePreferencesRepartition(): PreferencesRepartition {
  const brut = lireJsonLocal(CLE_REPARTITION);
  const o = typeof brut === 'object' && brut !== null ? (brut as Record<string, unknown>) : {};
  const p = o.pourcentageTroupe;
  return {
    mode: o.mode === 'egal' || o.mode === 'quote-parts' ? o.mode : PREFERENCES_DEFAUT.mode,
    pourcentageTroupe:
      typeof p === 'number' && Number.isInteger(p) && p >= 0 && p <= 100 ? p : PREFERENCES_DEFAUT.pourcentageTroupe,
  };
}

export function memoriserPreferencesRepartition(p: PreferencesRepartition): void {
  ecrireLocal(CLE_REPARTITION, JSON.stringify(p));
}
