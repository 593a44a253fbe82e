// Label width estimate (in em) and the half/third-width capability of phone form fields.
import type { DefinitionChamp } from '../catalogue';
import { libelleOptimise } from '../libelles';

const LARGE = new Set(['M', 'W', '@', '#', '%']);
const ETROIT = new Set(['i', 'l', '1', '!', '.', ',', ';', ':', "'", '’', '|', '(', ')', '[', ']', '{', '}', ' ']);
const MOYEN = new Set(['f', 'r', 't', 'j', '-', '/']);

export function largeurLibelleEm(texte: string): number {
  let total = 0;
  for (const c of texte) {
    if (LARGE.has(c)) total += 0.9;
    else if (c !== c.toLowerCase() && c === c.toUpperCase()) total += 0.66;
    else if (c === 'm' || c === 'w') total += 0.76;
    else if (ETROIT.has(c)) total += 0.31;
    else if (MOYEN.has(c)) total += 0.41;
    else total += 0.54;
  }
  return Math.round(total * 100) / 100;
}

/** Width of the label as the form writes it: optimised, with currency and " *" when required. */
export function largeurLibelleChamp(champ: DefinitionChamp, devise: string): number {
  return largeurLibelleEm(`${libelleOptimise(champ, devise)}${champ.obligatoire ? ' *' : ''}`);
}

const MOTS_TEXTE_LIBRE = /nom|designation|libelle|intitule|sujet|objet|observation|description|commentaire|remarque|note|adresse_complete/;
const MOTS_CODE = /code|ref|numero|num|matricule|telephone|tel|whatsapp|heure|lieu|ville|quartier|categorie|commune|immatriculation/;

/** A one-line text field that holds a short, code-like value. */
export function texteCourt(champ: DefinitionChamp): boolean {
  if (champ.type !== 'texte') return false;
  if (MOTS_TEXTE_LIBRE.test(champ.cle)) return false;
  return champ.auto !== undefined || MOTS_CODE.test(champ.cle) || champ.court;
}

function typeDemiLargeur(champ: DefinitionChamp): boolean {
  switch (champ.type) {
    case 'date':
    case 'montant':
    case 'entier':
    case 'calcule':
    case 'statut':
      return true;
    case 'select':
      return (champ.options ?? []).every((o) => o.length <= 24);
    case 'texte':
      return texteCourt(champ);
    default:
      return false;
  }
}

export function demiLargeurPossible(champ: DefinitionChamp, devise: string): boolean {
  return typeDemiLargeur(champ) && largeurLibelleChamp(champ, devise) <= 9.6;
}

export function tiersLargeurPossible(champ: DefinitionChamp, devise: string): boolean {
  return (
    (champ.type === 'montant' || champ.type === 'entier' || champ.type === 'calcule') &&
    demiLargeurPossible(champ, devise) &&
    largeurLibelleChamp(champ, devise) <= 6.8
  );
}
