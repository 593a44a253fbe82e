// The PDF generator (pdfmake and its Roboto fonts), loaded on first use and kept.
import type { DefinitionPdf } from './pdfDefinition';

/** The part of the PDF generator that the builders use. */
export interface GenerateurPdf {
  createPdf(definition: DefinitionPdf): { getBase64(): Promise<string> };
}

interface ModuleGenerateur extends GenerateurPdf {
  addVirtualFileSystem(vfs: Record<string, string>): void;
  setFonts(fonts: Record<string, Record<string, string>>): void;
  setUrlAccessPolicy?(politique: (url: string) => boolean): void;
}

const FICHIERS_ROBOTO = {
  normal: 'Roboto-Regular.ttf',
  bold: 'Roboto-Medium.ttf',
  italics: 'Roboto-Italic.ttf',
  bolditalics: 'Roboto-MediumItalic.ttf',
} as const;

const parDefaut = <T>(m: T | { default: T }): T =>
  m !== null && typeof m === 'object' && 'default' in m ? (m as { default: T }).default : (m as T);

let generateur: Promise<GenerateurPdf> | null = null;

/** Loads the generator and its fonts once, in parallel, on first use. */
export function chargerGenerateurPdf(): Promise<GenerateurPdf> {
  if (!generateur) {
    generateur = Promise.all([
      import('pdfmake/build/pdfmake'),
      import('pdfmake/build/vfs_fonts'),
    ]).then(([m, f]) => {
      const pdfMake = parDefaut(m as unknown as ModuleGenerateur | { default: ModuleGenerateur });
      const vfs = parDefaut(
        f as unknown as Record<string, string> | { default: Record<string, string> },
      );
      pdfMake.addVirtualFileSystem(vfs);
      // Pictures are data URLs: the generator never fetches anything from the network.
      pdfMake.setUrlAccessPolicy?.(() => false);
      const roboto = Object.fromEntries(
        Object.entries(FICHIERS_ROBOTO).map(([style, fichier]) => [
          style,
          fichier in vfs ? fichier : FICHIERS_ROBOTO.normal,
        ]),
      );
      pdfMake.setFonts({ Roboto: roboto });
      return pdfMake;
    });
    // A failed load may be retried by the next document.
    generateur.catch(() => {
      generateur = null;
    });
  }
  return generateur;
}

/** The PDF file as Base64 text; fails with the generator's error. */
export async function produirePdf(definition: DefinitionPdf): Promise<string> {
  const pdfMake = await chargerGenerateurPdf();
  return pdfMake.createPdf(definition).getBase64();
}
