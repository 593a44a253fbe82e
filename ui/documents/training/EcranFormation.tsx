// The training screen: progress, one card per module (practice, evaluation, subject, answer
// key, certificate), the evaluation form, and the diploma once every module is passed.
import { useEffect, useRef, useState } from 'react';
import { APPLICATION, CATALOGUE, moduleParId, type DefinitionModule } from '../../engine/catalogue';
import { texteErreur } from '../../engine/erreurs';
import { CarteMessage } from '../../kit/CarteMessage';
import { PRIORITE_RETOUR, useShell } from '../../kit/contexte';
import { Icone } from '../../kit/Icone';
import { useChargement } from '../../kit/useChargement';
import { documentHtmlImpression } from '../html';
import type { Orientation } from '../layout';
import { pdfDocument, produirePdf } from '../pdf';
import { ApercuFormation, type DocumentFormation } from './ApercuFormation';
import {
  corpsTitreEcran,
  documentEvaluation,
  donneesCertificat,
  donneesDiplome,
  messageExportEvaluation,
  messageExportTitre,
  messageImpressionEvaluation,
  messageImpressionTitre,
  nomFichierEvaluation,
  nomFichierTitre,
  optionsApercuTitre,
  type DonneesTitre,
  type NatureEvaluation,
} from './documentsFormation';
import { genererQuestionsModule, SEUIL_REUSSITE } from './questions';
import {
  apprenantDuCompte,
  compterFichesFormation,
  corrigerEvaluation,
  diplomeAcquis,
  estReussi,
  lireResultats,
  type ResultatModule,
} from './resultats';
import { documentTitreOfficiel, htmlTitreOfficiel } from './titreOfficiel';
import './formation.css';

interface Donnees {
  resultats: Record<string, ResultatModule>;
  fiches: Record<string, number>;
}

type Apercu =
  | { sorte: 'evaluation'; nature: NatureEvaluation; moduleId: string }
  | { sorte: 'titre'; donnees: DonneesTitre };

interface Message {
  texte: string;
  erreur: boolean;
}

function badge(note: number | undefined): { texte: string; classe: string } {
  if (note === undefined) return { texte: 'À commencer', classe: 'badge badge-gris' };
  return estReussi(note)
    ? { texte: 'Réussi', classe: 'badge badge-vert' }
    : { texte: 'À reprendre', classe: 'badge badge-orange' };
}

function FormulaireEvaluation({
  module,
  onAnnuler,
  onCorriger,
  onSujet,
}: {
  module: DefinitionModule;
  onAnnuler: () => void;
  onCorriger: (reponses: Record<string, number>) => Promise<string | null>;
  onSujet: () => void;
}) {
  const [reponses, setReponses] = useState<Record<string, number>>({});
  const [refus, setRefus] = useState('');
  const [envoi, setEnvoi] = useState(false);
  const questions = genererQuestionsModule(module);
  const refTitre = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    refTitre.current?.focus();
  }, []);
  return (
    <form
      className="carte formation-evaluation"
      noValidate
      aria-labelledby="formation-evaluation-titre"
      onSubmit={async (e) => {
        e.preventDefault();
        if (envoi) return;
        setEnvoi(true);
        const erreur = await onCorriger(reponses);
        setEnvoi(false);
        if (erreur) setRefus(erreur);
      }}
    >
      <div className="formation-evaluation-entete">
        <h2 id="formation-evaluation-titre" className="carte-titre" tabIndex={-1} ref={refTitre}>
          Évaluation vérifiée — {module.nom} (notée sur 20)
        </h2>
        <button type="button" className="btn btn-secondaire" onClick={onSujet}>
          <Icone nom="imprimer" />
          Sujet PDF / Imprimer
        </button>
      </div>
      {questions.map((q, i) => (
        <fieldset key={q.id} className="formation-question">
          <legend>
            Question {i + 1}/5 — {q.enonce}
          </legend>
          {q.options.map((o, j) => (
            <label key={j} className="formation-option">
              <input
                type="radio"
                name={`${module.id}-${q.id}`}
                checked={reponses[q.id] === j}
                onChange={() => {
                  setRefus('');
                  setReponses((r) => ({ ...r, [q.id]: j }));
                }}
              />
              <span>{o}</span>
            </label>
          ))}
        </fieldset>
      ))}
      {refus && (
        <p className="message-erreur" role="alert">
          {refus}
        </p>
      )}
      <div className="formation-evaluation-actions">
        <button type="button" className="btn btn-secondaire" onClick={onAnnuler}>
          Annuler
        </button>
        <button type="submit" className="btn btn-primaire" disabled={envoi}>
          <Icone nom="check" />
          Corriger et noter (/20)
        </button>
      </div>
    </form>
  );
}

