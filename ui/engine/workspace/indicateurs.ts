// Indicator cards of the list: computed on what the list shows, examples left out as soon
// as one real record is shown.
import type { DefinitionModule, EnregistrementModule } from '../catalogue';
import { calculerIndicateur } from '../catalogue';
import { formaterMontant } from '../money';

export interface CarteIndicateur {
  readonly libelle: string;
  readonly valeur: number;
  readonly texte: string;
  readonly estMontant: boolean;
}

/** The records that feed the indicators: the shown non-examples, or all shown when none is real. */
export function baseIndicateurs<T extends EnregistrementModule>(affiches: readonly T[]): readonly T[] {
  const reels = affiches.filter((e) => e.est_exemple !== true);
  return reels.length > 0 ? reels : affiches;
}

/** Plain numbers keep their digits grouped by three with spaces, like amounts. */
function texteNombre(n: number): string {
  const entier = Math.round(n);
  const groupe = String(Math.abs(entier)).replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
  return entier < 0 ? `-${groupe}` : groupe;
}

export function cartesIndicateurs(
  module: DefinitionModule,
  affiches: readonly EnregistrementModule[],
  devise: string,
): CarteIndicateur[] {
  const base = baseIndicateurs(affiches);
  return module.indicateurs.map((indicateur) => {
    const valeur = calculerIndicateur(indicateur, base);
    const estMontant = indicateur.estMontant === true;
    return {
      libelle: indicateur.libelle,
      valeur,
      texte: estMontant ? formaterMontant(valeur, devise) : texteNombre(valeur),
      estMontant,
    };
  });
}
