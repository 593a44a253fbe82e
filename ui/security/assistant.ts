// Owner set-up assistant: its draft, its checks and the settings it builds.
import { STRUCTURE_DEFAUT, appliquerPays, type Structure } from '../engine/settings';
import { lireJsonLocal, ecrireLocal, supprimerLocal } from '../kit/stockage';
import { estPinValide } from './pin';

export const CLE_BROUILLON_ASSISTANT = 'okapix-assistant-draft-v1';

/** What the draft keeps. The PIN is never part of it. */
export interface BrouillonAssistant {
  etape: 1 | 2;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export const BROUILLON_INITIAL: Readonly<BrouillonAssistant> = Object.freeze({
  etape: 1,
  identifiant: 'proprietaire',
  nomOrganisme: '',
  paysCode: 'CG',
  villeSignature: 'Brazzaville',
  signataireNom: '',
  signataireFonction: 'Le Directeur',
});

const CHAMPS_TEXTE = [
  'identifiant',
  'nomOrganisme',
  'paysCode',
  'villeSignature',
  'signataireNom',
  'signataireFonction',
] as const;

/** Restores every field of the right type from the stored draft; the rest keeps its default. */
export function lireBrouillonAssistant(): BrouillonAssistant {
  const brouillon: BrouillonAssistant = { ...BROUILLON_INITIAL };
  const stocke = lireJsonLocal(CLE_BROUILLON_ASSISTANT);
  if (!stocke || typeof stocke !== 'object') return brouillon;
  const s = stocke as Record<string, unknown>;
  if (s.etape === 1 || s.etape === 2) brouillon.etape = s.etape;
  for (const champ of CHAMPS_TEXTE) {
    const v = s[champ];
    if (typeof v === 'string') brouillon[champ] = v;
  }
  return brouillon;
}

export function ecrireBrouillonAssistant(brouillon: BrouillonAssistant): void {
  const { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction } =
    brouillon;
  ecrireLocal(
    CLE_BROUILLON_ASSISTANT,
    JSON.stringify({
      etape,
      identifiant,
      nomOrganisme,
      paysCode,
      villeSignature,
      signataireNom,
      signataireFonction,
    }),
  );
}

export const effacerBrouillonAssistant = (): void => supprimerLocal(CLE_BROUILLON_ASSISTANT);

/** Submit checks in order; null when the assistant may create the owner. */
export function verifierAssistant(identifiant: string, pin: string): string | null {
  if (identifiant.trim() === '') return "L'identifiant Propriétaire est obligatoire.";
  if (!estPinValide(pin)) return 'Le code PIN doit comporter exactement 6 chiffres.';
  return null;
}

/** The organisation settings the assistant stores. */
export function construireStructure(b: BrouillonAssistant): Structure {
  return appliquerPays(
    {
      ...STRUCTURE_DEFAUT,
      nomOrganisme: b.nomOrganisme.trim() || 'Mon Entreprise',
      niveaux: [],
      villeSignature: b.villeSignature.trim() || 'Brazzaville',
      signataireTitre: '',
      signataireNom: b.signataireNom.trim(),
      signataireFonction: b.signataireFonction.trim() || 'Le Responsable',
      afficherLogo: false,
      apposerSignature: false,
      apposerCachet: false,
    },
    b.paysCode,
  );
}
