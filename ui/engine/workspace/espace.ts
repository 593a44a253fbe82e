// What the workspace's operation hooks share: the module, the data source, the rights, the
// message line and the list's navigation.
import type { DefinitionModule, EnregistrementModule } from '../catalogue';
import type { DroitsRole } from '../../security/accounts';
import type { MessageEspace } from '../../kit/CarteMessage';
import type { SousVue } from '../../kit/contexte';
import type { SourceDonnees } from './source';

export interface EspaceCommun {
  readonly module: DefinitionModule;
  readonly source: SourceDonnees;
  readonly droits: Pick<DroitsRole, 'peutEcrire' | 'peutSupprimer'>;
  readonly modeFormation: boolean;
  afficherMessage(message: MessageEspace): void;
  /** Reloads the list and tells the shell that data changed. */
  donneesChangees(): Promise<void>;
}

/**
 * What the record sheet hands to the fee-sharing view of a performance. The view itself
 * comes from the shell, which wires the units: the workspace does not import its screens.
 */
export interface ProprietesVueRepartition {
  /** The module 3 record whose fee is shared. */
  readonly prestation: EnregistrementModule;
  readonly source: SourceDonnees;
  onFermer(): void;
}

export interface NavigationEspace {
  readonly sousVue: SousVue;
  /** Leaves the list for a form or a sheet, remembering where the list was. */
  quitterListe(vue: SousVue): void;
  revenirListe(): void;
  /** Switches between the form and the sheet without touching the list's memory. */
  afficher(vue: SousVue): void;
  /** The record shown in the sheet. */
  readonly courant: EnregistrementModule | null;
  definirCourant(e: EnregistrementModule): void;
}
