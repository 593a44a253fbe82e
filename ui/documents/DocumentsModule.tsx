// The documents of a module's workspace: the preview of a list, a selection, a record
// or the empty paper form, and the direct print of the same.
import { useCallback, useState, type ReactNode } from 'react';
import type { DefinitionModule, ValeursEnregistrement } from '../engine/catalogue';
import type { Structure } from '../engine/settings';
import { resumeWhatsApp } from './fiche';
import { ApercuDocument } from './ApercuDocument';
import {
  nomPdfEnregistre,
  nomPdfSuggere,
  optionsDocumentModule,
  resultatImpression,
  type TypeDocumentModule,
} from './optionsModule';
import { imprimerDocument } from './html';
import { lireAlignements, memoriserOrientation, type Orientation } from './layout';
import { envoyerWhatsApp } from './share';

export interface DemandeDocumentModule {
  readonly type: TypeDocumentModule;
  readonly titre: string;
  readonly enregistrements: readonly ValeursEnregistrement[];
  readonly orientation: Orientation;
  /** Print at once instead of opening the preview. */
  readonly impressionDirecte?: boolean;
}

export const MESSAGE_RESUME_WHATSAPP = 'WhatsApp ouvert avec le récapitulatif de la fiche.';

/**
 * The workspace asks for documents through `demanderDocument`; a direct print answers
 * its outcome text for the workspace's message. `apercu` is the open preview, if any.
 */
export function useDocumentsModule(
  module: DefinitionModule,
  structure: Structure,
  orientationChangee?: (type: TypeDocumentModule, o: Orientation) => void,
): {
  demanderDocument: (demande: DemandeDocumentModule) => Promise<string | undefined>;
  apercu: ReactNode;
} {
  const [ouvert, setOuvert] = useState<DemandeDocumentModule | null>(null);

  const options = useCallback(
    (d: DemandeDocumentModule, o: Orientation) =>
      optionsDocumentModule(
        module,
        { ...d, orientation: o },
        structure,
        lireAlignements(module.id),
      ),
    [module, structure],
  );

  const demanderDocument = useCallback(
    async (d: DemandeDocumentModule): Promise<string | undefined> => {
      if (!d.impressionDirecte) {
        setOuvert(d);
        return undefined;
      }
      return resultatImpression(() => imprimerDocument(options(d, d.orientation)), d.orientation);
    },
    [options],
  );

  let apercu: ReactNode = null;
  if (ouvert) {
    const unique = ouvert.enregistrements.length === 1 ? ouvert.enregistrements[0] : null;
    apercu = (
      <ApercuDocument
        orientation={ouvert.orientation}
        construire={(o) => ({
          options: options(ouvert, o),
          nomFichierPdf: nomPdfSuggere(ouvert.type, module.id, o),
          nomEnregistrement: () => nomPdfEnregistre(ouvert.type, module.id, o),
        })}
        onChangerOrientation={(o) => {
          memoriserOrientation(ouvert.type, o);
          orientationChangee?.(ouvert.type, o);
          setOuvert({ ...ouvert, orientation: o });
        }}
        onPartager={
          unique && ouvert.type !== 'vierge'
            ? async () => {
                const r = await envoyerWhatsApp(
                  resumeWhatsApp(module, unique, structure.nomOrganisme, structure.devise),
                );
                return r.ok ? MESSAGE_RESUME_WHATSAPP : r.message;
              }
            : undefined
        }
        onFermer={() => setOuvert(null)}
      />
    );
  }
  return { demanderDocument, apercu };
}

/** Render-prop form of `useDocumentsModule` for screens that cannot call hooks first. */
export function DocumentsDuModule(p: {
  module: DefinitionModule;
  structure: Structure;
  orientationChangee?: (type: TypeDocumentModule, o: Orientation) => void;
  children: (
    demanderDocument: (demande: DemandeDocumentModule) => Promise<string | undefined>,
  ) => ReactNode;
}) {
  const { demanderDocument, apercu } = useDocumentsModule(
    p.module,
    p.structure,
    p.orientationChangee,
  );
  return (
    <>
      {p.children(demanderDocument)}
      {apercu}
    </>
  );
}
