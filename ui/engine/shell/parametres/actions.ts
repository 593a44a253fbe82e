// What the settings screen hands to each of its tabs.
import type { ResultatOperation } from '../../settings';

export interface ActionsParametres {
  /** An operation runs: its buttons stay disabled until it ends. */
  readonly occupe: boolean;
  /** Runs one store operation and shows its outcome on the screen's message card. */
  readonly executer: (operation: () => Promise<ResultatOperation>) => Promise<void>;
  /** Shows a success message that needs no store operation. */
  readonly annoncer: (texte: string) => void;
}

export interface ProprietesOnglet {
  readonly actions: ActionsParametres;
  /**
   * Whether the tab's group is shown. A hidden tab stays mounted (it draws nothing), so the
   * identity typed but not yet saved survives a look at another tab.
   */
  readonly visible: boolean;
}
