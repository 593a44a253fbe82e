// Worker side: builds the description from the options and hands back the PDF bytes.
import { produirePdf } from './generateurPdf';
import type { OptionsDocument } from './options';
import { definitionDocument } from './pdfDefinition';
import { texteErreur } from '../engine/erreurs';

const portee = self as unknown as {
  onmessage: ((e: MessageEvent<{ id: number; options: OptionsDocument }>) => void) | null;
  postMessage(message: unknown): void;
};

portee.onmessage = (e) => {
  const { id, options } = e.data;
  produirePdf(definitionDocument(options)).then(
    (base64) => portee.postMessage({ id, base64 }),
    (erreur: unknown) =>
      portee.postMessage({ id, erreur: texteErreur(erreur) }),
  );
};
