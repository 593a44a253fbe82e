// The viewer for training documents: the caller gives what the sheet shows and how the PDF
// bytes and the printable page are made; outcomes go to the status line in its own words.
import { useState } from 'react';
import { enregistrerFichier } from '../../native/files';
import { ApercuA4, type ModeOfficiel } from '../ApercuA4';
import { imprimerHtml } from '../html';
import type { Orientation } from '../layout';
import type { ResultatAction } from '../messages';
import type { OptionsDocument } from '../options';
import { PRIORITE_RETOUR } from '../../kit/contexte';

export interface DocumentFormation {
  options: OptionsDocument;
  modeOfficiel?: ModeOfficiel;
  nomFichier: string;
  pdfBase64: () => Promise<string>;
  html: () => string;
}

export interface ProprietesApercuFormation {
  orientation: Orientation;
  construire: (o: Orientation) => DocumentFormation;
  onChangerOrientation: (o: Orientation) => void;
  onFermer: () => void;
  messageImpression: (r: ResultatAction | null) => string;
  messageExport: (r: ResultatAction | null, ouvert: boolean) => string;
}

export function ApercuFormation(p: ProprietesApercuFormation) {
  const [statut, setStatut] = useState('');
  const courant = p.construire(p.orientation);

  const enregistrer = async (ouvrir: boolean) => {
    let r: ResultatAction | null;
    try {
      const d = p.construire(p.orientation);
      r = await enregistrerFichier(d.nomFichier, 'application/pdf', await d.pdfBase64(), ouvrir);
    } catch {
      r = null;
    }
    setStatut(p.messageExport(r, ouvrir));
  };
  const imprimer = () => {
    let r: ResultatAction | null;
    try {
      r = imprimerHtml(p.construire(p.orientation).html());
    } catch {
      r = null;
    }
    setStatut(p.messageImpression(r));
  };

  return (
    <ApercuA4
      {...courant.options}
      orientation={p.orientation}
      modeOfficielOkapix={courant.modeOfficiel}
      nomFichierPdf={courant.nomFichier}
      statutOperation={statut}
      prioriteRetour={PRIORITE_RETOUR.apercu}
      onChangerOrientation={(o) => {
        setStatut('');
        p.onChangerOrientation(o);
      }}
      onImprimer={imprimer}
      onTelechargerPdf={() => enregistrer(false)}
      onOuvrirExterne={() => enregistrer(true)}
      genererPdfBase64={async () => ({ ok: true, base64: await p.construire(p.orientation).pdfBase64() })}
      onFermer={p.onFermer}
    />
  );
}
