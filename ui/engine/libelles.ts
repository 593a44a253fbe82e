// Form labels, placeholders, hints and tooltips derived from the field definitions.
import type { DefinitionChamp } from './catalogue';
import { estChampMontant, libelleAvecDevise, retirerFinDeLibelle } from './money';

// Whole labels that have a shorter usual form.
const ABREVIATIONS_LIBELLE: Readonly<Record<string, string>> = {
  'Mode de règlement': 'Mode règlement',
};

// Word abbreviations apply before a following word: a label that is just "Quantité" stays whole.
const ABREVIATIONS_MOTS: readonly (readonly [RegExp, string])[] = [
  [/(^|\s)numéro\s+de\s+la\s+/giu, '$1N° '],
  [/(^|\s)numéro\s+d['’]/giu, '$1N° '],
  [/(^|\s)numéro\s+d[eu]\s+/giu, '$1N° '],
  [/(^|\s)numéro\s+/giu, '$1N° '],
  [/(^|\s)nombre\s+de\s+/giu, '$1Nb '],
  [/(^|\s)quantité\s+/giu, '$1Qté '],
  [/(^|\s)référence\s+/giu, '$1Réf. '],
  [/(^|\s)montant\s+total\s+/giu, '$1Total '],
];

export const estChampMontantDef = (champ: DefinitionChamp): boolean =>
  estChampMontant(champ.cle, champ.type);

/** The label rules, without the currency suffix. */
export function libelleOptimiseSansDevise(champ: DefinitionChamp): string {
  let texte = libelleAvecDevise(champ.libelle, false, '');
  texte = ABREVIATIONS_LIBELLE[texte] ?? texte;
  for (const [motif, remplacement] of ABREVIATIONS_MOTS) texte = texte.replace(motif, remplacement);
  texte = texte.replace(/\s+/g, ' ').trim();
  texte = texte.charAt(0).toUpperCase() + texte.slice(1);
  texte = retirerFinDeLibelle(texte).trim();
  if (texte.length > 30 && texte.includes(',')) {
    const avant = texte.slice(0, texte.indexOf(',')).trim();
    if (avant.length >= 10) texte = avant;
  }
  if (texte.length > 32 && texte.includes(' et ')) {
    const avant = texte.slice(0, texte.indexOf(' et ')).trim();
    if (avant.length >= 12) texte = avant;
  }
  return texte;
}

/** The label shown by forms, sheets and list documents; amounts carry the currency. */
export function libelleOptimise(champ: DefinitionChamp, devise: string): string {
  const texte = libelleOptimiseSansDevise(champ);
  return estChampMontantDef(champ) && devise.trim() ? `${texte} (${devise.trim()})` : texte;
}

export const estChampTelephone = (cle: string): boolean => /telephone|tel|whatsapp/.test(cle);

export function placeholderChamp(champ: DefinitionChamp): string {
  if (estChampMontantDef(champ)) return 'Ex. 25 000';
  if (champ.type === 'entier') return 'Ex. 1';
  if (estChampTelephone(champ.cle)) return 'Ex. +242 06 123 45 67';
  if (champ.type === 'textarea') return 'Précisions ou notes (facultatif)';
  return `Saisir ${libelleOptimiseSansDevise(champ).toLowerCase()}`;
}

const PARENTHESE_DEVISE = /^(?:FCFA|XAF|XOF|CDF|USD|EUR|F\s?CFA)\b/i;

export function aideChamp(champ: DefinitionChamp, devise: string): string {
  const parenthese = /\(([^)]*)\)/.exec(champ.libelle)?.[1]?.trim();
  if (parenthese) {
    const monnaie = devise.trim().toLowerCase();
    const estDevise =
      PARENTHESE_DEVISE.test(parenthese) ||
      (monnaie !== '' && parenthese.toLowerCase().startsWith(monnaie));
    if (!estDevise && parenthese.toLowerCase() !== 'auto') {
      return parenthese.charAt(0).toUpperCase() + parenthese.slice(1);
    }
  }
  if (estChampMontantDef(champ)) return 'Chiffres uniquement (espaces auto)';
  if (champ.type === 'calcule') return 'Calcul automatique en temps réel';
  if (champ.type === 'select' || champ.type === 'statut') return 'Choisir une option';
  if (champ.type === 'textarea') return 'Notes facultatives';
  return `Renseigner : ${libelleOptimiseSansDevise(champ).toLowerCase()}`;
}

export function infobulleChamp(champ: DefinitionChamp, devise: string): string {
  return `${champ.libelle} — ${aideChamp(champ, devise)}`;
}
