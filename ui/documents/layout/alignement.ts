// Per-module alignment and padding of table cells, editable cell by cell, column by column
// or for the whole table, kept on the device.
import { ecrireReglage, lireReglage } from './stockage';

export type AlignementH = 'left' | 'center' | 'right';
export type AlignementV = 'top' | 'middle' | 'bottom';
export type Densite = 'compact' | 'normal' | 'confort';

/** An override holds only the members that were set. */
export interface SurchargeAlignement {
  h?: AlignementH;
  v?: AlignementV;
  pad?: Densite;
}

export interface AlignementCellule {
  h: AlignementH;
  v: AlignementV;
  pad: Densite;
}

export interface ReglagesAlignement {
  densiteGlobale: Densite;
  /** Keyed by field key. */
  colonnes: Record<string, SurchargeAlignement>;
  /** Keyed by "{record id or __header__}::{field key}". */
  cellules: Record<string, SurchargeAlignement>;
}

export const CLE_ALIGNEMENTS = 'okapix-table-align-v1';
export const LIGNE_ENTETE = '__header__';

export const ALIGNEMENTS_H: readonly AlignementH[] = ['left', 'center', 'right'];
export const ALIGNEMENTS_V: readonly AlignementV[] = ['top', 'middle', 'bottom'];
export const DENSITES: readonly Densite[] = ['compact', 'normal', 'confort'];

/** CSS padding (vertical then horizontal) of on-screen and printed HTML cells. */
export const PADDING_CSS: Readonly<Record<Densite, string>> = {
  compact: '6px 9px',
  normal: '10px 12px',
  confort: '14px 16px',
};

/** PDF table cell padding in points. */
export const PADDING_PDF: Readonly<Record<Densite, { h: number; v: number }>> = {
  compact: { h: 3.5, v: 3 },
  normal: { h: 5, v: 4.8 },
  confort: { h: 7.5, v: 7.2 },
};

export const estDensite = (v: unknown): v is Densite => DENSITES.includes(v as Densite);
const estAlignementH = (v: unknown): v is AlignementH => ALIGNEMENTS_H.includes(v as AlignementH);
const estAlignementV = (v: unknown): v is AlignementV => ALIGNEMENTS_V.includes(v as AlignementV);

export function alignementsParDefaut(): ReglagesAlignement {
  return { densiteGlobale: 'normal', colonnes: {}, cellules: {} };
}

const estObjet = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

function nettoyerSurcharge(valeur: unknown): SurchargeAlignement | null {
  if (!estObjet(valeur)) return null;
  const s: SurchargeAlignement = {};
  if (estAlignementH(valeur.h)) s.h = valeur.h;
  if (estAlignementV(valeur.v)) s.v = valeur.v;
  if (estDensite(valeur.pad)) s.pad = valeur.pad;
  return Object.keys(s).length > 0 ? s : null;
}

// Object.fromEntries defines own properties, so a stored "__proto__" key stays a plain key.
function nettoyerSurcharges(valeur: unknown): Record<string, SurchargeAlignement> {
  if (!estObjet(valeur)) return {};
  return Object.fromEntries(
    Object.entries(valeur)
      .map(([cle, v]) => [cle, nettoyerSurcharge(v)] as const)
      .filter((e): e is readonly [string, SurchargeAlignement] => e[1] !== null),
  );
}

/** Keeps only allowed values; anything that is not an object gives the defaults. */
export function nettoyerAlignements(valeur: unknown): ReglagesAlignement {
  if (!estObjet(valeur)) return alignementsParDefaut();
  return {
    densiteGlobale: estDensite(valeur.densiteGlobale) ? valeur.densiteGlobale : 'normal',
    colonnes: nettoyerSurcharges(valeur.colonnes),
    cellules: nettoyerSurcharges(valeur.cellules),
  };
}

function lireTousAlignements(): Record<string, unknown> {
  const stocke = lireReglage(CLE_ALIGNEMENTS);
  return estObjet(stocke) ? stocke : {};
}

export function lireAlignements(moduleId: string): ReglagesAlignement {
  const tous = lireTousAlignements();
  return Object.prototype.hasOwnProperty.call(tous, moduleId)
    ? nettoyerAlignements(tous[moduleId])
    : alignementsParDefaut();
}

export function enregistrerAlignements(
  moduleId: string,
  reglages: ReglagesAlignement,
): ReglagesAlignement {
  const propres = nettoyerAlignements(reglages);
  const tous = Object.fromEntries([
    ...Object.entries(lireTousAlignements()).filter(([cle]) => cle !== moduleId),
    [moduleId, propres],
  ]);
  ecrireReglage(CLE_ALIGNEMENTS, tous);
  return propres;
}