export function EcranFormation() {
  const shell = useShell();
  const apprenant = apprenantDuCompte(shell.compte);
  const [donnees, setDonnees] = useState<Donnees | null>(null);
  const [chargement, setChargement] = useState(0);
  const [message, setMessage] = useState<Message | null>(null);
  const [evaluation, setEvaluation] = useState<string | null>(null);
  const [apercu, setApercu] = useState<Apercu | null>(null);
  // Subject and answer key open in portrait, then in the last orientation chosen.
  const [orientationEvaluation, setOrientationEvaluation] = useState<Orientation>('portrait');
  const [orientationTitre, setOrientationTitre] = useState<Orientation>('portrait');

  useChargement(
    async (): Promise<Donnees> => {
      const [resultats, fiches] = await Promise.all([lireResultats(apprenant), compterFichesFormation()]);
      return { resultats, fiches };
    },
    setDonnees,
    (e) => {
      setDonnees({ resultats: {}, fiches: {} });
      setMessage({ texte: `Lecture des résultats de formation impossible : ${texteErreur(e)}`, erreur: true });
    },
    [apprenant, chargement],
  );

  // The shell's back action closes an open evaluation (the viewer takes it first).
  const { enregistrerRetour } = shell;
  useEffect(() => {
    if (!evaluation) return undefined;
    return enregistrerRetour(PRIORITE_RETOUR.espaceTravail, () => {
      setEvaluation(null);
      return true;
    });
  }, [evaluation, enregistrerRetour]);

  const resultats = donnees?.resultats ?? {};
  const reussis = CATALOGUE.filter((m) => estReussi(resultats[m.id]?.note)).length;
  const moduleEvalue = evaluation ? moduleParId(evaluation) : undefined;
  const Titre = shell.dispositionTelephone ? 'h2' : 'h1';

  const ouvrirTitre = (donneesTitre: DonneesTitre) => {
    setOrientationTitre('portrait');
    setApercu({ sorte: 'titre', donnees: donneesTitre });
  };

  const documentOuvert = (a: Apercu) => (o: Orientation): DocumentFormation => {
    if (a.sorte === 'titre') {
      const d = a.donnees;
      return {
        options: optionsApercuTitre(d, shell.structure, o),
        modeOfficiel: { dateReussite: d.dateReussite, apprenant: d.apprenant, corpsTexte: corpsTitreEcran(d) },
        nomFichier: nomFichierTitre(d),
        pdfBase64: () => produirePdf(documentTitreOfficiel(d, o)),
        html: () => htmlTitreOfficiel(d, o),
      };
    }
    const module = moduleParId(a.moduleId) ?? CATALOGUE[0];
    const options = documentEvaluation(a.nature, module, o, {
      apprenant,
      note: resultats[module.id]?.note,
      structure: shell.structure,
    });
    return {
      options,
      nomFichier: nomFichierEvaluation(a.nature, module.id),
      pdfBase64: async () => (await pdfDocument(options)).base64,
      html: () => documentHtmlImpression(options),
    };
  };

  return (
    <div className="ecran-formation">
      <section className="formation-entete">
        <Titre className="titre-page">Formation officielle — {APPLICATION.nom}</Titre>
        <p className="sous-titre-page">
          Apprenant : <strong>{apprenant}</strong> · Progression : {reussis} module(s) réussi(s) sur{' '}
          {CATALOGUE.length} (seuil de réussite : {SEUIL_REUSSITE}/20).
        </p>
      </section>

      {message && (
        <CarteMessage message={message.texte} erreur={message.erreur} onFermer={() => setMessage(null)} />
      )}

      {moduleEvalue ? (
        <FormulaireEvaluation
          key={moduleEvalue.id}
          module={moduleEvalue}
          onAnnuler={() => setEvaluation(null)}
          onSujet={() => setApercu({ sorte: 'evaluation', nature: 'sujet', moduleId: moduleEvalue.id })}
          onCorriger={async (reponses) => {
            const r = await corrigerEvaluation(apprenant, moduleEvalue, reponses);
            if (!r.ok) return r.message;
            setMessage({ texte: r.message, erreur: false });
            setEvaluation(null);
            setChargement((n) => n + 1);
            return null;
          }}
        />
      ) : (
        <>
          {donnees && diplomeAcquis(resultats) && (
            <section className="carte formation-diplome" aria-labelledby="formation-diplome-titre">
              <Icone nom="cachet" taille="grande" />
              <div className="formation-diplome-texte">
                <h2 id="formation-diplome-titre" className="carte-titre">
                  Diplôme officiel OKAPIX de fin de formation acquis
                </h2>
                <p>Tous les 5 modules ont atteint le seuil de {SEUIL_REUSSITE}/20.</p>
              </div>
              <button
                type="button"
                className="btn btn-primaire"
                onClick={() => ouvrirTitre(donneesDiplome(apprenant))}
              >
                Ouvrir le diplôme officiel OKAPIX
              </button>
            </section>
          )}
          <ul className="formation-modules" aria-busy={donnees === null}>
            {CATALOGUE.map((m) => {
              const r = resultats[m.id];
              const b = badge(r?.note);
              const reussi = estReussi(r?.note);
              return (
                <li key={m.id} className="carte formation-module" aria-labelledby={`formation-${m.id}`}>
                  <div className="formation-module-entete">
                    <span className="formation-module-icone">
                      <Icone nom={m.icone} />
                    </span>
                    <h2 id={`formation-${m.id}`} className="carte-titre">
                      {m.nom}
                    </h2>
                    <span className={b.classe}>{b.texte}</span>
                  </div>
                  <p className="formation-module-ligne">
                    Exercice guidé sur « {m.objetCentral} » · Fiches d'entraînement créées :{' '}
                    <span className="chiffres">{donnees?.fiches[m.id] ?? 0}</span> · Note :{' '}
                    <strong className="chiffres">{r?.note !== undefined ? `${r.note}/20` : 'À évaluer'}</strong>
                  </p>
                  <div className="formation-module-actions">
                    <button
                      type="button"
                      className="btn btn-primaire"
                      onClick={() => {
                        shell.definirModeFormation(true);
                        shell.ouvrirModule(m.id);
                      }}
                    >
                      <Icone nom="formation" />
                      S'entraîner en mode formation
                    </button>
                    <button
                      type="button"
                      className="btn btn-secondaire"
                      onClick={() => {
                        setMessage(null);
                        setEvaluation(m.id);
                      }}
                    >
                      <Icone nom="check" />
                      Passer l'évaluation (/20)
                    </button>
                    <button
                      type="button"
                      className="btn btn-secondaire"
                      onClick={() => setApercu({ sorte: 'evaluation', nature: 'sujet', moduleId: m.id })}
                    >
                      <Icone nom="document" />
                      Sujet PDF
                    </button>
                    {reussi && (
                      <>
                        <button
                          type="button"
                          className="btn btn-secondaire"
                          onClick={() => setApercu({ sorte: 'evaluation', nature: 'corrige', moduleId: m.id })}
                        >
                          <Icone nom="guide" />
                          Corrigé PDF
                        </button>
                        <button
                          type="button"
                          className="btn btn-secondaire"
                          onClick={() => ouvrirTitre(donneesCertificat(apprenant, m, r))}
                        >
                          <Icone nom="cachet" />
                          Certificat officiel
                        </button>
                      </>
                    )}
                  </div>
                </li>
              );
            })}
          </ul>
        </>
      )}

      {apercu && (
        <ApercuFormation
          orientation={apercu.sorte === 'titre' ? orientationTitre : orientationEvaluation}
          construire={documentOuvert(apercu)}
          onChangerOrientation={apercu.sorte === 'titre' ? setOrientationTitre : setOrientationEvaluation}
          onFermer={() => setApercu(null)}
          messageImpression={apercu.sorte === 'titre' ? messageImpressionTitre : messageImpressionEvaluation}
          messageExport={apercu.sorte === 'titre' ? messageExportTitre : messageExportEvaluation}
        />
      )}
    </div>
  );
}
