// The application's identity and the five registers, declared as data: the database schema,
// lists, forms, documents and indicators are all generated from these definitions.
import { MODULE1 } from './artistes';
import { MODULE2 } from './repertoire';
import { MODULE3 } from './prestations';
import { MODULE4 } from './materiel';
import { MODULE5 } from './caisse';
import type { DefinitionModule } from './modele';

export * from './application';
export * from './modele';
export * from './regles';

export const CATALOGUE: readonly DefinitionModule[] = Object.freeze([
  MODULE1,
  MODULE2,
  MODULE3,
  MODULE4,
  MODULE5,
]);

export function moduleParId(id: string): DefinitionModule | undefined {
  return CATALOGUE.find((m) => m.id === id);
}

export function moduleParTable(table: string): DefinitionModule | undefined {
  return CATALOGUE.find((m) => m.table === table);
}
