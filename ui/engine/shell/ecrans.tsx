// What each screen id shows inside the main frame.
import type { ComponentType } from 'react';
import { EcranAideShell } from '../help/EcranAide';
import { EcranAProposShell } from '../help/EcranAPropos';
import { EcranJournal } from '../journal-screen/EcranJournal';
import { EcranMisesAJour } from '../mises-a-jour/EcranMisesAJour';
import { EcranModule } from '../workspace/EcranModule';
import { EcranParametres } from './EcranParametres';
import { EcranEquipe } from '../../security/EquipeEcran';
import { EcranFormation } from '../../documents/training/EcranFormation';
import type { IdEcran } from './navigation';
import { TableauDeBord } from './TableauDeBord';

export const CONTENU_ECRANS: Readonly<Record<IdEcran, ComponentType>> = {
  accueil: TableauDeBord,
  parametres: EcranParametres,
  module: EcranModule,
  mises_a_jour: EcranMisesAJour,
  equipe: EcranEquipe,
  journal: EcranJournal,
  formation: EcranFormation,
  aide: EcranAideShell,
  apropos: EcranAProposShell,
};
