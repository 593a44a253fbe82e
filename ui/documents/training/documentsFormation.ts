// The training documents: subject and answer key of an evaluation (sectioned A4 documents),
// and the data and texts of certificates and diplomas.
import { APPLICATION, EDITEUR, type DefinitionModule } from '../../engine/catalogue';
import { aujourdhui } from '../../engine/dates';
import type { Orientation } from '../layout';
import {
  MESSAGE_ECHEC_EXPORT,
  MESSAGE_IMPRESSION_IMPOSSIBLE,
  messageOuDefaut,
  type ResultatAction,
} from '../messages';
import type { OptionsDocument, StructureDocument } from '../options';
import { genererQuestionsModule, SEUIL_REUSSITE } from './questions';
import { referenceDiplome, type ResultatModule } from './resultats';

export type NatureEvaluation = 'sujet' | 'corrige';

export interface ContexteEvaluation {
  apprenant: string;
  /** Best mark stored for the module, when any. */
  note?: number;
  structure: StructureDocument;
  maintenant?: Date;
}

const sigle = APPLICATION.sigleProduit;

export function documentEvaluation(
  nature: NatureEvaluation,
  module: DefinitionModule,
  orientation: Orientation,
  contexte: ContexteEvaluation,
): OptionsDocument {
  const corrige = nature === 'corrige';
  const { apprenant } = contexte;
  const questions = genererQuestionsModule(module);
  const consignes = corrige
    ? {
        titre: 'Rappel pédagogique & barème (/20)',
        paragraphes: [
          `Apprenant : ${apprenant} · Module évalué : ${module.nom} (${module.objetCentral}).`,
          `Note validée : ${contexte.note ?? SEUIL_REUSSITE}/20 (seuil officiel : ${SEUIL_REUSSITE}/20 — 4 points par bonne réponse).`,
        ],
        encadre: 'simple' as const,
      }
    : {
        titre: "Consignes de l'évaluation (/20)",
        paragraphes: [
          `Apprenant : ${apprenant} · Module : ${module.nom} (${module.objetCentral}).`,
          `Cochez une seule réponse par question (5 questions × 4 points = 20 points, seuil de réussite : ${SEUIL_REUSSITE}/20).`,
        ],
        encadre: 'simple' as const,
      };
  return {
    titre: corrige
      ? `Corrigé officiel d'évaluation — ${module.nom}`
      : `Sujet d'évaluation officielle — ${module.nom}`,
    sousTitre: `${APPLICATION.nom} · Formation hors ligne certifiante`,
    reference: `${corrige ? 'CORR' : 'SUJ'}-${sigle}-${module.id.toUpperCase()}`,
    dateDocument: aujourdhui(contexte.maintenant),
    structure: contexte.structure,
    orientation,
    signable: false,
    sections: [
      consignes,
      ...questions.map((q, i) => {
        const titre = `Question ${i + 1}/5 — ${q.enonce}`;
        if (!corrige) return { titre, paragraphes: [], points: q.options.map((o) => `[ ] ${o}`) };
        return {
          titre,
          paragraphes: [
            `Bonne réponse : ${q.options[q.bonneIndex]}`,
            `Explication : ${q.explication}`,
          ],
          points: q.options.map((o, j) => `${j === q.bonneIndex ? '[X]' : '[ ]'} ${o}`),
          encadre: 'juridique' as const,
        };
      }),
    ],
  };
}

export const nomFichierEvaluation = (nature: NatureEvaluation, moduleId: string): string =>
  `${nature}-${moduleId}-fkr.pdf`;

export const messageImpressionEvaluation = (r: ResultatAction | null): string =>
  messageOuDefaut(r, 'Impression prête.', MESSAGE_IMPRESSION_IMPOSSIBLE);
export const messageExportEvaluation = (r: ResultatAction | null, ouvert: boolean): string =>
  messageOuDefaut(r, ouvert ? 'Document PDF ouvert.' : 'Document PDF enregistré.', MESSAGE_ECHEC_EXPORT);

// ---------------------------------------------------------------- certificates and diploma

export type TypeTitre = 'certificat' | 'diplome';

export interface DonneesTitre {
  typeTitre: TypeTitre;
  apprenant: string;
  moduleNom: string;
  note: number;
  dateReussite: string;
  dateDelivrance: string;
  reference: string;
}

export const NOTE_CERTIFICAT_PAR_DEFAUT = 16;

