// The about screen: the application's identity and its publisher.
import { APPLICATION, EDITEUR } from '../catalogue';
import { useShell } from '../../kit/contexte';
import { Icone } from '../../kit/Icone';
import './aide.css';

export interface ProprietesAPropos {
  /** Absent in collaborator mode: no update entry there. */
  readonly onOuvrirMisesAJour?: () => void;
  /** On phones the context bar carries the page's level-1 title. */
  readonly sousContexte?: boolean;
}

/** The publisher's card: light whatever the theme, as a printed letterhead. */
export function CarteEditeur() {
  return (
    <section className="carte-editeur" aria-labelledby="carte-editeur-titre">
      <h2 id="carte-editeur-titre" className="carte-editeur-titre">
        Éditeur officiel
      </h2>
      <p className="carte-editeur-slogan">{EDITEUR.slogan}</p>
      <div className="carte-editeur-signature">
        <p className="carte-editeur-pour">POUR {EDITEUR.mot}</p>
        <p className="carte-editeur-fonction">{EDITEUR.titreSignataire}</p>
        <div className="carte-editeur-visuels">
          <img className="signature" src={EDITEUR.signature} alt="Signature officielle du Manager OKAPIX" />
          <img className="cachet" src={EDITEUR.cachet} alt="Cachet circulaire officiel OKAPIX" />
        </div>
        <hr className="carte-editeur-trait" />
        <p className="carte-editeur-nom">{EDITEUR.nomSignataire}</p>
      </div>
    </section>
  );
}

export function EcranAPropos({ onOuvrirMisesAJour, sousContexte = false }: ProprietesAPropos) {
  const Titre = sousContexte ? 'h2' : 'h1';
  return (
    <>
      <section className="carte apropos-entete">
        <div className="apropos-visuels">
          <img className="apropos-icone-app" src="medias/logos/folkora.svg" alt="" />
          <img className="apropos-logo" src={EDITEUR.logo} alt="Logo officiel OKAPIX" />
        </div>
        <div className="apropos-titres">
          <Titre className="titre-page">À propos — {APPLICATION.nom}</Titre>
          <p className="sous-titre-page">Version publique {APPLICATION.version}</p>
        </div>
        {onOuvrirMisesAJour && (
          <button type="button" className="btn btn-secondaire" onClick={onOuvrirMisesAJour}>
            <Icone nom="mises_a_jour" />
            Mises à jour & Nouveautés
          </button>
        )}
      </section>

      <section className="carte apropos-texte">
        <p>{APPLICATION.finalite}</p>
        <p className="apropos-infos">
          <span>
            <strong>Version publique :</strong> {APPLICATION.version}
          </span>
          <span>
            <strong>Assistance officielle OKAPIX (WhatsApp) :</strong>{' '}
            <span className="chiffres">{EDITEUR.telephoneSupport}</span>
          </span>
          <span>
            <strong>Portail officiel :</strong> {EDITEUR.siteWeb}
          </span>
        </p>
      </section>

      <CarteEditeur />
    </>
  );
}

/** The about screen as the shell shows it. */
export function EcranAProposShell() {
  const shell = useShell();
  return (
    <EcranAPropos
      onOuvrirMisesAJour={shell.collaborateur ? undefined : () => shell.ouvrirEcran('mises_a_jour')}
      sousContexte={shell.disposition === 'telephone'}
    />
  );
}
