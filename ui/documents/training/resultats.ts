// Evaluation marking and the learner's stored results: one record per learner and module,
// which only improves (best mark kept; reference and dates fixed once set).
import { APPLICATION, CATALOGUE, type DefinitionModule } from '../../engine/catalogue';
import { aujourdhui } from '../../engine/dates';
import { db, tableModule, type ResultatFormation } from '../../engine/db';
import { texteErreur } from '../../engine/erreurs';
import type { Compte } from '../../engine/tables';
import {
  genererQuestionsModule,
  POINTS_PAR_BONNE_REPONSE,
  QUESTIONS_PAR_EVALUATION,
  type Question,
  SEUIL_REUSSITE,
} from './questions';

/** Question id → index of the chosen option. */
export type Reponses = Readonly<Record<string, number>>;

/** What the screen keeps of one module's stored result. */
export interface ResultatModule {
  note?: number;
  dateReussite?: string;
  dateDelivrance?: string;
  reference?: string;
}

export const MESSAGE_REPONSES_INCOMPLETES =
  'Répondez à l\'ensemble des 5 questions avant de valider votre évaluation.';

/** The learner is the account's full name, so that two accounts of one person share results. */
export function apprenantDuCompte(compte: Pick<Compte, 'nom_complet' | 'identifiant'>): string {
  const nom = String(compte.nom_complet ?? '').trim();
  return nom !== '' ? nom : compte.identifiant;
}

export const idResultat = (apprenant: string, moduleId: string): string => `${apprenant}::${moduleId}`;

const quatreDerniersChiffres = (maintenant: Date): string => String(maintenant.getTime()).slice(-4);

export const referenceCertificat = (moduleId: string, maintenant: Date): string =>
  `CERT-${APPLICATION.sigleProduit}-${moduleId.toUpperCase()}-${quatreDerniersChiffres(maintenant)}`;

export const referenceDiplome = (maintenant: Date): string =>
  `DIPL-${APPLICATION.sigleProduit}-${quatreDerniersChiffres(maintenant)}`;

export const estReussi = (note: number | undefined): boolean =>
  typeof note === 'number' && note >= SEUIL_REUSSITE;

const texteOuAbsent = (v: unknown): string | undefined =>
  typeof v === 'string' && v !== '' ? v : undefined;

const noteStockee = (v: unknown): number | undefined =>
  typeof v === 'number' && Number.isFinite(v) ? v : undefined;

/** The screen's view of a stored record. */
export function resultatModule(r: ResultatFormation): ResultatModule {
  return {
    note: noteStockee(r.note),
    dateReussite: texteOuAbsent(r.date_reussite),
    dateDelivrance: texteOuAbsent(r.date_delivrance),
    reference: texteOuAbsent(r.reference),
  };
}

/**
 * The number of right answers, or null when a question has no valid answer (an index
 * outside its options counts as none).
 */
export function compterBonnesReponses(questions: readonly Question[], reponses: Reponses): number | null {
  let bonnes = 0;
  for (const q of questions) {
    const r = reponses[q.id];
    if (!Number.isInteger(r) || r < 0 || r >= q.options.length) return null;
    if (r === q.bonneIndex) bonnes += 1;
  }
  return questions.length === QUESTIONS_PAR_EVALUATION ? bonnes : null;
}

/** The record after one attempt: the best mark, the reference and dates kept once set. */
export function resultatApresTentative(
  stocke: ResultatFormation | undefined,
  apprenant: string,
  moduleId: string,
  note: number,
  maintenant: Date,
): ResultatFormation {
  const avant = stocke ? resultatModule(stocke) : {};
  const meilleure = Math.max(avant.note ?? 0, note);
  const reussi = meilleure >= SEUIL_REUSSITE;
  const resultat: ResultatFormation = {
    id: idResultat(apprenant, moduleId),
    apprenant_id: apprenant,
    module_id: moduleId,
    etat: reussi ? 'reussi' : 'en_cours',
    note: meilleure,
    reference: avant.reference ?? referenceCertificat(moduleId, maintenant),
  };
  const dateReussite = avant.dateReussite ?? (reussi ? aujourdhui(maintenant) : undefined);
  const dateDelivrance = avant.dateDelivrance ?? (reussi ? aujourdhui(maintenant) : undefined);
  if (dateReussite) resultat.date_reussite = dateReussite;
  if (dateDelivrance) resultat.date_delivrance = dateDelivrance;
  return resultat;
}

export function messageTentative(module: Pick<DefinitionModule, 'nom'>, bonnes: number): string {
  const note = bonnes * POINTS_PAR_BONNE_REPONSE;
  return note >= SEUIL_REUSSITE
    ? `Évaluation réussie pour « ${module.nom} » : ${note}/20 (${bonnes}/5 bonnes réponses). Certificat et corrigé officiels débloqués !`
    : `Note obtenue : ${note}/20 (${bonnes}/5). Le seuil requis est de ${SEUIL_REUSSITE}/20 — relisez le sujet ou le guide et réessayez.`;
}

export interface ResultatCorrection {
  /** False: the form stays open (answers missing or the result could not be stored). */
  ok: boolean;
  message: string;
  resultat?: ResultatFormation;
}

/** Marks one attempt and stores the improved result; refuses an incomplete answer sheet. */
export async function corrigerEvaluation(
  apprenant: string,
  module: DefinitionModule,
  reponses: Reponses,
  maintenant: Date = new Date(),
): Promise<ResultatCorrection> {
  const bonnes = compterBonnesReponses(genererQuestionsModule(module), reponses);
  if (bonnes === null) return { ok: false, message: MESSAGE_REPONSES_INCOMPLETES };
  const note = bonnes * POINTS_PAR_BONNE_REPONSE;
  try {
    const resultat = await db.transaction('rw', db.formation, async () => {
      const stocke = await db.formation.get(idResultat(apprenant, module.id));
      const nouveau = resultatApresTentative(stocke, apprenant, module.id, note, maintenant);
      await db.formation.put(nouveau);
      return nouveau;
    });
    return { ok: true, message: messageTentative(module, bonnes), resultat };
  } catch (e) {
    return { ok: false, message: `Enregistrement de l'évaluation impossible : ${texteErreur(e)}` };
  }
}

/** The learner's results by module id. */
export async function lireResultats(apprenant: string): Promise<Record<string, ResultatModule>> {
  const enregistrements = await db.formation.where('apprenant_id').equals(apprenant).toArray();
  const parModule: Record<string, ResultatModule> = {};
  for (const r of enregistrements) {
    if (r.apprenant_id === apprenant && typeof r.module_id === 'string') {
      parModule[r.module_id] = resultatModule(r);
    }
  }
  return parModule;
}

/** Training records per module id. */
export async function compterFichesFormation(): Promise<Record<string, number>> {
  const nombres = await Promise.all(
    CATALOGUE.map((m) => tableModule(m.table).filter((e) => e.est_formation === true).count()),
  );
  return Object.fromEntries(CATALOGUE.map((m, i) => [m.id, nombres[i]]));
}

/** The diploma is offered once every module of the catalogue is passed. */
export const diplomeAcquis = (resultats: Readonly<Record<string, ResultatModule>>): boolean =>
  CATALOGUE.every((m) => estReussi(resultats[m.id]?.note));
