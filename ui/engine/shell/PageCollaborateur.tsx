import { APPLICATION } from '../catalogue';

/** Collaborator side: its join and sign-in page arrives with the Wi-Fi client. */
export function PageCollaborateur() {
  return (
    <div className="page-accueil-securite">
      <div className="carte-securite connexion">
        <div className="securite-entete">
          <img className="securite-logo" src="medias/logos/folkora.svg" alt="" />
          <h1 className="securite-nom">Connexion collaborateur</h1>
          <p className="securite-sous-titre">{APPLICATION.nom}</p>
        </div>
      </div>
    </div>
  );
}
