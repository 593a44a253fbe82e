// The updates screen: the running version, a check on demand, the verified new
// version with its download, and the built-in release notes with filters.
import { useState } from 'react';
import {
  derniereVerificationMs,
  empreinteNormalisee,
  installerMiseAJour,
  verifierMiseAJour,
  type Manifeste,
} from '../../native/updates';
import { lireEtatSession } from '../../security/session';
import { APPLICATION } from '../catalogue';
import { aujourdhui } from '../dates';
import {
  GARANTIE,
  NOTES_VERSIONS,
  installerReglagesMaj,
  type CategorieChangement,
} from './reglages';
import { useShell } from '../../kit/contexte';
import './mises-a-jour.css';

const FILTRES = ['Tout', 'Nouveautés', 'Améliorations', 'Corrections'] as const;
type Filtre = (typeof FILTRES)[number];
const BADGE: Record<CategorieChangement, string> = {
  Nouveautés: 'badge-vert',
  Améliorations: 'badge-gris',
  Corrections: 'badge-orange',
};

interface Avancement {
  pourcent: number;
  recuMo: number;
  totalMo: number | null;
  etape: string;
}

export function EcranMisesAJour() {
  installerReglagesMaj();
  const shell = useShell();
  const [occupe, setOccupe] = useState<'verification' | 'installation' | null>(null);
  const [statut, setStatut] = useState('');
  const [erreur, setErreur] = useState('');
  const [manifeste, setManifeste] = useState<Manifeste | null>(null);
  const [avancement, setAvancement] = useState<Avancement | null>(null);
  const [filtre, setFiltre] = useState<Filtre>('Tout');
  const derniere = derniereVerificationMs();

  const verifier = async () => {
    setErreur('');
    setOccupe('verification');
    setStatut('Vérification ponctuelle auprès de OKAPIX en cours…');
    try {
      const r = await verifierMiseAJour();
      shell.effacerRappelMiseAJour();
      if (!r.ok) {
        setStatut('');
        setErreur(r.message);
      } else {
        setManifeste(r.miseAJourDisponible && r.manifeste ? r.manifeste : null);
        setStatut(r.message);
      }
    } finally {
      setOccupe(null);
    }
  };

  const installer = async () => {
    if (!manifeste) return;
    setErreur('');
    setOccupe('installation');
    setAvancement({ pourcent: 0, recuMo: 0, totalMo: null, etape: '' });
    try {
      const r = await installerMiseAJour({
        manifeste,
        utilisateur: lireEtatSession().compte?.identifiant ?? '',
        progression: (pourcent, recuMo, totalMo, etape) =>
          setAvancement({ pourcent, recuMo, totalMo, etape }),
      });
      if (r.ok) {
        // Installed: the program file is already the new version, so it is not
        // offered again until the application restarts.
        setManifeste(null);
        setStatut(r.message);
      } else setErreur(r.message);
    } finally {
      setOccupe(null);
    }
  };

  const version = typeof manifeste?.latest_version === 'string' ? manifeste.latest_version : '';
  const taille = typeof manifeste?.size_bytes === 'number' ? manifeste.size_bytes : null;

  return (
    <div className="ecran-maj">
      <header className="maj-entete">
        <h1 className="titre-page masque-sur-telephone">Mises à jour &amp; Nouveautés</h1>
        <p>
          Version installée : <strong>{APPLICATION.version}</strong>
          {derniere !== null
            ? ` · Dernière vérification : ${aujourdhui(new Date(derniere))}`
            : ' · 100 % hors ligne par défaut'}
        </p>
        <button
          type="button"
          className="btn btn-primaire"
          disabled={occupe !== null}
          onClick={() => void verifier()}
        >
          {occupe === 'verification' ? 'Vérification…' : 'Vérifier les mises à jour'}
        </button>
      </header>

      <p className="carte maj-garantie">
        {GARANTIE} Aucune connexion Internet automatique n'est jamais lancée sans votre accord.
      </p>

      <p role="status" className="maj-statut">
        {statut}
      </p>
      {erreur && (
        <div role="alert" className="carte-info erreur">
          <p>{erreur}</p>
          <button
            type="button"
            className="btn btn-secondaire"
            disabled={occupe !== null}
            onClick={() => void (manifeste ? installer() : verifier())}
          >
            Réessayer
          </button>
        </div>
      )}

      {manifeste && (
        <section className="carte maj-nouvelle" aria-labelledby="maj-nouvelle-titre">
          <h2 id="maj-nouvelle-titre">Nouvelle version {version} prête à installer</h2>
          <p>
            Empreinte vérifiée :{' '}
            <code className="chiffres">{empreinteNormalisee(manifeste).slice(0, 16)}…</code>
            {taille !== null && ` · Taille : ${(taille / (1024 * 1024)).toFixed(1)} Mo`}
          </p>
          <button
            type="button"
            className="btn btn-primaire"
            disabled={occupe !== null}
            onClick={() => void installer()}
          >
            {occupe === 'installation'
              ? 'Téléchargement sécurisé…'
              : `Télécharger et installer v${version}`}
          </button>
          {occupe === 'installation' && avancement && (
            <div className="maj-progression">
              <p>
                {avancement.etape} {avancement.pourcent} %
                {avancement.recuMo > 0 &&
                  ` (${avancement.recuMo} Mo${avancement.totalMo !== null ? ` / ${avancement.totalMo} Mo` : ''})`}
              </p>
              <div className="maj-barre" aria-hidden="true">
                <div style={{ width: `${Math.max(2, avancement.pourcent)}%` }} />
              </div>
            </div>
          )}
        </section>
      )}

      <section className="maj-journal" aria-labelledby="maj-journal-titre">
        <h2 id="maj-journal-titre">Journal des nouveautés (consultable sans Internet)</h2>
        <div
          role="tablist"
          aria-label="Filtrer le journal des modifications"
          className="maj-filtres"
        >
          {FILTRES.map((f) => (
            <button
              key={f}
              type="button"
              role="tab"
              aria-selected={filtre === f}
              className={`btn ${filtre === f ? 'btn-primaire' : 'btn-secondaire'}`}
              onClick={() => setFiltre(f)}
            >
              {f}
            </button>
          ))}
        </div>
        {NOTES_VERSIONS.map((note, i) => {
          const changements = note.changements.filter(
            (c) => filtre === 'Tout' || c.categorie === filtre,
          );
          const v = i === 0 ? APPLICATION.version : note.version;
          return (
            <details key={note.version} className="carte maj-version" open={i === 0}>
              <summary>
                Version {v} — {note.date}
                {i === 0 && ' (Version actuelle)'}{' '}
                <span className="badge badge-gris">
                  {changements.length} {changements.length > 1 ? 'points' : 'point'}
                </span>
              </summary>
              <p>{note.resume}</p>
              <ul>
                {changements.map((c) => (
                  <li key={c.texte}>
                    <span className={`badge ${BADGE[c.categorie]}`}>{c.categorie}</span> {c.texte}
                  </li>
                ))}
              </ul>
            </details>
          );
        })}
      </section>
    </div>
  );
}
