// Default page orientation per document kind, kept on the device.
import { ecrireReglage, lireReglage, supprimerReglage } from './stockage';

export type Orientation = 'portrait' | 'landscape';
export type TypeDocument = 'fiche' | 'liste' | 'vierge' | 'contrat';

export interface PreferencesOrientation {
  fiche: Orientation;
  liste: Orientation;
  vierge: Orientation;
  contrat: Orientation;
  /** The orientation chosen last, whatever the kind. */
  derniere: Orientation;
}

export const CLE_ORIENTATIONS = 'okapix-doc-orientation-v1';

const RECOMMANDEES: Readonly<Record<TypeDocument, Orientation>> = {
  fiche: 'portrait',
  liste: 'landscape',
  vierge: 'landscape',
  contrat: 'portrait',
};

export function orientationRecommandee(type: string): Orientation {
  return Object.prototype.hasOwnProperty.call(RECOMMANDEES, type)
    ? RECOMMANDEES[type as TypeDocument]
    : 'portrait';
}

export function libelleOrientation(o: string): string {
  return o === 'landscape' ? 'Paysage (A4 horizontal)' : 'Portrait (A4 vertical)';
}

export function libelleCourtOrientation(o: string): string {
  return o === 'landscape' ? 'Paysage' : 'Portrait';
}

export function orientationsParDefaut(): PreferencesOrientation {
  return { ...RECOMMANDEES, derniere: 'portrait' };
}

const estOrientation = (v: unknown): v is Orientation => v === 'portrait' || v === 'landscape';

/** Stored preferences, member by member; anything invalid or unreadable takes its default. */
export function lireOrientations(): PreferencesOrientation {
  const defaut = orientationsParDefaut();
  const stocke = lireReglage(CLE_ORIENTATIONS);
  if (!stocke || typeof stocke !== 'object') return defaut;
  const s = stocke as Record<string, unknown>;
  const membre = (cle: keyof PreferencesOrientation): Orientation => {
    const v = s[cle];
    return estOrientation(v) ? v : defaut[cle];
  };
  return {
    fiche: membre('fiche'),
    liste: membre('liste'),
    vierge: membre('vierge'),
    contrat: membre('contrat'),
    derniere: membre('derniere'),
  };
}

export function orientationPour(type: string): Orientation {
  const prefs = lireOrientations();
  return Object.prototype.hasOwnProperty.call(RECOMMANDEES, type)
    ? prefs[type as TypeDocument]
    : orientationRecommandee(type);
}

// Screens that show a switch follow changes made elsewhere (the viewer, the settings).
const abonnesOrientation = new Set<(prefs: PreferencesOrientation) => void>();

/** Calls back after every change of the preferences; returns the unsubscription. */
export function abonnerOrientations(f: (prefs: PreferencesOrientation) => void): () => void {
  abonnesOrientation.add(f);
  return () => {
    abonnesOrientation.delete(f);
  };
}

function annoncer(prefs: PreferencesOrientation): PreferencesOrientation {
  abonnesOrientation.forEach((f) => f(prefs));
  return prefs;
}

export function memoriserOrientation(
  type: TypeDocument,
  orientation: Orientation,
): PreferencesOrientation {
  const prefs = { ...lireOrientations(), [type]: orientation, derniere: orientation };
  ecrireReglage(CLE_ORIENTATIONS, prefs);
  return annoncer(prefs);
}

export function retablirOrientations(): PreferencesOrientation {
  supprimerReglage(CLE_ORIENTATIONS);
  return annoncer(orientationsParDefaut());
}
