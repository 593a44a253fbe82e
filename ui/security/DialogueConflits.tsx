// The conflict dialog, shown while conflicts are pending, and the `equipe` screen's sync
// package buttons that feed it.
import { useContext, useEffect, useRef, useState, useSyncExternalStore, type ChangeEvent } from 'react';
import { ContexteShellReact, PRIORITE_RETOUR } from '../kit/contexte';
import { Icone } from '../kit/Icone';
import { usePiegeFocus } from '../kit/usePiegeFocus';
import {
  abonnerConflits,
  badgeConflit,
  lignesComparaison,
  lireConflits,
  nomModuleConflit,
  reporterConflits,
  titreConflits,
  versionDe,
  type ChoixConflit,
  type Conflit,
} from './conflits';
import { identifiantJournal } from './session';
import { MESSAGE_PAQUET_INVALIDE, exporterPaquetSync, importerPaquetSync, resoudreConflit } from './sync';
import { useRetourShell } from './DialogueSauvegarde';
import './sauvegarde.css';

export interface ResultatSync {
  readonly ok: boolean;
  readonly message: string;
}

export interface ProprietesDialogueConflits {
  /** The pending conflicts, oldest first; the first one is shown. */
  readonly conflits: readonly Conflit[];
  onResoudre(conflit: Conflit, choix: ChoixConflit): Promise<void>;
  onReporter(): void;
  /** Lets the back action stop at the dialog instead of leaving the screen behind it. */
  enregistrerRetour?(gestionnaire: () => boolean): () => void;
}

export function DialogueConflits(p: ProprietesDialogueConflits) {
  const ref = useRef<HTMLDivElement>(null);
  const [enCours, setEnCours] = useState(false);
  usePiegeFocus(ref);

  const { enregistrerRetour } = p;
  useEffect(() => enregistrerRetour?.(() => true), [enregistrerRetour]);

  const conflit = p.conflits[0];
  if (!conflit) return null;
  const lignes = lignesComparaison(conflit);

  const choisir = async (choix: ChoixConflit) => {
    setEnCours(true);
    try {
      await p.onResoudre(conflit, choix);
    } finally {
      setEnCours(false);
    }
  };

  return (
    <div className="voile">
      <div
        ref={ref}
        className="dialogue dialogue-conflits"
        role="dialog"
        aria-modal="true"
        aria-label="Résolution de conflit de synchronisation"
        aria-busy={enCours}
      >
        <div className="conflits-entete">
          <h2>{titreConflits(p.conflits.length)}</h2>
          <button type="button" className="btn btn-secondaire" disabled={enCours} onClick={p.onReporter}>
            <Icone nom="fermer" />
            Reporter
          </button>
        </div>
        <p className="conflits-fiche">
          <span>
            Module : {nomModuleConflit(conflit)} · Fiche {conflit.id.slice(0, 12)}
          </span>
          <span className={conflit.source === 'wifi' ? 'badge badge-rouge' : 'badge badge-orange'}>
            {badgeConflit(conflit.source)}
          </span>
        </p>
        <p className="conflits-texte">
          Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la
          version à conserver : aucune donnée n'est écrasée silencieusement.
        </p>
        <div className="conflits-cadre" tabIndex={0} role="region" aria-label="Comparaison des deux versions">
          <table className="conflits-table">
            <thead>
              <tr>
                <th scope="col">Champ</th>
                <th scope="col">Ma version locale (v{versionDe(conflit.local)})</th>
                <th scope="col">Version distante / Maître (v{versionDe(conflit.distant)})</th>
              </tr>
            </thead>
            <tbody>
              {lignes.map((l) => (
                <tr key={l.cle} className={l.differe ? 'differe' : undefined}>
                  <th scope="row">{l.libelle}</th>
                  <td>{l.local}</td>
                  <td>{l.distant}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <div className="dialogue-actions">
          <button type="button" className="btn btn-secondaire" disabled={enCours} onClick={() => choisir('distant')}>
            <Icone nom="importer" />
            Prendre la version distante
          </button>
          <button
            type="button"
            className="btn btn-primaire"
            disabled={enCours}
            onClick={() => choisir('local')}
            data-focus-initial
          >
            {enCours ? <span className="roue" aria-hidden="true" /> : <Icone nom="check" />}
            Garder ma version locale
          </button>
        </div>
      </div>
    </div>
  );
}

/**
 * The dialog bound to the pending list, mounted once by the frame so that it shows over any
 * screen whenever a conflict waits; settled on this device (or through the collaborator's
 * session for a collaborator's Wi-Fi conflicts); each result goes to the frame's message card.
 */
export function ConflitsEnAttente({ onResultat }: { onResultat(resultat: ResultatSync): void }) {
  const conflits = useSyncExternalStore(abonnerConflits, lireConflits);
  const shell = useContext(ContexteShellReact);
  const enregistrerRetour = useRetourShell(PRIORITE_RETOUR.conflits);
  if (conflits.length === 0) return null;
  return (
    <DialogueConflits
      conflits={conflits}
      onResoudre={async (conflit, choix) =>
        onResultat(await resoudreConflit(conflit, choix, identifiantJournal(), () => shell?.signalerChangementDonnees()))
      }
      onReporter={reporterConflits}
      enregistrerRetour={enregistrerRetour}
    />
  );
}

/**
 * The `equipe` screen's "Exporter paquet sync (.json)" and "Importer paquet sync (.json)"
 * buttons with their file chooser. Results go to the screen's message card.
 */
export function CommandesPaquetSync({
  onResultat,
  desactive = false,
}: {
  onResultat(resultat: ResultatSync): void;
  desactive?: boolean;
}) {
  const shell = useContext(ContexteShellReact);
  const fichier = useRef<HTMLInputElement>(null);
  const [occupe, setOccupe] = useState(false);

  const executer = async (operation: () => Promise<ResultatSync>) => {
    setOccupe(true);
    try {
      onResultat(await operation());
    } finally {
      setOccupe(false);
    }
  };

  const choisir = async (e: ChangeEvent<HTMLInputElement>) => {
    const choisi = e.target.files?.[0];
    // Reset, so that the same file can be chosen again.
    e.target.value = '';
    if (!choisi) return;
    await executer(async () => {
      let texte: string;
      try {
        texte = await choisi.text();
      } catch {
        return { ok: false, message: MESSAGE_PAQUET_INVALIDE };
      }
      return importerPaquetSync(texte, identifiantJournal(), () => shell?.signalerChangementDonnees());
    });
  };

  return (
    <>
      <button
        type="button"
        className="btn btn-secondaire"
        disabled={desactive || occupe}
        onClick={() => executer(() => exporterPaquetSync())}
      >
        <Icone nom="exporter" />
        Exporter paquet sync (.json)
      </button>
      <input
        ref={fichier}
        className="fichier-cache"
        type="file"
        accept="application/json"
        tabIndex={-1}
        aria-hidden="true"
        onChange={choisir}
      />
      <button
        type="button"
        className="btn btn-secondaire"
        disabled={desactive || occupe}
        onClick={() => fichier.current?.click()}
      >
        <Icone nom="importer" />
        Importer paquet sync (.json)
      </button>
    </>
  );
}
