import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

// Until the application shell lands, the page only proves that the bundle loads.
function Accueil() {
  return <p>Chargement de OKAPIX Folkora Pro...</p>;
}

const racine = document.getElementById('root');
if (racine) {
  createRoot(racine).render(
    <StrictMode>
      <Accueil />
    </StrictMode>,
  );
}
