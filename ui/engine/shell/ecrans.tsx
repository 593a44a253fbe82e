// What each screen id shows inside the main frame.
import type { ComponentType } from 'react';
import { EcranAideShell } from '../help/EcranAide';
import { EcranAProposShell } from '../help/EcranAPropos';
import { EcranJournal } from '../journal-screen/EcranJournal';
import { EcranModule } from '../workspace/EcranModule';
import { EcranParametres } from './EcranParametres';
import { EcranProvisoire } from './EcranProvisoire';
import { EcranEquipe } from '../../security/EquipeEcran';
import { EcranFormation } from '../../documents/training/EcranFormation';
import type { IdEcran } from './navigation';
import { TableauDeBord } from './TableauDeBord';

export const CONTENU_ECRANS: Readonly<Record<IdEcran, ComponentType>> = {
  accueil: TableauDeBord,
  parametres: EcranParametres,
  module: EcranModule,
  // Registered with their titles and rights; their content comes with their own work.
  mises_a_jour: EcranProvisoire,
  equipe: EcranEquipe,
  journal: EcranJournal,
  formation: EcranFormation,
  aide: EcranAideShell,
  apropos: EcranAProposShell,
};
