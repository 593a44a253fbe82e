// Help topics generated from the module catalogue. Pure: no React.
import type { DefinitionModule } from '../catalogue';

export interface SujetModule {
  readonly id: string;
  readonly nom: string;
  readonly nomCourt: string;
  readonly icone: string;
  readonly objetCentral: string;
  /** The module's official document, "Document A4" when it declares none. */
  readonly document: string;
  /** Labels of the required fields, or of the first four fields when none is required. */
  readonly champsASaisir: readonly string[];
}

/** Name of the module's document; `aDefaut` when the module declares none. */
export function nomDocumentModule(module: Pick<DefinitionModule, 'documents'>, aDefaut: string): string {
  const nom = module.documents[0]?.nom?.trim();
  return nom ? nom : aDefaut;
}

/** The fields a user must fill in first: the required ones, else the first four. */
export function champsASaisir(module: Pick<DefinitionModule, 'champs'>): string[] {
  const obligatoires = module.champs.filter((c) => c.obligatoire);
  return (obligatoires.length > 0 ? obligatoires : module.champs.slice(0, 4)).map((c) => c.libelle);
}

export function sujetModule(module: DefinitionModule): SujetModule {
  return {
    id: module.id,
    nom: module.nom,
    nomCourt: module.nomCourt,
    icone: module.icone,
    objetCentral: module.objetCentral,
    document: nomDocumentModule(module, 'Document A4'),
    champsASaisir: champsASaisir(module),
  };
}

export const sujetsModules = (catalogue: readonly DefinitionModule[]): SujetModule[] => catalogue.map(sujetModule);