export function reinitialiserAlignements(moduleId: string): ReglagesAlignement {
  return enregistrerAlignements(moduleId, alignementsParDefaut());
}

export const cleCellule = (rowId: string, cle: string): string => `${rowId}::${cle}`;

export function modifierCellule(
  reglages: ReglagesAlignement,
  rowId: string,
  cle: string,
  changement: SurchargeAlignement,
): ReglagesAlignement {
  const k = cleCellule(rowId, cle);
  const avant = Object.prototype.hasOwnProperty.call(reglages.cellules, k)
    ? reglages.cellules[k]
    : {};
  return {
    ...reglages,
    cellules: Object.fromEntries([
      ...Object.entries(reglages.cellules).filter(([c]) => c !== k),
      [k, { ...avant, ...changement }],
    ]),
  };
}

export function modifierColonne(
  reglages: ReglagesAlignement,
  cle: string,
  changement: SurchargeAlignement,
): ReglagesAlignement {
  const avant = Object.prototype.hasOwnProperty.call(reglages.colonnes, cle)
    ? reglages.colonnes[cle]
    : {};
  return {
    ...reglages,
    colonnes: Object.fromEntries([
      ...Object.entries(reglages.colonnes).filter(([c]) => c !== cle),
      [cle, { ...avant, ...changement }],
    ]),
  };
}

export function modifierDensite(
  reglages: ReglagesAlignement,
  densite: Densite,
): ReglagesAlignement {
  return { ...reglages, densiteGlobale: densite };
}

const MOTS_NUMERIQUES_CALCULE = [
  'total',
  'reste',
  'valeur',
  'montant',
  'cout',
  'recette',
  'solde',
  'net',
  'brut',
  'prix',
  'part',
  'ecart',
  'arriere',
  'avance',
  'moyenne',
  'note',
  'taux',
  'qte',
  'quantite',
  'nb',
  'nombre',
];
const MOTS_NUMERIQUES = [
  'montant',
  'prix',
  'total',
  'reste',
  'solde',
  'tarif',
  'cout',
  'recette',
  'salaire',
  'frais',
  'ecolage',
  'acompte',
  'versement',
  'qte',
  'quantite',
  'moyenne',
];
const DEBUTS_CENTRES = [
  'code',
  'ref',
  'reference',
  'numero',
  'num',
  'matricule',
  'immatriculation',
  'prefixe',
  'identifiant',
];
const MOTS_CENTRES = ['date', 'statut', 'etat'];

/** The horizontal alignment a column gets when nobody has set one. */
export function alignementParDefaut(cle: string, type: string): AlignementH {
  const k = cle.toLowerCase();
  const contient = (mots: readonly string[]) => mots.some((m) => k.includes(m));
  if (type === 'montant' || type === 'decimal' || type === 'entier') return 'right';
  if (type === 'calcule' ? contient(MOTS_NUMERIQUES_CALCULE) : contient(MOTS_NUMERIQUES)) {
    return 'right';
  }
  if (type === 'date' || type === 'statut') return 'center';
  const debut = k.trim();
  if (DEBUTS_CENTRES.some((d) => debut.startsWith(d))) return 'center';
  if (debut.split(/[^a-z0-9]+/)[0] === 'id') return 'center';
  if (contient(MOTS_CENTRES)) return 'center';
  return 'left';
}

function surcharge(table: Record<string, SurchargeAlignement>, cle: string): SurchargeAlignement {
  return Object.prototype.hasOwnProperty.call(table, cle) ? table[cle] : {};
}

export function alignementEffectif(
  reglages: ReglagesAlignement,
  rowId: string,
  cle: string,
  type: string,
): AlignementCellule {
  const cellule = surcharge(reglages.cellules, cleCellule(rowId, cle));
  const colonne = surcharge(reglages.colonnes, cle);
  return {
    h: cellule.h ?? colonne.h ?? alignementParDefaut(cle, type),
    v: cellule.v ?? colonne.v ?? 'middle',
    pad: cellule.pad ?? colonne.pad ?? reglages.densiteGlobale ?? 'normal',
  };
}

export function nombrePersonnalisations(reglages: ReglagesAlignement): number {
  return (
    Object.keys(reglages.cellules).length +
    Object.keys(reglages.colonnes).length +
    (reglages.densiteGlobale !== 'normal' ? 1 : 0)
  );
}
