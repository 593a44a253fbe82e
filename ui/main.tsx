import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Application } from './engine/shell/Application';
import { lireFaitsMode, modeSansReseau } from './engine/shell/mode';
import { PageCollaborateur } from './engine/shell/PageCollaborateur';
import { APPLICATION } from './engine/catalogue';
import { definirNomProduit } from './native/files';
import './styles/index.css';

// The mode is decided before anything touches the local database: a collaborator's
// browser works on the main device's data, never on its own.
const mode = modeSansReseau(lireFaitsMode());
definirNomProduit(APPLICATION.nom);

const racine = document.getElementById('root');
if (racine) {
  createRoot(racine).render(
    <StrictMode>{mode === 'principal' ? <Application /> : <PageCollaborateur />}</StrictMode>,
  );
}
