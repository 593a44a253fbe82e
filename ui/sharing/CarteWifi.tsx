// The Wi-Fi card of the team screen: start and stop, the server's address, what went wrong
// in keeping collaborators' changes, and the devices connected to the server (a table,
// cards on phones) with their revocation.
import { useSyncExternalStore } from 'react';
import { useShell } from '../kit/contexte';
import { Icone } from '../kit/Icone';
import {
  AUCUN_APPAREIL,
  BOUTON_ACTIVER,
  BOUTON_ARRETER,
  BOUTON_REVOQUER,
  COLONNES_APPAREILS,
  TEXTE_CARTE_WIFI,
  TITRE_CARTE_WIFI,
  badgeServeur,
  ligneAppareil,
  titreAppareils,
  type LigneAppareil,
} from './appareils';
import { PREFIXE_ERREUR_ETAT, libelleAppareil, partagePrincipal, texteNonAppliquees } from './partagePrincipal';
import './partage.css';
import { EnteteTable } from '../kit/EnteteTable';

export interface ProprietesCarteWifi {
  /** Another operation of the screen is running. */
  readonly occupe: boolean;
  /** Runs an action one at a time and shows its result in the screen's message card. */
  executer(action: () => Promise<{ ok: boolean; message: string }>, echec: string): void;
}

export function CarteWifi({ occupe, executer }: ProprietesCarteWifi) {
  const shell = useShell();
  const partage = partagePrincipal();
  const statut = useSyncExternalStore(
    (f) => partage.abonnerStatut(f),
    () => partage.statut,
  );
  const nonAppliquees = useSyncExternalStore(
    (f) => partage.abonnerStatut(f),
    () => partage.nonAppliquees,
  );
  const badge = badgeServeur(statut);
  const lignes = statut.sessions.map(ligneAppareil);
  const basculer = () => executer(() => partage.basculer(), 'Impossible de basculer le serveur Wi-Fi local');
  const revoquer = (l: LigneAppareil) =>
    executer(() => partage.revoquerAppareil(l.session), "Révocation de l'appareil impossible");

  const boutonRevoquer = (l: LigneAppareil) => (
    <button
      type="button"
      className="btn btn-danger"
      disabled={occupe}
      aria-label={`${BOUTON_REVOQUER} : ${libelleAppareil(l.session)}`}
      onClick={() => revoquer(l)}
    >
      {BOUTON_REVOQUER}
    </button>
  );

  return (
    <section className="carte groupe-parametres partage-carte" aria-labelledby="equipe-wifi-titre">
      <h2 id="equipe-wifi-titre" className="equipe-titre-icone">
        <Icone nom="wifi" />
        {TITRE_CARTE_WIFI}
      </h2>
      <p className="groupe-texte">{TEXTE_CARTE_WIFI}</p>
      <div className="partage-etat">
        <span className={`badge badge-${badge.teinte}`} data-testid="badge-wifi">
          {badge.texte}
        </span>
        <button
          type="button"
          className={statut.actif ? 'btn btn-danger' : 'btn btn-primaire'}
          disabled={occupe}
          aria-busy={occupe}
          onClick={basculer}
        >
          <Icone nom="wifi" />
          {statut.actif ? BOUTON_ARRETER : BOUTON_ACTIVER}
        </button>
      </div>
      {statut.erreur_etat !== '' && (
        <p className="message-erreur" role="alert">
          {PREFIXE_ERREUR_ETAT + statut.erreur_etat}
        </p>
      )}
      {nonAppliquees > 0 && (
        <p className="message-erreur" role="status">
          {texteNonAppliquees(nonAppliquees)}
        </p>
      )}

      {statut.actif && (
        <div className="partage-appareils">
          <h3>{titreAppareils(lignes.length)}</h3>
          {lignes.length === 0 ? (
            <p className="groupe-texte">{AUCUN_APPAREIL}</p>
          ) : shell.disposition === 'telephone' ? (
            <ul className="equipe-cartes" aria-label={titreAppareils(lignes.length)}>
              {lignes.map((l) => (
                <li key={l.session.token} className="equipe-carte-compte">
                  <div className="equipe-carte-tete">
                    <span className="equipe-carte-identifiant">{l.collaborateur}</span>
                  </div>
                  <dl className="equipe-carte-details">
                    <div>
                      <dt>{COLONNES_APPAREILS[1]}</dt>
                      <dd>{l.role}</dd>
                    </div>
                    <div>
                      <dt>{COLONNES_APPAREILS[2]}</dt>
                      <dd>{l.appareil}</dd>
                    </div>
                    <div>
                      <dt>{COLONNES_APPAREILS[3]}</dt>
                      <dd className="chiffres">{l.activite}</dd>
                    </div>
                  </dl>
                  <div className="equipe-actions">{boutonRevoquer(l)}</div>
                </li>
              ))}
            </ul>
          ) : (
            <div className="equipe-table-cadre">
              <table className="equipe-table">
                <EnteteTable colonnes={COLONNES_APPAREILS} />
                <tbody>
                  {lignes.map((l) => (
                    <tr key={l.session.token}>
                      <td>{l.collaborateur}</td>
                      <td>{l.role}</td>
                      <td>{l.appareil}</td>
                      <td className="chiffres">{l.activite}</td>
                      <td>
                        <div className="equipe-actions">{boutonRevoquer(l)}</div>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </div>
      )}
    </section>
  );
}
