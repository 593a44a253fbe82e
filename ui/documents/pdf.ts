// A4 PDF documents: bytes, saving, and the empty paper form of a module. The PDF is made
// in a worker when the platform has one, so that the page stays responsive.
import type { DefinitionModule } from '../engine/catalogue';
import { aujourdhui } from '../engine/dates';
import { enregistrerFichier, type ResultatEnregistrement } from '../native/files';
import { orientationPour, profilPage, type Orientation } from './layout';
import type { OptionsDocument, StructureDocument } from './options';
import { produireDansTravailleur } from './travailleurPdf';

export type { OptionsDocument } from './options';
export { chargerGenerateurPdf, produirePdf, type GenerateurPdf } from './generateurPdf';
export {
  definitionDocument,
  margesCellule,
  tailleTexteTableau,
  type DefinitionPdf,
} from './pdfDefinition';

export async function pdfDocument(options: OptionsDocument): Promise<{ ok: true; base64: string }> {
  return { ok: true, base64: await produireDansTravailleur(options) };
}

export async function exporterPdf(
  options: OptionsDocument,
  nomFichier: string,
  ouvrirApres = true,
): Promise<ResultatEnregistrement> {
  const { base64 } = await pdfDocument(options);
  const nom = /\.pdf$/i.test(nomFichier) ? nomFichier : `${nomFichier}.pdf`;
  return enregistrerFichier(nom, 'application/pdf', base64, ouvrirApres);
}

// ---------------------------------------------------------------- empty paper form

export const LIGNES_VIERGE = { portrait: 12, landscape: 10 } as const;
// Rows tall enough to write in by hand while the form still fits on one page.
const HAUTEUR_LIGNE_VIERGE = { portrait: 36, landscape: 30 } as const;

/** The module's paper register: numbered empty rows to fill in the field and enter later. */
export function optionsFicheVierge(
  module: DefinitionModule,
  structure: StructureDocument,
  orientation?: Orientation,
  maintenant: Date = new Date(),
): OptionsDocument {
  const o: Orientation = orientation ?? orientationPour('vierge');
  const profil = profilPage(o);
  const champs = module.champs.filter((c) => c.type !== 'calcule').slice(0, profil.maxChampsVierge);
  const entetes = ['Repère', ...champs.map((c) => c.libelle), 'Reporté', 'Réf. app'];
  const lignes = Array.from({ length: LIGNES_VIERGE[o] }, (_, i) => [
    String(i + 1),
    ...champs.map(() => ''),
    '[ ]',
    '',
  ]);
  return {
    titre: `Fiche de saisie vierge — ${module.nom}`,
    sousTitre: "Registre papier de terrain à reporter sans doublon dans l'application",
    dateDocument: aujourdhui(maintenant),
    structure,
    orientation: o,
    entetes,
    lignes,
    alignements: entetes.map((_, i) => (i === 0 || i === entetes.length - 2 ? 'center' : 'left')),
    signable: false,
    hauteurLigneMinPt: HAUTEUR_LIGNE_VIERGE[o],
  };
}
