// The A4 document of the audit journal, as document options for the builders and the viewer.
import { aujourdhui } from '../dates';
import type { Orientation } from '../../documents/layout';
import type { OptionsDocument, StructureDocument } from '../../documents/options';
import type { EntreeJournal } from '../journal';
import {
  MESSAGE_ECHEC_EXPORT,
  MESSAGE_IMPRESSION_IMPOSSIBLE,
  MESSAGE_IMPRESSION_PRETE,
  messageOuDefaut,
  type ResultatAction,
} from '../../documents/messages';
import { dernieresEntrees, formaterHorodatage } from './affichage';

export const TITRE_DOCUMENT_JOURNAL = "Journal d'audit chaîné SHA-256";
export const REFERENCE_JOURNAL = 'AUD-FKR';
export const BASE_FICHIER_JOURNAL = 'Journal-Audit-SHA256-fkr';
/** The document lists a longer part of each fingerprint than the screen. */
export const CHIFFRES_EMPREINTE_DOCUMENT = 16;
/** The journal is wide: it opens and prints in landscape. */
export const ORIENTATION_JOURNAL: Orientation = 'landscape';

export const ENTETES_DOCUMENT_JOURNAL = [
  'Horodatage UTC',
  'Utilisateur',
  'Action',
  'Cible',
  'Empreinte SHA-256',
] as const;

export const nomFichierJournal = (orientation: Orientation): string =>
  `${BASE_FICHIER_JOURNAL}-${orientation}.pdf`;

/**
 * Options of the journal document: the newest entries (at most 80, newest first), the last
 * verification message as subtitle when one was shown, else the count of listed entries.
 */
export function optionsDocumentJournal(
  entrees: readonly EntreeJournal[],
  structure: StructureDocument,
  dernierMessageVerification: string | null,
  orientation: Orientation = ORIENTATION_JOURNAL,
  maintenant: Date = new Date(),
): OptionsDocument {
  const listees = dernieresEntrees(entrees);
  const sousTitre =
    dernierMessageVerification && dernierMessageVerification.trim() !== ''
      ? dernierMessageVerification
      : `${listees.length} opération(s) horodatées et scellées`;
  return {
    titre: TITRE_DOCUMENT_JOURNAL,
    sousTitre,
    reference: REFERENCE_JOURNAL,
    dateDocument: aujourdhui(maintenant),
    structure,
    orientation,
    entetes: [...ENTETES_DOCUMENT_JOURNAL],
    lignes: listees.map((e) => [
      formaterHorodatage(e.horodatage),
      String(e.utilisateur ?? ''),
      String(e.action ?? ''),
      String(e.cible ?? ''),
      String(e.hash_courant ?? '').slice(0, CHIFFRES_EMPREINTE_DOCUMENT),
    ]),
    alignements: ENTETES_DOCUMENT_JOURNAL.map(() => 'left' as const),
    signable: true,
  };
}

export const MESSAGE_JOURNAL_ENREGISTRE = 'Journal PDF enregistré.';

/** Saving or opening the journal document: the builder's message, else the outcome text. */
export const messageExportJournal = (resultat: ResultatAction | null): string =>
  messageOuDefaut(resultat, MESSAGE_JOURNAL_ENREGISTRE, MESSAGE_ECHEC_EXPORT);

/** Printing the journal document: the printer service's message, else the outcome text. */
export const messageImpressionJournal = (resultat: ResultatAction | null): string =>
  messageOuDefaut(resultat, MESSAGE_IMPRESSION_PRETE, MESSAGE_IMPRESSION_IMPOSSIBLE);
