// What the workspace remembers per module while the interface runs (not stored).
import type { DefinitionModule } from '../catalogue';
import { TOUS } from './recherche';
import { triInitial, type EtatTri } from './tri';

export interface VueModule {
  readonly recherche: string;
  readonly filtreStatut: string;
  readonly tri: EtatTri;
  readonly defilement: number;
}

const vues = new Map<string, VueModule>();

export function lireVue(module: DefinitionModule): VueModule {
  return (
    vues.get(module.id) ?? {
      recherche: '',
      filtreStatut: TOUS,
      tri: triInitial(module),
      defilement: 0,
    }
  );
}

export function memoriserVue(moduleId: string, vue: VueModule): void {
  vues.set(moduleId, vue);
}

/** For tests: forget every module's view. */
export function oublierVues(): void {
  vues.clear();
}
