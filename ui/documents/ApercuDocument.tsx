// The viewer with its standard actions: the options are built afresh for the preview and
// for every print, save, open or share, and each outcome goes to the status line.
import { useState } from 'react';
import { ApercuA4 } from './ApercuA4';
import { resultatExport, resultatImpression } from './optionsModule';
import { imprimerDocument } from './html';
import type { Orientation } from './layout';
import type { OptionsDocument } from './options';
import { exporterPdf, pdfDocument } from './pdf';

export interface DocumentConstruit {
  options: OptionsDocument;
  /** Name suggested for sharing. */
  nomFichierPdf: string;
  /** Name of a saved or opened PDF, built at the moment of saving. */
  nomEnregistrement: () => string;
}

/** What a print, save or open gave back; null when it threw. */
export type IssueOperation = { readonly ok: boolean; readonly message?: string } | null;

export interface ProprietesApercuDocument {
  orientation: Orientation;
  construire: (orientation: Orientation) => DocumentConstruit;
  onChangerOrientation: (o: Orientation) => void;
  onFermer: () => void;
  /** Replaces the PDF sharing (a record's summary). */
  onPartager?: () => Promise<string>;
  /** Shares the PDF file when there is no other sharing. */
  partagePdf?: boolean;
  prioriteRetour?: number;
  /** A screen's own outcome texts for saving or opening, and for printing. */
  messageExport?: (issue: IssueOperation) => string;
  messageImpression?: (issue: IssueOperation) => string;
}

/** Runs an action and words its outcome with the screen's own texts; never throws. */
async function issueFormulee(
  operation: () => Promise<IssueOperation> | IssueOperation,
  message: (issue: IssueOperation) => string,
): Promise<string> {
  try {
    return message(await operation());
  } catch {
    return message(null);
  }
}

export function ApercuDocument(p: ProprietesApercuDocument) {
  const { orientation, construire } = p;
  const [statut, setStatut] = useState('');
  const courant = construire(orientation);

  const enregistrer = async (ouvrir: boolean) => {
    const d = construire(orientation);
    const operation = () => exporterPdf(d.options, d.nomEnregistrement(), ouvrir);
    setStatut(
      p.messageExport
        ? await issueFormulee(operation, p.messageExport)
        : await resultatExport(operation, orientation),
    );
  };
  const imprimer = async () => {
    const d = construire(orientation);
    const operation = () => imprimerDocument(d.options);
    setStatut(
      p.messageImpression
        ? await issueFormulee(operation, p.messageImpression)
        : await resultatImpression(operation, orientation),
    );
  };
  const { onPartager } = p;

  return (
    <ApercuA4
      {...courant.options}
      orientation={orientation}
      nomFichierPdf={courant.nomFichierPdf}
      statutOperation={statut}
      prioriteRetour={p.prioriteRetour}
      onChangerOrientation={(o) => {
        setStatut('');
        p.onChangerOrientation(o);
      }}
      onImprimer={imprimer}
      onTelechargerPdf={() => enregistrer(false)}
      onOuvrirExterne={() => enregistrer(true)}
      onPartager={onPartager ? async () => setStatut(await onPartager()) : undefined}
      genererPdfBase64={
        p.partagePdf ? () => pdfDocument(construire(orientation).options) : undefined
      }
      onFermer={p.onFermer}
    />
  );
}