/** A module's certificate from its stored result (defaults for a result read incomplete). */
export function donneesCertificat(
  apprenant: string,
  module: Pick<DefinitionModule, 'id' | 'nom'>,
  resultat: ResultatModule | undefined,
  maintenant: Date = new Date(),
): DonneesTitre {
  const aujourd = aujourdhui(maintenant);
  return {
    typeTitre: 'certificat',
    apprenant,
    moduleNom: module.nom,
    note: resultat?.note ?? NOTE_CERTIFICAT_PAR_DEFAUT,
    dateReussite: resultat?.dateReussite ?? aujourd,
    dateDelivrance: resultat?.dateDelivrance ?? aujourd,
    reference: resultat?.reference ?? `CERT-${sigle}-${module.id.toUpperCase()}`,
  };
}

/** The diploma: issued today with a new reference at every opening; nothing is stored. */
export function donneesDiplome(apprenant: string, maintenant: Date = new Date()): DonneesTitre {
  const aujourd = aujourdhui(maintenant);
  return {
    typeTitre: 'diplome',
    apprenant,
    moduleNom: 'Intégralité des 5 modules métier',
    note: 20,
    dateReussite: aujourd,
    dateDelivrance: aujourd,
    reference: referenceDiplome(maintenant),
  };
}

export const titreOfficiel = (t: TypeTitre): string =>
  t === 'certificat'
    ? 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE'
    : 'DIPLÔME OFFICIEL OKAPIX DE FIN DE FORMATION';

/** Body text of the PDF (`avecSeuil`) and, without the threshold, of the printed page. */
export function corpsTitre(d: DonneesTitre, avecSeuil: boolean): string {
  const marque = EDITEUR.mot;
  if (d.typeTitre === 'diplome') {
    return `${marque} certifie que ${d.apprenant} a complété et réussi avec succès l'ensemble des 5 modules de la formation officielle à l'utilisation de l'application métier ${APPLICATION.nom} (v${APPLICATION.version}).`;
  }
  return `${marque} certifie que ${d.apprenant} a réussi avec succès le module « ${d.moduleNom} » de la formation officielle à l'utilisation de ${APPLICATION.nom}, avec la note vérifiée de ${d.note}/20${avecSeuil ? ` (seuil requis : ${SEUIL_REUSSITE}/20)` : ''}.`;
}

/** The shorter text of the on-screen preview. */
export function corpsTitreEcran(d: DonneesTitre): string {
  const marque = EDITEUR.mot;
  return d.typeTitre === 'diplome'
    ? `${marque} certifie que ${d.apprenant} a réussi l'intégralité des 5 modules de formation officielle à l'utilisation de ${APPLICATION.nom}.`
    : `${marque} certifie que ${d.apprenant} a réussi le module « ${d.moduleNom} » de ${APPLICATION.nom} avec la note vérifiée de ${d.note}/20.`;
}

/** The rows of the title's table: label and value. */
export function lignesTitre(d: DonneesTitre): [string, string][] {
  return [
    ['Application métier', `${APPLICATION.nom} (v${APPLICATION.version})`],
    d.typeTitre === 'diplome'
      ? ['Parcours validé', 'Intégralité des 5 modules métier']
      : ['Module validé', `${d.moduleNom} — Note ${d.note}/20`],
    ['Date de réussite / Date de délivrance', `${d.dateReussite} / ${d.dateDelivrance}`],
  ];
}

export const nomFichierTitre = (d: DonneesTitre): string =>
  `${d.typeTitre === 'diplome' ? 'Diplome' : 'Certificat'}-OKAPIX-${d.reference}.pdf`;

export const messageImpressionTitre = (r: ResultatAction | null): string =>
  messageOuDefaut(r, 'Impression du titre officiel prête.', MESSAGE_IMPRESSION_IMPOSSIBLE);
export const messageExportTitre = (r: ResultatAction | null, ouvert: boolean): string =>
  messageOuDefaut(r, ouvert ? 'Titre PDF ouvert.' : 'Titre PDF enregistré.', MESSAGE_ECHEC_EXPORT);

/** The viewer's options for a title: the publisher's page with the title's table as boxes. */
export function optionsApercuTitre(
  d: DonneesTitre,
  structure: StructureDocument,
  orientation: Orientation,
): OptionsDocument {
  return {
    titre: titreOfficiel(d.typeTitre),
    sousTitre: `${APPLICATION.nom} · Formation hors ligne certifiante`,
    reference: d.reference,
    dateDocument: d.dateDelivrance,
    structure,
    orientation,
    signable: true,
    pairesFiche: lignesTitre(d).map(([libelle, valeur], i) => ({
      libelle,
      valeur,
      estMontant: false,
      pleineLargeur: i === 2,
    })),
  };
}
