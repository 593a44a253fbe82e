// What each screen id shows inside the main frame.
import type { ComponentType } from 'react';
import { EcranAideShell } from '../help/EcranAide';
import { EcranAProposShell } from '../help/EcranAPropos';
import { EcranJournal } from '../journal-screen/EcranJournal';
import { EcranMisesAJour } from '../mises-a-jour/EcranMisesAJour';
import { RepartitionCachet } from '../repartition/RepartitionCachet';
import { EcranModule } from '../workspace/EcranModule';
import { EcranParametres } from './EcranParametres';
import { EcranEquipe } from '../../security/EquipeEcran';
import { CarteWifi } from '../../sharing/CarteWifi';
import { EcranFormation } from '../../documents/training/EcranFormation';
import type { IdEcran } from './navigation';
import { TableauDeBord } from './TableauDeBord';

// The team screen belongs to security and may not import sharing's screens: the shell,
// which wires the units, hands it the Wi-Fi card.
function EcranEquipeAvecWifi() {
  return <EcranEquipe carteWifi={CarteWifi} />;
}

// Likewise the workspace may not import the fee-sharing screens: the shell hands the record
// sheet of a performance its fee-sharing view.
function EcranModuleAvecRepartition() {
  return <EcranModule vueRepartition={RepartitionCachet} />;
}

export const CONTENU_ECRANS: Readonly<Record<IdEcran, ComponentType>> = {
  accueil: TableauDeBord,
  parametres: EcranParametres,
  module: EcranModuleAvecRepartition,
  mises_a_jour: EcranMisesAJour,
  equipe: EcranEquipeAvecWifi,
  journal: EcranJournal,
  formation: EcranFormation,
  aide: EcranAideShell,
  apropos: EcranAProposShell,
};
