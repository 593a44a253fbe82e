import { useLayoutEffect, useRef } from 'react';
import { APPLICATION } from '../catalogue';
import { useShell } from '../../kit/contexte';
import { ajusterTitre } from '../../kit/disposition';
import { Icone } from '../../kit/Icone';
import { peutOuvrirEcran } from './navigation';

/** Phones: fits the application name on one line. */
function useTitreAjuste(actif: boolean) {
  const ref = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const ajuster = () => {
      if (!actif) {
        el.style.fontSize = '';
        el.style.letterSpacing = '';
        return;
      }
      const boite = el.parentElement;
      const r = ajusterTitre((taille, espacement) => {
        el.style.fontSize = `${taille}px`;
        el.style.letterSpacing = `${espacement}em`;
        const disponible = boite ? boite.clientWidth - (el.offsetLeft - boite.offsetLeft) : el.clientWidth;
        return el.scrollWidth > disponible + 0.5;
      });
      el.style.fontSize = `${r.taillePx}px`;
      el.style.letterSpacing = `${r.espacementEm}em`;
    };
    ajuster();
    window.addEventListener('resize', ajuster);
    void document.fonts?.ready.then(ajuster);
    return () => window.removeEventListener('resize', ajuster);
  }, [actif]);
  return ref;
}

export function Entete({
  barreMasquee,
  basculerBarre,
  ouvrirModules,
  modulesOuvert,
}: {
  barreMasquee: boolean;
  basculerBarre: () => void;
  ouvrirModules: () => void;
  modulesOuvert: boolean;
}) {
  const shell = useShell();
  const { disposition } = shell;
  const telephone = disposition === 'telephone';
  const titre = useTitreAjuste(telephone);
  const verrou = shell.collaborateur
    ? { nom: 'Déconnecter la session Wi-Fi', titre: `Déconnexion (${shell.compte.identifiant})` }
    : { nom: 'Verrouiller la session', titre: `Verrouiller (${shell.compte.identifiant})` };
  return (
    <header className="entete">
      <div className="entete-gauche">
        {disposition === 'tablette' && shell.ecran !== 'accueil' && (
          <button type="button" className="btn btn-icone" aria-label="Retour" title="Retour" onClick={shell.retour}>
            <Icone nom="retour" />
          </button>
        )}
        {disposition === 'bureau' ? (
          <button type="button" className="btn btn-discret entete-bouton-menu" onClick={basculerBarre}>
            <Icone nom={barreMasquee ? 'afficher_menu' : 'masquer_menu'} />
            {barreMasquee ? 'Afficher menu' : 'Masquer menu'}
          </button>
        ) : (
          <button
            type="button"
            className="btn btn-discret entete-bouton-menu"
            aria-label="Menu principal"
            aria-expanded={modulesOuvert}
            onClick={ouvrirModules}
          >
            <Icone nom="menu" />
            Modules
          </button>
        )}
        <div className="entete-marque">
          <img className="entete-icone-app" src="medias/logos/folkora.svg" alt="" />
          {disposition === 'bureau' && (
            <img
              className="entete-logo-editeur"
              src={shell.theme === 'sombre' ? 'medias/logos/okapix-sombre.svg' : 'medias/logos/okapix.svg'}
              alt="OKAPIX"
            />
          )}
          <span ref={titre} className="entete-nom">
            {APPLICATION.nom}
          </span>
        </div>
      </div>
      <div className="entete-droite">
        {!telephone && (
          <button
            type="button"
            className="btn btn-icone"
            aria-label="Changer de thème"
            title={shell.theme === 'sombre' ? 'Mode clair' : 'Mode sombre'}
            onClick={shell.basculerTheme}
          >
            <Icone nom={shell.theme === 'sombre' ? 'soleil' : 'lune'} />
          </button>
        )}
        {!telephone && peutOuvrirEcran('parametres', shell.droits, shell.collaborateur) && (
          <button
            type="button"
            className="btn btn-icone"
            aria-label="Paramètres"
            title="Paramètres"
            aria-current={shell.ecran === 'parametres' ? 'page' : undefined}
            onClick={() => shell.ouvrirEcran('parametres')}
          >
            <Icone nom="parametres" />
          </button>
        )}
        <button
          type="button"
          className="btn btn-icone entete-verrou"
          aria-label={verrou.nom}
          title={verrou.titre}
          onClick={shell.verrouiller}
        >
          <Icone nom="cadenas" />
        </button>
      </div>
    </header>
  );
}
