// The viewer with its standard actions: the options are built afresh for the preview and
// for every print, save, open or share, and each outcome goes to the status line.
import { useState } from 'react';
import { ApercuA4 } from './ApercuA4';
import { resultatExport, resultatImpression } from './documentsModule';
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
}

export function ApercuDocument(p: ProprietesApercuDocument) {
  const { orientation, construire } = p;
  const [statut, setStatut] = useState('');
  const courant = construire(orientation);

  const enregistrer = async (ouvrir: boolean) => {
    const d = construire(orientation);
    setStatut(
      await resultatExport(
        () => exporterPdf(d.options, d.nomEnregistrement(), ouvrir),
        orientation,
      ),
    );
  };
  const imprimer = async () => {
    const d = construire(orientation);
    setStatut(await resultatImpression(() => imprimerDocument(d.options), orientation));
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
