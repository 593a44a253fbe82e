// The workspace's alignment mode as one hook: the module's settings, the target, the bar.
import { useCallback, useState, type ReactNode } from 'react';
import type { DefinitionModule } from '../engine/catalogue';
import { libelleOptimiseSansDevise } from '../engine/libelles';
import { BarreAlignement } from './BarreAlignement';
import {
  enregistrerAlignements,
  lireAlignements,
  reinitialiserAlignements,
  type ReglagesAlignement,
} from './layout';
import {
  appliquerValeurAlignement,
  basculerModeAlignement,
  choisirCible,
  libelleCibleAlignement,
  MODE_ALIGNEMENT_INITIAL,
  valeursSurlignees,
  type CibleAlignement,
} from './modeAlignement';

export interface ModeAlignement {
  /** The module's settings, replaced by the result of every change. */
  reglages: ReglagesAlignement;
  actif: boolean;
  cible: CibleAlignement | null;
  basculer(): void;
  /** A click (or a double click) on a table cell; rowId "__header__" for a header. */
  choisir(rowId: string, cle: string, double: boolean): void;
  /** The alignment bar while the mode is on. */
  barre: ReactNode;
}

export function useModeAlignement(
  module: DefinitionModule,
  idsAffiches: readonly string[],
): ModeAlignement {
  const [reglages, setReglages] = useState(() => lireAlignements(module.id));
  const [etat, setEtat] = useState(MODE_ALIGNEMENT_INITIAL);
  const premiereCle = module.colonnes[0];
  const premiereLigne = idsAffiches[0];

  const basculer = useCallback(
    () => setEtat((e) => basculerModeAlignement(e, premiereLigne, premiereCle)),
    [premiereLigne, premiereCle],
  );
  const choisir = useCallback(
    (rowId: string, cle: string, double: boolean) =>
      setEtat((e) => choisirCible(e, rowId, cle, double)),
    [],
  );

  const champ = (cle: string) => module.champs.find((c) => c.cle === cle);
  const libelle = (cle: string) => {
    const c = champ(cle);
    return c ? libelleOptimiseSansDevise(c) : cle;
  };
  const barre = etat.actif ? (
    <BarreAlignement
      libelleCible={libelleCibleAlignement(etat.cible, idsAffiches, libelle)}
      aCible={etat.cible !== null}
      portee={etat.portee}
      valeurs={valeursSurlignees(
        reglages,
        etat.cible,
        etat.cible ? (champ(etat.cible.cle)?.type ?? 'texte') : 'texte',
      )}
      changerPortee={(portee) => setEtat((e) => ({ ...e, portee }))}
      appliquer={(changement) =>
        setReglages(
          enregistrerAlignements(module.id, appliquerValeurAlignement(reglages, etat, changement)),
        )
      }
      reinitialiser={() => setReglages(reinitialiserAlignements(module.id))}
    />
  ) : null;

  return { reglages, actif: etat.actif, cible: etat.cible, basculer, choisir, barre };
}
