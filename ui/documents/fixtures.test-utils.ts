// Organisation settings and pictures for document tests.
import type { Structure } from '../engine/settings';

export const STRUCTURE: Structure = {
  nomOrganisme: 'Ballet Ngoma Ya Kongo',
  niveaux: ['Association culturelle', ''],
  paysCode: 'CG',
  devise: 'FCFA',
  mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  villeSignature: 'Brazzaville',
  signataireTitre: 'M.',
  signataireNom: 'Jean Mabiala',
  signataireFonction: 'Chef de troupe',
  afficherLogo: false,
  apposerSignature: false,
  apposerCachet: false,
};

// A 2 × 2 PNG (blue), valid for the PDF generator and the browser.
export const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGOQtZ8IRAwQCgAYKgO1mjXS4wAAAABJRU5ErkJggg==';
