// Documents from the workspace: the requests handed to the documents area with the page
// orientation of each kind, the table's alignment mode and the WhatsApp summary.
import { useEffect, useState } from 'react';
import type { DefinitionModule, EnregistrementModule } from '../catalogue';
import type { MessageEspace } from '../../kit/CarteMessage';
import { abonnerOrientations, memoriserOrientation, orientationPour, type Orientation } from '../../documents/layout';
import { resumeWhatsApp } from '../../documents/fiche';
import { envoyerWhatsApp } from '../../documents/share';
import { useModeAlignement, type ModeAlignement } from '../../documents/useModeAlignement';

/** A document the workspace asks the documents area to show or print. */
export interface DemandeDocumentEspace {
  readonly type: 'liste' | 'fiche' | 'vierge';
  readonly titre: string;
  readonly enregistrements: readonly EnregistrementModule[];
  readonly orientation: Orientation;
  /** Print at once instead of opening the preview. */
  readonly impressionDirecte: boolean;
}

/** Wired by the documents area; a direct print answers its outcome text. */
export type DemandeurDocument = (demande: DemandeDocumentEspace) => void | Promise<string | undefined>;

export interface DocumentsEspace {
  /** False when no documents area is wired: the document buttons stay disabled. */
  readonly disponibles: boolean;
  readonly orientationListe: Orientation;
  readonly orientationFiche: Orientation;
  readonly modeAlignement: ModeAlignement;
  demander(
    type: DemandeDocumentEspace['type'],
    titre: string,
    cibles: readonly EnregistrementModule[],
    impressionDirecte?: boolean,
  ): void;
  changerOrientation(type: 'liste' | 'fiche', o: Orientation): void;
  partagerWhatsApp(e: EnregistrementModule): Promise<void>;
}

export function useDocumentsEspace(
  module: DefinitionModule,
  idsAffiches: readonly string[],
  options: {
    readonly demanderDocument: DemandeurDocument | undefined;
    readonly nomOrganisme: string;
    readonly devise: string;
    afficherMessage(message: MessageEspace): void;
  },
): DocumentsEspace {
  const { demanderDocument, afficherMessage } = options;
  const [orientationListe, setOrientationListe] = useState<Orientation>(() => orientationPour('liste'));
  const [orientationFiche, setOrientationFiche] = useState<Orientation>(() => orientationPour('fiche'));
  // A choice made in the document viewer moves the switches too.
  useEffect(
    () =>
      abonnerOrientations((prefs) => {
        setOrientationListe(prefs.liste);
        setOrientationFiche(prefs.fiche);
      }),
    [],
  );
  const modeAlignement = useModeAlignement(module, idsAffiches);

  const demander: DocumentsEspace['demander'] = (type, titre, cibles, impressionDirecte = false) => {
    const orientation = type === 'fiche' ? orientationFiche : type === 'liste' ? orientationListe : orientationPour('vierge');
    void Promise.resolve(demanderDocument?.({ type, titre, enregistrements: cibles, orientation, impressionDirecte })).then(
      (texte) => texte && afficherMessage({ texte }),
    );
  };

  const changerOrientation = (type: 'liste' | 'fiche', o: Orientation) => {
    memoriserOrientation(type, o);
    if (type === 'liste') setOrientationListe(o);
    else setOrientationFiche(o);
  };

  const partagerWhatsApp = async (e: EnregistrementModule) => {
    const r = await envoyerWhatsApp(resumeWhatsApp(module, e, options.nomOrganisme, options.devise));
    afficherMessage(r.ok ? { texte: 'WhatsApp ouvert avec le récapitulatif de la fiche.' } : { texte: r.message, erreur: true });
  };

  return {
    disponibles: demanderDocument !== undefined,
    orientationListe,
    orientationFiche,
    modeAlignement,
    demander,
    changerOrientation,
    partagerWhatsApp,
  };
}
