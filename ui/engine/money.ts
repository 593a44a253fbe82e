// Amounts are whole numbers in the organisation's currency. French formatting is done here,
// never through Intl locale data, which differs between web engines.

import type { TypeChamp } from './catalogue/modele';

export interface Pays {
  readonly nom: string;
  readonly code: string;
  readonly indicatif: string;
  readonly devise: string;
  readonly deviseAffichee: string;
}

export const PAYS: readonly Pays[] = Object.freeze([
  { nom: 'Cameroun', code: 'CM', indicatif: '+237', devise: 'XAF', deviseAffichee: 'FCFA' },
  {
    nom: 'République centrafricaine',
    code: 'CF',
    indicatif: '+236',
    devise: 'XAF',
    deviseAffichee: 'FCFA',
  },
  {
    nom: 'République du Congo',
    code: 'CG',
    indicatif: '+242',
    devise: 'XAF',
    deviseAffichee: 'FCFA',
  },
  { nom: 'Gabon', code: 'GA', indicatif: '+241', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Tchad', code: 'TD', indicatif: '+235', devise: 'XAF', deviseAffichee: 'FCFA' },
  { nom: 'Bénin', code: 'BJ', indicatif: '+229', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Burkina Faso', code: 'BF', indicatif: '+226', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: "Côte d'Ivoire", code: 'CI', indicatif: '+225', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Mali', code: 'ML', indicatif: '+223', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Niger', code: 'NE', indicatif: '+227', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Sénégal', code: 'SN', indicatif: '+221', devise: 'XOF', deviseAffichee: 'FCFA' },
  { nom: 'Togo', code: 'TG', indicatif: '+228', devise: 'XOF', deviseAffichee: 'FCFA' },
  {
    nom: 'République démocratique du Congo',
    code: 'CD',
    indicatif: '+243',
    devise: 'CDF',
    deviseAffichee: 'CDF',
  },
]);

/** The default country when a code is unknown. */
export const PAYS_PAR_DEFAUT: Pays = PAYS[2];

/**
 * The country of a code, without regard to case or surrounding spaces. The code often comes
 * from a stored settings record, which may hold null or anything else: an unknown or missing
 * code gives the default country.
 */
export function paysParCode(code: unknown): Pays {
  if (typeof code !== 'string') return PAYS_PAR_DEFAUT;
  const cherche = code.trim().toUpperCase();
  return PAYS.find((p) => p.code === cherche) ?? PAYS_PAR_DEFAUT;
}

// Spaces a user may type or paste in an amount: ordinary, non-breaking, narrow non-breaking.
const ESPACES = /[\s\u00a0\u202f]/g;
// What is left of decimal writing once the spaces are gone: a leading minus, ASCII digits and
// at most one decimal mark, comma or point, with a digit on at least one side of it.
const ECRITURE_DECIMALE = /^-?(?:\d+[.,]?\d*|[.,]\d+)$/;

/**
 * The one reader of amounts and counts written as text. Accepts decimal writing only: spaces
 * anywhere, one comma or point, a leading minus. Forms that Number() would also take ("0x10",
 * "1e3", "Infinity", "+5", "0b101") are not amounts people write, so they give null, as do
 * empty text and numbers too large to hold.
 */
export function lireDecimal(texte: string): number | null {
  const propre = texte.replace(ESPACES, '');
  if (!ECRITURE_DECIMALE.test(propre)) return null;
  const nombre = Number(propre.replace(',', '.'));
  return Number.isFinite(nombre) ? nombre : null;
}

/** A stored or typed value as a number; NaN when it is not one (an empty text reads as 0). */
function lireNombreOuNaN(valeur: unknown): number {
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? valeur : NaN;
  if (typeof valeur !== 'string') return valeur === null || valeur === undefined ? 0 : NaN;
  if (valeur.replace(ESPACES, '') === '') return 0;
  return lireDecimal(valeur) ?? NaN;
}

/** A value read as a number, 0 when it is empty or not a number. */
export function lireNombre(valeur: unknown): number {
  const nombre = lireNombreOuNaN(valeur);
  return Number.isNaN(nombre) ? 0 : nombre;
}

/** Rounds halves towards positive infinity (1500.5 → 1501, -1500.5 → -1500). */
export function arrondirEntier(valeur: number): number {
  const arrondi = Math.floor(valeur + 0.5);
  return arrondi === 0 ? 0 : arrondi; // no "-0"
}

/** Digits of an integer grouped by three with single spaces ("-1 500"). */
function grouperChiffres(entier: number): string {
  const chiffres = BigInt(Math.abs(entier)).toString(); // no exponent notation for huge values
  const groupe = chiffres.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
  return entier < 0 ? `-${groupe}` : groupe;
}

export function formaterMontant(valeur: unknown, devise = 'FCFA'): string {
  return `${grouperChiffres(arrondirEntier(lireNombre(valeur)))} ${devise}`;
}

// Order matters: a key naming a quantity is never an amount, even if it also names money.
const MOTS_QUANTITE = [
  'pct',
  'pourcent',
  'taux',
  'nb_',
  'nombre_',
  'quantite',
  'qte',
  'duree',
  'mois',
  'jour',
  'heure',
  'age',
  'note',
  'score',
  'km',
  'kilometr',
  'annee',
];
const MOTS_ARGENT = [
  'montant',
  'solde',
  'total',
  'verse',
  'attendu',
  'arriere',
  'avance',
  'cout',
  'prix',
  'valeur',
  'recette',
  'charge',
  'benefice',
  'marge',
  'reste',
  'acompte',
  'tarif',
  'frais',
  'cotisation',
  'offrande',
  'dime',
  'loyer',
  'salaire',
  'caution',
  'plafond',
  'contrib',
  'part_proprietaire',
  'part_conducteur',
  'part_chauffeur',
  'part_controleur',
  'penalite',
  'amende',
];

export function estChampMontant(cle: string, type: TypeChamp | string): boolean {
  if (type === 'montant') return true;
  if (type !== 'calcule' && type !== 'entier') return false;
  const minuscule = cle.toLowerCase();
  if (MOTS_QUANTITE.some((mot) => minuscule.includes(mot))) return false;
  return MOTS_ARGENT.some((mot) => minuscule.includes(mot));
}

/** The field formatter of lists, record sheets, documents and message summaries. */
export function formaterValeur(
  champ: { readonly cle: string; readonly type: TypeChamp | string },
  valeur: unknown,
  devise = 'FCFA',
): string {
  if (estChampMontant(champ.cle, champ.type)) return formaterMontant(valeur, devise);
  const texte = valeur === null || valeur === undefined ? '' : String(valeur).trim();
  if (texte === '') return '—';
  if (champ.type === 'entier') {
    const nombre = lireNombreOuNaN(valeur);
    if (!Number.isNaN(nombre)) return grouperChiffres(arrondirEntier(nombre));
  }
  return texte;
}

// ---- Amounts in words (French, traditional orthography) ----

const UNITES = [
  'zéro',
  'un',
  'deux',
  'trois',
  'quatre',
  'cinq',
  'six',
  'sept',
  'huit',
  'neuf',
  'dix',
  'onze',
  'douze',
  'treize',
  'quatorze',
  'quinze',
  'seize',
  'dix-sept',
  'dix-huit',
  'dix-neuf',
];
const DIZAINES = ['', '', 'vingt', 'trente', 'quarante', 'cinquante', 'soixante'];

function moinsDeCent(n: number, pluriel: boolean): string {
  if (n < 20) return UNITES[n];
  const dizaine = Math.floor(n / 10);
  const unite = n % 10;
  if (n < 70) {
    if (unite === 0) return DIZAINES[dizaine];
    if (unite === 1) return `${DIZAINES[dizaine]} et un`;
    return `${DIZAINES[dizaine]}-${UNITES[unite]}`;
  }
  if (n < 80) return n === 71 ? 'soixante et onze' : `soixante-${UNITES[n - 60]}`;
  if (n === 80) return pluriel ? 'quatre-vingts' : 'quatre-vingt';
  if (n < 90) return `quatre-vingt-${UNITES[unite]}`;
  return `quatre-vingt-${UNITES[n - 80]}`;
}

function moinsDeMille(n: number, pluriel: boolean): string {
  const centaines = Math.floor(n / 100);
  const reste = n % 100;
  if (centaines === 0) return moinsDeCent(reste, pluriel);
  let mots = centaines === 1 ? 'cent' : `${UNITES[centaines]} cent`;
  if (centaines >= 2 && reste === 0 && pluriel) mots += 's';
  return reste > 0 ? `${mots} ${moinsDeCent(reste, pluriel)}` : mots;
}

const MILLIARD = 1_000_000_000n;

function nombreEnLettres(n: bigint): string {
  if (n === 0n) return 'zéro';
  // Above 999 billions the billions group is itself written in words ("mille milliards").
  const milliards = n / MILLIARD;
  const millions = Number((n / 1_000_000n) % 1000n);
  const milliers = Number((n / 1000n) % 1000n);
  const unites = Number(n % 1000n);
  const parties: string[] = [];
  if (milliards > 0n) {
    const mots =
      milliards < 1000n ? moinsDeMille(Number(milliards), true) : nombreEnLettres(milliards);
    parties.push(`${mots} milliard${milliards > 1n ? 's' : ''}`);
  }
  if (millions > 0)
    parties.push(`${moinsDeMille(millions, true)} million${millions > 1 ? 's' : ''}`);
  if (milliers > 0)
    parties.push(milliers === 1 ? 'mille' : `${moinsDeMille(milliers, false)} mille`);
  if (unites > 0) parties.push(moinsDeMille(unites, true));
  return parties.join(' ');
}

function nomDevise(devise: string, pluriel: boolean): string {
  switch (devise.trim().toUpperCase()) {
    case 'CDF':
      return pluriel ? 'francs congolais' : 'franc congolais';
    case 'EUR':
    case '€':
      return pluriel ? 'euros' : 'euro';
    case 'USD':
    case '$':
      return pluriel ? 'dollars américains' : 'dollar américain';
    default:
      return pluriel ? 'francs CFA' : 'franc CFA';
  }
}

export function montantEnLettres(valeur: unknown, devise = 'FCFA'): string {
  const arrondi = arrondirEntier(lireNombre(valeur));
  const absolu = BigInt(Math.abs(arrondi));
  const mots = `${arrondi < 0 ? 'moins ' : ''}${nombreEnLettres(absolu)} ${nomDevise(devise, absolu > 1n)}`;
  return mots.charAt(0).toUpperCase() + mots.slice(1);
}

// ---- Labels ----

const echapper = (texte: string): string => texte.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

const MENTIONS_DEVISE = /\(\s*(?:FCFA|XAF|XOF|CDF|USD|EUR|F\s?CFA)[^)]*\)/gi;
const SEPARATEURS_FINAUX = /(?:[\s/&,:;…-]|\.\.\.)+$/u;
const MOT_DE_LIAISON_FINAL =
  /\s(?:au|aux|de|du|des|d['’]|l['’]|la|le|les|et|ou|en|à|pour|par|sur|avec)$/iu;

/** Removes trailing separators and one trailing French linking word ("Part de /" → "Part"). */
export function retirerFinDeLibelle(libelle: string): string {
  const sansSeparateurs = libelle.replace(SEPARATEURS_FINAUX, '');
  const sansLiaison = sansSeparateurs.replace(MOT_DE_LIAISON_FINAL, '');
  return sansLiaison.replace(SEPARATEURS_FINAUX, '');
}

/** A label cleaned of currency mentions, then given the organisation's currency if an amount. */
export function libelleAvecDevise(libelle: string, estMontant: boolean, devise: string): string {
  const monnaie = devise.trim();
  let texte = libelle;
  if (monnaie) {
    texte = texte.replace(new RegExp(`\\(\\s*${echapper(monnaie)}[^)]*\\)`, 'gi'), '');
  }
  texte = texte.replace(MENTIONS_DEVISE, '').replace(/\s+/g, ' ').trim();
  texte = retirerFinDeLibelle(texte);
  return estMontant && monnaie ? `${texte} (${monnaie})` : texte;
}
