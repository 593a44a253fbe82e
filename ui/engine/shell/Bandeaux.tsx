import { useShell } from '../../kit/contexte';

/** Banners above the header. The collaborator banner arrives with the Wi-Fi client. */
export function Bandeaux() {
  const shell = useShell();
  if (!shell.modeFormation) return null;
  return (
    <div className="bandeau" role="status">
      <span>Mode formation — Données fictives isolées</span>
      <button type="button" className="btn" onClick={() => shell.definirModeFormation(false)}>
        Revenir au mode opérationnel
      </button>
    </div>
  );
}
