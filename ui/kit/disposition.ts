// Layout classes, the phone-layout flag, the phone header title fitting and the
// on-screen keyboard rule. Pure: the caller measures and observes the DOM.

export type Disposition = 'telephone' | 'tablette' | 'bureau';

export const LARGEUR_TABLETTE = 640;
export const LARGEUR_BUREAU = 1024;

export function classeDisposition(largeur: number): Disposition {
  if (largeur < LARGEUR_TABLETTE) return 'telephone';
  if (largeur < LARGEUR_BUREAU) return 'tablette';
  return 'bureau';
}

/**
 * Phone layout flag (form display defaults, "dp" unit): at most 639 px wide, or
 * a coarse pointer on a screen at most 500 px high and 920 px wide (a phone held
 * in landscape).
 */
export function estDispositionTelephone(
  largeur: number,
  hauteur: number,
  pointeurGrossier: boolean,
): boolean {
  if (largeur <= LARGEUR_TABLETTE - 1) return true;
  return pointeurGrossier && hauteur <= 500 && largeur <= 920;
}

export interface AjustementTitre {
  readonly taillePx: number;
  readonly espacementEm: number;
}

const arrondi = (n: number): number => Math.round(n * 1000) / 1000;

/**
 * Fits the phone header title on one line. `deborde` tells whether the text is
 * wider than its box at a given size and letter spacing.
 */
export function ajusterTitre(
  deborde: (taillePx: number, espacementEm: number) => boolean,
): AjustementTitre {
  let taille = 16.5;
  let espacement = 0;
  for (let etape = 0; etape < 60 && deborde(taille, espacement); etape += 1) {
    if (arrondi(taille - 0.4) >= 11.2) taille = arrondi(taille - 0.4);
    else if (arrondi(espacement - 0.005) >= -0.04) espacement = arrondi(espacement - 0.005);
    else if (arrondi(taille - 0.3) >= 10) taille = arrondi(taille - 0.3);
    else break;
  }
  return { taillePx: taille, espacementEm: espacement };
}

export interface ElementFocalise {
  readonly balise: string;
  readonly type?: string;
  readonly role?: string | null;
}

const TYPES_NON_TEXTE = new Set([
  'button',
  'checkbox',
  'color',
  'file',
  'hidden',
  'image',
  'radio',
  'range',
  'reset',
  'submit',
]);

function saisieTexte(el: ElementFocalise | null): boolean {
  if (!el) return false;
  const balise = el.balise.toLowerCase();
  if (balise === 'textarea' || balise === 'select' || el.role === 'listbox') return true;
  return balise === 'input' && !TYPES_NON_TEXTE.has((el.type ?? 'text').toLowerCase());
}

/** On phones: the keyboard counts as open when the visible viewport shrank below 78 % or a text field has the focus. */
export function clavierOuvert(
  hauteurVisible: number,
  hauteurFenetre: number,
  focalise: ElementFocalise | null,
): boolean {
  if (hauteurFenetre > 0 && hauteurVisible < hauteurFenetre * 0.78) return true;
  return saisieTexte(focalise);
}
