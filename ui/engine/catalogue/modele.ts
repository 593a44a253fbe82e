// The shape of a register: fields, indicators, documents, and the records it holds.

export type TypeChamp =
  'texte' | 'textarea' | 'date' | 'select' | 'statut' | 'montant' | 'entier' | 'calcule';

/** Rule giving the initial value of a field; a code is "{prefixe}-{AAAA}-{nnnn}". */
export type RegleAuto = { readonly kind: 'code'; readonly prefixe: string };

/** Rule computing a "calcule" field: max(0, de − moins). */
export type RegleCalcul = {
  readonly kind: 'difference_positive';
  readonly de: string;
  readonly moins: string;
};

export interface DefinitionChamp {
  readonly cle: string;
  readonly libelle: string;
  readonly type: TypeChamp;
  readonly obligatoire: boolean;
  readonly court: boolean;
  readonly options?: readonly string[];
  readonly auto?: RegleAuto;
  readonly calcule?: RegleCalcul;
}

/** Indicator formulas are data so that they can be serialised, listed and tested. */
export type FormuleIndicateur =
  | { readonly kind: 'somme'; readonly cle: string }
  | { readonly kind: 'compte_statut'; readonly option: string }
  | { readonly kind: 'total' }
  | { readonly kind: 'alerte_stock' };

export interface DefinitionIndicateur {
  readonly libelle: string;
  readonly estMontant?: true;
  readonly formule: FormuleIndicateur;
}

export interface DefinitionDocument {
  readonly id: string;
  readonly nom: string;
  readonly format: 'A4';
  readonly signable: true;
}

export interface TriDefaut {
  readonly colonne: string;
  readonly sens?: 'asc' | 'desc';
}

export type ValeurChamp = string | number;
export type ExempleModule = Readonly<Record<string, ValeurChamp>>;

export interface DefinitionModule {
  readonly id: string;
  readonly nom: string;
  readonly nomCourt: string;
  readonly icone: string;
  readonly table: string;
  readonly objetCentral: string;
  readonly champs: readonly DefinitionChamp[];
  readonly colonnes: readonly string[];
  readonly triDefaut: TriDefaut;
  readonly indicateurs: readonly DefinitionIndicateur[];
  readonly documents: readonly DefinitionDocument[];
  readonly exemples: readonly [ExempleModule, ExempleModule, ExempleModule];
}

/**
 * A stored record: the module's field values (amounts and counts as numbers, the rest as
 * text) plus the store's own keys. Unknown keys from other devices are kept, hence `unknown`.
 */
export interface EnregistrementModule {
  id: string;
  op_uuid: string;
  version_enregistrement: number;
  cree_le: string;
  modifie_le: string;
  est_exemple: boolean;
  est_formation: boolean;
  [cle: string]: unknown;
}

/** Any set of field values: a stored record, a form's values, an imported row. */
export type ValeursEnregistrement = Readonly<Record<string, unknown>>;
