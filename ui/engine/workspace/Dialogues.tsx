// The workspace's own modal layers: delete confirmation, unsaved-changes confirmation and
// the phone row action sheet.
import { useRef, type ReactNode } from 'react';
import { usePiegeFocus } from '../../kit/usePiegeFocus';

function Dialogue({
  titre,
  fermer,
  children,
  large = false,
}: {
  titre: string;
  fermer: () => void;
  children: ReactNode;
  large?: boolean;
}) {
  const ref = useRef<HTMLDivElement>(null);
  usePiegeFocus(ref, fermer);
  return (
    <div className="voile" onMouseDown={(e) => e.target === e.currentTarget && fermer()}>
      <div
        ref={ref}
        className={large ? 'dialogue dialogue-large' : 'dialogue'}
        role="dialog"
        aria-modal="true"
        aria-label={titre}
      >
        {children}
      </div>
    </div>
  );
}

export function DialogueSuppression({
  quoi,
  enCours,
  annuler,
  confirmer,
}: {
  quoi: string;
  enCours: boolean;
  annuler: () => void;
  confirmer: () => void;
}) {
  return (
    <Dialogue titre="Confirmer la suppression" fermer={annuler}>
      <h2>Confirmer la suppression</h2>
      <p>
        Voulez-vous supprimer définitivement <strong>{quoi}</strong> ? Cette opération est
        enregistrée dans le journal d'audit SHA-256.
      </p>
      <div className="dialogue-actions">
        <button type="button" className="btn btn-secondaire" onClick={annuler}>
          Annuler
        </button>
        <button type="button" className="btn btn-danger" onClick={confirmer} disabled={enCours}>
          Confirmer la suppression
        </button>
      </div>
    </Dialogue>
  );
}

export function DialogueModificationsFormulaire({
  enCours,
  continuer,
  abandonner,
  enregistrer,
}: {
  /** A save is running: nothing in the dialog may start another one or drop the form. */
  enCours: boolean;
  continuer: () => void;
  abandonner: () => void;
  enregistrer: () => void;
}) {
  return (
    <Dialogue titre="Modifications non enregistrées" fermer={enCours ? () => undefined : continuer}>
      <h2>Modifications non enregistrées</h2>
      <p>
        Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter
        ou abandonner vos modifications ?
      </p>
      <div className="dialogue-actions">
        <button type="button" className="btn btn-secondaire" onClick={continuer} disabled={enCours}>
          Continuer la saisie
        </button>
        <button type="button" className="btn btn-secondaire" onClick={abandonner} disabled={enCours}>
          Abandonner
        </button>
        <button type="button" className="btn btn-primaire" onClick={enregistrer} disabled={enCours}>
          Enregistrer
        </button>
      </div>
    </Dialogue>
  );
}

export interface ActionLigne {
  readonly libelle: string;
  readonly action: () => void;
  readonly danger?: boolean;
  readonly desactive?: boolean;
}

/** Phone action sheet of one row, titled with the record's label. */
export function FeuilleActions({
  titre,
  actions,
  fermer,
}: {
  titre: string;
  actions: readonly ActionLigne[];
  fermer: () => void;
}) {
  return (
    <Dialogue titre={titre} fermer={fermer}>
      <div className="feuille-barre">
        <button type="button" className="btn btn-discret" onClick={fermer}>
          Retour
        </button>
        <h2 className="feuille-titre">{titre}</h2>
        <button type="button" className="btn btn-discret" onClick={fermer}>
          Fermer
        </button>
      </div>
      <ul className="feuille-actions">
        {actions.map((a) => (
          <li key={a.libelle}>
            <button
              type="button"
              className={a.danger ? 'btn btn-secondaire btn-large texte-danger' : 'btn btn-secondaire btn-large'}
              onClick={a.action}
              disabled={a.desactive}
            >
              {a.libelle}
            </button>
          </li>
        ))}
      </ul>
    </Dialogue>
  );
}
