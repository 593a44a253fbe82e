// The workspace's alignment mode: which cell or column is the target, what the bar shows
// and where a pressed value goes.
import {
  alignementEffectif,
  LIGNE_ENTETE,
  modifierCellule,
  modifierColonne,
  modifierDensite,
  type AlignementCellule,
  type ReglagesAlignement,
  type SurchargeAlignement,
} from './layout';

export type Portee = 'cellule' | 'colonne';

/** A header cell has rowId "__header__"; a body cell the record's id. */
export interface CibleAlignement {
  rowId: string;
  cle: string;
}

export interface EtatModeAlignement {
  actif: boolean;
  cible: CibleAlignement | null;
  portee: Portee;
}

export const MODE_ALIGNEMENT_INITIAL: EtatModeAlignement = {
  actif: false,
  cible: null,
  portee: 'cellule',
};

/** "Alignement" on or off; switched on without a target, the first shown cell becomes it. */
export function basculerModeAlignement(
  etat: EtatModeAlignement,
  premiereLigne: string | undefined,
  premiereCle: string | undefined,
): EtatModeAlignement {
  if (etat.actif) return { ...etat, actif: false };
  if (etat.cible || premiereLigne === undefined || premiereCle === undefined) {
    return { ...etat, actif: true };
  }
  return { actif: true, cible: { rowId: premiereLigne, cle: premiereCle }, portee: 'cellule' };
}

/**
 * A click in the table: in the mode a header cell targets its column, a body cell itself.
 * Outside the mode only a double click does so, and it switches the mode on.
 */
export function choisirCible(
  etat: EtatModeAlignement,
  rowId: string,
  cle: string,
  double: boolean,
): EtatModeAlignement {
  if (!etat.actif && !double) return etat;
  return {
    actif: true,
    cible: { rowId, cle },
    portee: rowId === LIGNE_ENTETE ? 'colonne' : 'cellule',
  };
}

export function libelleCibleAlignement(
  cible: CibleAlignement | null,
  idsAffiches: readonly string[],
  libelleColonne: (cle: string) => string,
): string {
  if (!cible) return 'Cliquez sur une cellule du tableau';
  if (cible.rowId === LIGNE_ENTETE) return `En-tête · ${libelleColonne(cible.cle)}`;
  return `Ligne ${idsAffiches.indexOf(cible.rowId) + 1} · ${libelleColonne(cible.cle)}`;
}

/** The values the bar highlights: the target's effective ones, else left, middle, the density. */
export function valeursSurlignees(
  reglages: ReglagesAlignement,
  cible: CibleAlignement | null,
  typeChamp: string,
): AlignementCellule {
  if (!cible) return { h: 'left', v: 'middle', pad: reglages.densiteGlobale };
  return alignementEffectif(reglages, cible.rowId, cible.cle, typeChamp);
}

/** A pressed value; without a target only "Marges" acts, on the table density. */
export function appliquerValeurAlignement(
  reglages: ReglagesAlignement,
  etat: Pick<EtatModeAlignement, 'cible' | 'portee'>,
  changement: SurchargeAlignement,
): ReglagesAlignement {
  const { cible, portee } = etat;
  if (!cible) return changement.pad ? modifierDensite(reglages, changement.pad) : reglages;
  if (portee === 'colonne') return modifierColonne(reglages, cible.cle, changement);
  return modifierCellule(reglages, cible.rowId, cible.cle, changement);
}
