// The banner above the screens of a collaborator's browser: connection state, who is signed
// in, the changes waiting to be sent, what the main device refused of them, and the two
// session actions.
import { useSyncExternalStore } from 'react';
import { libelleRole } from '../security/accounts';
import type { SessionCollaborateur } from './sessionCollaborateur';
import './collaborateur.css';

export function BandeauCollaborateur({ session }: { session: SessionCollaborateur }) {
  const etat = useSyncExternalStore(session.abonner, session.lire);
  if (!etat.compte) return null;
  return (
    <div className={etat.enLigne ? 'bandeau bandeau-collaborateur' : 'bandeau bandeau-collaborateur hors-ligne'} role="status">
      <span>
        {etat.enLigne ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)'} · {etat.compte.nom_complet} (
        {libelleRole(etat.compte.role)}){' '}
        {etat.attente > 0 && <strong>· {etat.attente} opération(s) en attente</strong>}
      </span>
      {etat.avis && (
        <span className="bandeau-avis">
          {etat.avis}{' '}
          <button type="button" className="btn" aria-label="Fermer le message" onClick={() => session.effacerAvis()}>
            Fermer
          </button>
        </span>
      )}
      <button type="button" className="btn" onClick={() => void session.synchroniserMaintenant()}>
        Synchroniser
      </button>
      <button type="button" className="btn" onClick={() => void session.deconnecter()}>
        Déconnexion
      </button>
    </div>
  );
}
