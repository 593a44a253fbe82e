import { useShell } from '../../kit/contexte';
import { BandeauCollaborateur } from '../../sharing/BandeauCollaborateur';
import { sessionCollaborateur } from '../../sharing/sessionCollaborateur';

/** Banners above the header: the collaborator's Wi-Fi banner, then the training banner. */
export function Bandeaux() {
  const shell = useShell();
  return (
    <>
      {shell.collaborateur && <BandeauCollaborateur session={sessionCollaborateur()} />}
      {shell.modeFormation && (
        <div className="bandeau" role="status">
          <span>Mode formation — Données fictives isolées</span>
          <button type="button" className="btn" onClick={() => shell.definirModeFormation(false)}>
            Revenir au mode opérationnel
          </button>
        </div>
      )}
    </>
  );
}
