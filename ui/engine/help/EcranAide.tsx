// The interactive help: getting started, one topic per module, and the printable guide.
import { useState } from 'react';
import { APPLICATION, CATALOGUE, EDITEUR, type DefinitionModule } from '../catalogue';
import type { Structure } from '../settings';
import { PRIORITE_RETOUR, useShell } from '../../kit/contexte';
import { Icone } from '../../kit/Icone';
import { ApercuDocument } from '../../documents/ApercuDocument';
import type { Orientation } from '../../documents/layout';
import { messageExportGuide, messageImpressionGuide, NOM_FICHIER_GUIDE, optionsGuide } from './guide';
import { sujetModule, type SujetModule } from './sujets';
import './aide.css';

export interface ProprietesAide {
  readonly catalogue: readonly DefinitionModule[];
  readonly structure: Structure;
  readonly onOuvrirModule: (id: string) => void;
  readonly onOuvrirFormation: () => void;
  /** Absent in collaborator mode: no update entry there. */
  readonly onOuvrirMisesAJour?: () => void;
  /** On phones the context bar carries the page's level-1 title. */
  readonly sousContexte?: boolean;
}

const PRISE_EN_MAIN = 'prise_en_main';

function CartesPriseEnMain({ onOuvrirMisesAJour }: { onOuvrirMisesAJour?: () => void }) {
  return (
    <div className="aide-cartes">
      <article className="carte aide-carte">
        <h2 className="carte-titre">1. Travail 100 % hors ligne et données locales</h2>
        <p>
          Toutes vos données sont enregistrées directement sur votre appareil. Aucune connexion Internet n'est
          requise pour saisir, rechercher, filtrer, imprimer ou exporter vos documents PDF et CSV.
        </p>
      </article>
      <article className="carte aide-carte">
        <h2 className="carte-titre">2. Mises à jour ponctuelles et journal des nouveautés</h2>
        <p>
          Les notes de chaque version se lisent à tout moment, même sans Internet, dans « Mises à jour &
          Nouveautés ». Vérifier les mises à jour laisse vos données intactes.
        </p>
        {onOuvrirMisesAJour && (
          <button type="button" className="btn btn-secondaire aide-carte-action" onClick={onOuvrirMisesAJour}>
            <Icone nom="mises_a_jour" />
            Ouvrir Mises à jour & Nouveautés
          </button>
        )}
      </article>
      <article className="carte aide-carte">
        <h2 className="carte-titre">3. Sauvegardes chiffrées et sécurité</h2>
        <p>
          Dans <strong>Paramètres</strong>, exportez régulièrement une sauvegarde chiffrée protégée par votre
          phrase secrète. Verrouillez votre session en un clic avec le bouton cadenas dans la barre supérieure.
        </p>
      </article>
    </div>
  );
}

function CarteModule({ sujet, onOuvrir }: { sujet: SujetModule; onOuvrir: () => void }) {
  return (
    <article className="carte aide-module">
      <h2 className="carte-titre">Module : {sujet.nom}</h2>
      <p>
        Objet géré : <strong>{sujet.objetCentral}</strong> · Document associé : <strong>{sujet.document}</strong>.
      </p>
      <ol className="aide-etapes">
        <li>
          Touchez le bouton carré <strong>« + »</strong> en haut à droite de la liste pour ouvrir le formulaire de
          création.
        </li>
        <li>
          Renseignez les champs obligatoires : <strong>{sujet.champsASaisir.join(', ')}</strong>.
        </li>
        <li>
          Ouvrez n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur WhatsApp, afficher{' '}
          <strong>Aperçu & PDF A4</strong> ou <strong>Imprimer</strong>.
        </li>
        <li>
          Utilisez <strong>Fiche vierge</strong> en tête de liste pour imprimer un relevé papier à remplir sur le
          terrain puis reporter sans doublon, ou <strong>CSV</strong> pour exporter / importer vos tableaux.
        </li>
      </ol>
      <div>
        <button type="button" className="btn btn-primaire" onClick={onOuvrir}>
          <Icone nom={sujet.icone} />
          Ouvrir {sujet.nom}
        </button>
      </div>
    </article>
  );
}

export function EcranAide({
  catalogue,
  structure,
  onOuvrirModule,
  onOuvrirFormation,
  onOuvrirMisesAJour,
  sousContexte = false,
}: ProprietesAide) {
  const Titre = sousContexte ? 'h2' : 'h1';
  const [sujet, setSujet] = useState<string>(PRISE_EN_MAIN);
  // The guide's orientation while the viewer is open (null: closed); the choice is not stored.
  const [orientationGuide, setOrientationGuide] = useState<Orientation | null>(null);
  const sujets = catalogue.map(sujetModule);
  const sujetChoisi = sujets.find((s) => s.id === sujet);

  return (
    <>
      <section className="carte aide-entete">
        <div>
          <Titre className="titre-page">Aide interactive hors ligne — {APPLICATION.nom}</Titre>
          <p className="sous-titre-page">
            Guide pas-à-pas disponible sans Internet · Assistance WhatsApp :{' '}
            <strong className="chiffres">{EDITEUR.telephoneSupport}</strong>
          </p>
        </div>
        <div className="rangee-boutons">
          <button type="button" className="btn btn-primaire" onClick={() => setOrientationGuide('portrait')}>
            <Icone nom="guide" />
            Guide PDF / Imprimer
          </button>
          <button type="button" className="btn btn-secondaire" onClick={onOuvrirFormation}>
            <Icone nom="formation" />
            Ouvrir la Formation
          </button>
        </div>
      </section>

      <div className="aide-sujets" role="group" aria-label="Sujets d'aide">
        <button
          type="button"
          className="aide-sujet"
          aria-pressed={sujet === PRISE_EN_MAIN}
          onClick={() => setSujet(PRISE_EN_MAIN)}
        >
          <Icone nom="aide" />
          Prise en main
        </button>
        {sujets.map((s) => (
          <button
            key={s.id}
            type="button"
            className="aide-sujet"
            aria-pressed={sujet === s.id}
            onClick={() => setSujet(s.id)}
          >
            <Icone nom={s.icone} />
            {s.nomCourt}
          </button>
        ))}
      </div>

      {sujetChoisi ? (
        <CarteModule sujet={sujetChoisi} onOuvrir={() => onOuvrirModule(sujetChoisi.id)} />
      ) : (
        <CartesPriseEnMain onOuvrirMisesAJour={onOuvrirMisesAJour} />
      )}

      {orientationGuide && (
        <ApercuDocument
          orientation={orientationGuide}
          construire={(orientation) => ({
            options: optionsGuide(catalogue, structure, orientation),
            nomFichierPdf: NOM_FICHIER_GUIDE,
            nomEnregistrement: () => NOM_FICHIER_GUIDE,
          })}
          onChangerOrientation={setOrientationGuide}
          messageExport={messageExportGuide}
          messageImpression={messageImpressionGuide}
          prioriteRetour={PRIORITE_RETOUR.apercu}
          onFermer={() => setOrientationGuide(null)}
        />
      )}
    </>
  );
}

/** The help screen as the shell shows it. */
export function EcranAideShell() {
  const shell = useShell();
  return (
    <EcranAide
      catalogue={CATALOGUE}
      structure={shell.structure}
      onOuvrirModule={shell.ouvrirModule}
      onOuvrirFormation={() => shell.ouvrirEcran('formation')}
      onOuvrirMisesAJour={shell.collaborateur ? undefined : () => shell.ouvrirEcran('mises_a_jour')}
      sousContexte={shell.disposition === 'telephone'}
    />
  );
}
