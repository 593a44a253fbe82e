// A screen's document in the A4 viewer: builds the options afresh for every action, in the
// orientation chosen in the viewer, and shows each action's outcome in its status line.
import { useState } from 'react';
import { ApercuA4 } from '../../documents/ApercuA4';
import { imprimerDocument } from '../../documents/html';
import type { Orientation } from '../../documents/layout';
import type { OptionsDocument } from '../../documents/options';
import { exporterPdf } from '../../documents/pdf';
import { PRIORITE_RETOUR } from '../shell/contexte';
import type { ResultatAction } from './guide';

export interface ProprietesApercuEcran {
  readonly orientationInitiale: Orientation;
  readonly construire: (orientation: Orientation) => OptionsDocument;
  readonly nomFichier: (orientation: Orientation) => string;
  /** Outcome texts of saving or opening, and of printing. */
  readonly messageExport: (resultat: ResultatAction | null) => string;
  readonly messageImpression: (resultat: ResultatAction | null) => string;
  readonly onFermer: () => void;
}

export function ApercuEcran(p: ProprietesApercuEcran) {
  // The choice lasts as long as the viewer; it is not stored.
  const [orientation, setOrientation] = useState<Orientation>(p.orientationInitiale);
  const [statut, setStatut] = useState('');
  const options = p.construire(orientation);

  const exporter = async (ouvrirApres: boolean) => {
    try {
      setStatut(p.messageExport(await exporterPdf(p.construire(orientation), p.nomFichier(orientation), ouvrirApres)));
    } catch {
      setStatut(p.messageExport(null));
    }
  };

  const imprimer = () => {
    try {
      setStatut(p.messageImpression(imprimerDocument(p.construire(orientation))));
    } catch {
      setStatut(p.messageImpression(null));
    }
  };

  return (
    <ApercuA4
      {...options}
      orientation={orientation}
      nomFichierPdf={p.nomFichier(orientation)}
      onChangerOrientation={(o) => {
        setOrientation(o);
        setStatut('');
      }}
      onImprimer={imprimer}
      onTelechargerPdf={() => exporter(false)}
      onOuvrirExterne={() => exporter(true)}
      onFermer={p.onFermer}
      statutOperation={statut}
      prioriteRetour={PRIORITE_RETOUR.apercu}
    />
  );
}
