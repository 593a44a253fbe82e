// The unsaved new-record draft of each module, per mode, and the values a new form opens with.
import type { DefinitionChamp, DefinitionModule, ValeursEnregistrement } from '../catalogue';
import { calculerChamps, valeurInitiale } from '../catalogue';
import { versJJMMAAAA } from '../dates';
import { ecrireLocal, lireJsonLocal, supprimerLocal } from '../../kit/stockage';

export function cleBrouillon(moduleId: string, formation: boolean): string {
  return `okapix-draft-${moduleId}-${formation ? 'form' : 'op'}`;
}

/** The stored draft, or null when there is none or it cannot be read. */
export function lireBrouillon(moduleId: string, formation: boolean): Record<string, unknown> | null {
  const brut = lireJsonLocal(cleBrouillon(moduleId, formation));
  if (!brut || typeof brut !== 'object' || Array.isArray(brut)) return null;
  return brut as Record<string, unknown>;
}

export function ecrireBrouillon(
  moduleId: string,
  formation: boolean,
  valeurs: ValeursEnregistrement,
): void {
  ecrireLocal(cleBrouillon(moduleId, formation), JSON.stringify(valeurs));
}

export function effacerBrouillon(moduleId: string, formation: boolean): void {
  supprimerLocal(cleBrouillon(moduleId, formation));
}

/**
 * A stored value as its field takes it: a year-first date (an imported file may hold
 * one) becomes "JJ/MM/AAAA", as the date field converts one typed or picked.
 */
function valeurEntrante(champ: DefinitionChamp, valeur: unknown): unknown {
  return champ.type === 'date' && typeof valeur === 'string' ? versJJMMAAAA(valeur) : valeur;
}

/** Initial values laid under the draft: the draft wins wherever it holds a non-empty value. */
export function valeursNouvelles(
  module: DefinitionModule,
  brouillon: Readonly<Record<string, unknown>> | null,
  maintenant: Date = new Date(),
): Record<string, unknown> {
  const valeurs: Record<string, unknown> = { ...(brouillon ?? {}) };
  for (const champ of module.champs) {
    const actuelle = valeurs[champ.cle];
    if (actuelle === undefined || actuelle === null || actuelle === '') {
      valeurs[champ.cle] = valeurInitiale(champ, maintenant);
    } else {
      valeurs[champ.cle] = valeurEntrante(champ, actuelle);
    }
  }
  return calculerChamps(module, valeurs);
}

/** The values of an existing record as the edit form holds them (missing ones empty). */
export function valeursModification(
  module: DefinitionModule,
  enregistrement: ValeursEnregistrement,
): Record<string, unknown> {
  const valeurs: Record<string, unknown> = { id: enregistrement.id };
  for (const champ of module.champs) {
    const v = enregistrement[champ.cle];
    valeurs[champ.cle] = v === undefined || v === null ? '' : valeurEntrante(champ, v);
  }
  return calculerChamps(module, valeurs);
}
