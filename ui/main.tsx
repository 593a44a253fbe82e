import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Application } from './engine/shell/Application';
import { ApplicationCollaborateur } from './engine/shell/ApplicationCollaborateur';
import { lireFaitsMode, modeSansReseau } from './engine/shell/mode';
import { APPLICATION } from './engine/catalogue';
import { definirNomProduit } from './native/files';
import { signalerPremierEcranSiMesure } from './native/demarrage';
import './styles/index.css';

// The mode is decided before anything touches the local database: a collaborator's
// browser works on the main device's data, never on its own. Only a page that may be a
// collaborator's (served by the Wi-Fi server, or reached through a join link) asks the server.
const faits = lireFaitsMode();
const mode = modeSansReseau(faits);
definirNomProduit(APPLICATION.nom);

const racine = document.getElementById('root');
if (racine) {
  createRoot(racine).render(
    <StrictMode>{mode === 'principal' ? <Application /> : <ApplicationCollaborateur faits={faits} />}</StrictMode>,
  );
}
signalerPremierEcranSiMesure();
