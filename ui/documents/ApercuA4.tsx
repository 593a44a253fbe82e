// The A4 document viewer: a modal dialog that draws the document as on-screen A4 pages
// and offers its actions (print, save as PDF, share, open externally).
import { useCallback, useContext, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { aujourdhui } from '../engine/dates';
import { ContexteShellReact, PRIORITE_RETOUR } from '../kit/contexte';
import { Icone } from '../kit/Icone';
import {
  cadreZoom,
  libelleZoom,
  nomPartage,
  PAGE_ECRAN,
  pagesEcran,
  PARTAGE_IMPOSSIBLE,
  PREPARATION_PARTAGE,
  texteEnregistrement,
  texteImpression,
  zoomAjuste,
  zoomPas,
  ZOOM_MAX,
  ZOOM_MIN,
  type ModeAjustement,
} from './apercu';
import { FeuilleA4, type ModeOfficiel } from './FeuilleA4';
import { libelleCourtOrientation, type Orientation } from './layout';
import type { OptionsDocument } from './options';
import { variablesPalette } from './palette';
import { partagerFichier } from './share';
import './apercu.css';

export type { ModeOfficiel } from './FeuilleA4';

type Action = () => void | Promise<unknown>;

export interface ProprietesApercu extends Omit<OptionsDocument, 'signable'> {
  /** Draws the signature block on the last page; default true. */
  signable?: boolean;
  modeOfficielOkapix?: ModeOfficiel;
  /** PDF bytes for sharing. */
  genererPdfBase64?: () => Promise<{ ok: boolean; base64?: string }>;
  nomFichierPdf?: string;
  onChangerOrientation: (o: Orientation) => void;
  onImprimer: Action;
  onTelechargerPdf: Action;
  onOuvrirExterne?: Action;
  /** Replaces the PDF sharing (record summary). */
  onPartager?: Action;
  onFermer: () => void;
  /** The caller's outcome message. */
  statutOperation?: string;
  /** Order among the layers that take the shell's back action. */
  prioriteRetour?: number;
}

const ORIENTATIONS: readonly Orientation[] = ['portrait', 'landscape'];

/** Runs a caller's action now; its failures are the caller's to report (statutOperation). */
function lancerSansEchec(action: Action | undefined): void {
  try {
    void Promise.resolve(action?.()).catch(() => undefined);
  } catch {
    // reported by the caller
  }
}
// The stage and the sheet take the document colours from the one palette.
const COULEURS_DOCUMENT = variablesPalette();

export function ApercuA4(p: ProprietesApercu) {
  const orientation: Orientation = p.orientation === 'landscape' ? 'landscape' : 'portrait';
  const signable = p.signable ?? true;
  const date = p.dateDocument || aujourdhui();
  const pages = pagesEcran({ ...p, modeOfficiel: !!p.modeOfficielOkapix }, orientation);
  const dimensions = PAGE_ECRAN[orientation];

  const [mode, setMode] = useState<ModeAjustement>('width');
  const [zoomManuel, setZoomManuel] = useState(1);
  const [pleinEcran, setPleinEcran] = useState(false);
  const [page, setPage] = useState(0);
  const [statut, setStatut] = useState('');
  const [menuOuvert, setMenuOuvert] = useState(false);
  const [scene, setScene] = useState({ largeur: 0, hauteur: 0 });
  const [hauteurContenu, setHauteurContenu] = useState(0);

  // A new orientation or title starts again on page 1, fitted to the width.
  const cle = `${orientation}|${p.titre}`;
  const [clePrecedente, setClePrecedente] = useState(cle);
  if (cle !== clePrecedente) {
    setClePrecedente(cle);
    setPage(0);
    setMode('width');
  }
  const pageCourante = Math.min(page, pages.length - 1);

  const refScene = useRef<HTMLDivElement>(null);
  const refFeuille = useRef<HTMLDivElement>(null);
  const refDialogue = useRef<HTMLDivElement>(null);
  const refMenu = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const el = refScene.current;
    const feuille = refFeuille.current;
    if (!el) return;
    const mesurer = () => {
      setScene({ largeur: el.clientWidth, hauteur: el.clientHeight });
      if (feuille) setHauteurContenu(feuille.offsetHeight);
    };
    mesurer();
    const observateur = typeof ResizeObserver === 'function' ? new ResizeObserver(mesurer) : null;
    observateur?.observe(el);
    if (feuille) observateur?.observe(feuille);
    window.addEventListener('resize', mesurer);
    return () => {
      observateur?.disconnect();
      window.removeEventListener('resize', mesurer);
    };
  }, [orientation, pageCourante]);

  const taillePage = {
    largeur: dimensions.largeur,
    hauteur: Math.max(dimensions.hauteur, hauteurContenu),
  };
  const zoom = zoomAjuste(mode, scene, taillePage) ?? zoomManuel;
  const cadre = cadreZoom(taillePage, zoom);

  const zoomer = (sens: 1 | -1) => {
    setZoomManuel(zoomPas(zoom, sens));
    setMode('manual');
  };

  // Escape and the shell's back action: the menu first, then the viewer.
  const { onFermer } = p;
  const retour = useCallback((): boolean => {
    if (menuOuvert) setMenuOuvert(false);
    else onFermer();
    return true;
  }, [menuOuvert, onFermer]);
  const refRetour = useRef(retour);
  useEffect(() => {
    refRetour.current = retour;
  }, [retour]);

  const shell = useContext(ContexteShellReact);
  const enregistrerRetour = shell?.enregistrerRetour;
  const priorite = p.prioriteRetour ?? PRIORITE_RETOUR.visionneuse;
  useEffect(
    () => enregistrerRetour?.(priorite, () => refRetour.current()),
    [enregistrerRetour, priorite],
  );

  // Focus stays in the dialog while it is open and returns where it was when it closes.
  useEffect(() => {
    const avant = document.activeElement as HTMLElement | null;
    refDialogue.current?.focus();
    return () => avant?.focus?.();
  }, []);

  const surTouche = (e: React.KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      refRetour.current();
      return;
    }
    if (e.key !== 'Tab' || !refDialogue.current) return;
    const focusables = [
      ...refDialogue.current.querySelectorAll<HTMLElement>('button:not(:disabled), [tabindex="0"]'),
    ];
    if (focusables.length === 0) return;
    const premier = focusables[0];
    const dernier = focusables[focusables.length - 1];
    if (
      e.shiftKey &&
      (document.activeElement === premier || document.activeElement === refDialogue.current)
    ) {
      e.preventDefault();
      dernier.focus();
    } else if (!e.shiftKey && document.activeElement === dernier) {
      e.preventDefault();
      premier.focus();
    }
  };

  useEffect(() => {
    if (menuOuvert) refMenu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, [menuOuvert]);

  const executer = async (texte: string, action: Action) => {
    setMenuOuvert(false);
    setStatut(texte);
    try {
      await action();
    } catch {
      // the caller reports its own failures through statutOperation; the viewer stays open
    } finally {
      setStatut('');
    }
  };

  const partager = async () => {
    setMenuOuvert(false);
    try {
      if (p.onPartager) {
        await p.onPartager();
        return;
      }
      setStatut(PREPARATION_PARTAGE);
      const r = await p.genererPdfBase64?.();
      if (r?.ok && r.base64) {
        const resultat = await partagerFichier(
          nomPartage(p.nomFichierPdf, orientation),
          'application/pdf',
          r.base64,
          p.titre,
        );
        setStatut(resultat.message);
      } else {
        setStatut('');
        await p.onTelechargerPdf();
      }
    } catch {
      setStatut(PARTAGE_IMPOSSIBLE);
    }
  };

  const ligneStatut = statut || p.statutOperation || '';
  const partageDisponible = !!(p.onPartager || p.genererPdfBase64);

  return (
    <div className="apercu-voile" style={COULEURS_DOCUMENT}>
      <div
        ref={refDialogue}
        className={`apercu-dialogue${pleinEcran ? ' plein-ecran' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={`Visualiseur PDF A4 : ${p.titre}`}
        tabIndex={-1}
        onKeyDown={surTouche}
      >
        <div className="apercu-haut">
          <button
            type="button"
            className="btn btn-discret"
            aria-label="Retour à l'écran précédent"
            onClick={() => refRetour.current()}
          >
            <Icone nom="retour" />
            Retour
          </button>
          <h2 className="apercu-titre" title={p.titre}>
            {p.titre}
          </h2>
          <button
            type="button"
            className="btn btn-discret"
            aria-label="Fermer le visualiseur documentaire"
            onClick={() => refRetour.current()}
          >
            <Icone nom="fermer" />
            Fermer
          </button>
        </div>

        <div className="apercu-controles">
          <div className="segment" role="radiogroup" aria-label="Orientation A4">
            {ORIENTATIONS.map((o) => (
              <button
                key={o}
                type="button"
                role="radio"
                aria-checked={orientation === o}
                onClick={() => p.onChangerOrientation(o)}
              >
                {libelleCourtOrientation(o)}
              </button>
            ))}
          </div>
          <div className="groupe-zoom">
            <button
              type="button"
              className="btn btn-secondaire"
              aria-label="Zoom arrière"
              disabled={zoom <= ZOOM_MIN}
              onClick={() => zoomer(-1)}
            >
              −
            </button>
            <span className="valeur-zoom" aria-live="polite">
              {libelleZoom(zoom)}
            </span>
            <button
              type="button"
              className="btn btn-secondaire"
              aria-label="Zoom avant"
              disabled={zoom >= ZOOM_MAX}
              onClick={() => zoomer(1)}
            >
              +
            </button>
            <button
              type="button"
              className="btn btn-secondaire"
              title="Ajuster à la largeur"
              aria-pressed={mode === 'width'}
              onClick={() => setMode('width')}
            >
              Largeur
            </button>
            <button
              type="button"
              className="btn btn-secondaire"
              title="Ajuster à la page entière"
              aria-pressed={mode === 'page'}
              onClick={() => setMode('page')}
            >
              Page
            </button>
            <button
              type="button"
              className="btn btn-secondaire plein-ecran-bouton"
              onClick={() => setPleinEcran((v) => !v)}
            >
              {pleinEcran ? 'Réduire' : 'Plein écran'}
            </button>
          </div>
          <div className="groupe-pages">
            <button
              type="button"
              className="btn btn-secondaire"
              disabled={pageCourante === 0}
              onClick={() => setPage(pageCourante - 1)}
            >
              Préc.
            </button>
            <span className="numero-page">
              Page {pageCourante + 1} sur {pages.length}
            </span>
            <button
              type="button"
              className="btn btn-secondaire"
              disabled={pageCourante >= pages.length - 1}
              onClick={() => setPage(pageCourante + 1)}
            >
              Suiv.
            </button>
          </div>
        </div>

        {/* focusable so that a zoomed page scrolls with the keyboard's arrows */}
        <div className="apercu-scene" ref={refScene} tabIndex={0} role="region" aria-label="Page A4">
          <div className="apercu-cadre" style={{ width: cadre.largeur, height: cadre.hauteur }}>
            <div className="apercu-echelle" style={{ transform: `scale(${zoom})` }}>
              <FeuilleA4
                ref={refFeuille}
                options={p}
                orientation={orientation}
                date={date}
                signable={signable}
                modeOfficiel={p.modeOfficielOkapix}
                page={pages[pageCourante]}
                numero={pageCourante + 1}
                total={pages.length}
              />
            </div>
          </div>
        </div>

        <div className="apercu-bas">
          <div
            className={`apercu-statut${ligneStatut ? '' : ' vide'}`}
            role="status"
            aria-live="polite"
          >
            {ligneStatut}
          </div>
          <div className="apercu-actions">
            <button
              type="button"
              className="btn btn-secondaire"
              onClick={() => void executer(texteImpression(orientation), p.onImprimer)}
            >
              <Icone nom="imprimer" />
              Imprimer
            </button>
            <button
              type="button"
              className="btn btn-primaire"
              onClick={() => void executer(texteEnregistrement(orientation), p.onTelechargerPdf)}
            >
              <Icone nom="enregistrer" />
              Enregistrer PDF
            </button>
            {partageDisponible && (
              <button type="button" className="btn btn-secondaire" onClick={() => void partager()}>
                <Icone nom="exporter" />
                Partager
              </button>
            )}
            {p.onOuvrirExterne && (
              <div className="apercu-menu-conteneur">
                <button
                  type="button"
                  className="btn btn-secondaire"
                  aria-label="Autres options PDF"
                  aria-haspopup="menu"
                  aria-expanded={menuOuvert}
                  onClick={() => setMenuOuvert((v) => !v)}
                >
                  ⋯
                </button>
                {menuOuvert && (
                  <div className="apercu-menu" role="menu" ref={refMenu}>
                    <button
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        setMenuOuvert(false);
                        lancerSansEchec(p.onOuvrirExterne);
                      }}
                    >
                      Ouvrir dans lecteur externe
                    </button>
                  </div>
                )}
              </div>
            )}
          </div>
        </div>
      </div>
    </div>
  );
}
