// Rules every register follows: initial values, computed fields, indicators.
import { aujourdhui } from '../dates';
import { lireNombre } from '../money';
import type {
  DefinitionChamp,
  DefinitionIndicateur,
  DefinitionModule,
  RegleCalcul,
  ValeursEnregistrement,
} from './modele';

export function champParCle(module: DefinitionModule, cle: string): DefinitionChamp | undefined {
  return module.champs.find((c) => c.cle === cle);
}

/** The module's status field: the first field of type "statut" (every module has one). */
export function champStatut(module: DefinitionModule): DefinitionChamp {
  const champ = module.champs.find((c) => c.type === 'statut');
  if (!champ) throw new Error(`Le module ${module.id} n'a pas de champ statut.`);
  return champ;
}

/** "{prefixe}-{year}-{last four digits of the time in ms}"; codes are not unique by design. */
export function genererCode(prefixe: string, maintenant: Date = new Date()): string {
  const annee = String(maintenant.getFullYear()).padStart(4, '0');
  const fin = String(Math.abs(maintenant.getTime()) % 10000).padStart(4, '0');
  return `${prefixe}-${annee}-${fin}`;
}

/** Initial value of a field in a new record. */
export function valeurInitiale(champ: DefinitionChamp, maintenant: Date = new Date()): string {
  if (champ.auto) return genererCode(champ.auto.prefixe, maintenant);
  if (champ.type === 'date') return aujourdhui(maintenant);
  if ((champ.type === 'select' || champ.type === 'statut') && champ.options?.length) {
    return champ.options[0];
  }
  return '';
}

export function evaluerCalcul(regle: RegleCalcul, valeurs: ValeursEnregistrement): number {
  switch (regle.kind) {
    case 'difference_positive':
      return Math.max(0, lireNombre(valeurs[regle.de]) - lireNombre(valeurs[regle.moins]));
  }
}

/** Returns a copy of the values with every "calcule" field of the module recomputed. */
export function calculerChamps<T extends ValeursEnregistrement>(
  module: DefinitionModule,
  valeurs: T,
): T {
  const resultat: Record<string, unknown> = { ...valeurs };
  for (const champ of module.champs) {
    if (champ.type === 'calcule' && champ.calcule) {
      resultat[champ.cle] = evaluerCalcul(champ.calcule, valeurs);
    }
  }
  return resultat as T;
}

// Status a record may carry only when it came by CSV import or from another device.
const STATUT_ANNULE = 'Annulée';
const STATUT_STOCK_BAS = 'Stock bas';

export function calculerIndicateur(
  indicateur: DefinitionIndicateur,
  enregistrements: readonly ValeursEnregistrement[],
): number {
  const formule = indicateur.formule;
  switch (formule.kind) {
    case 'somme':
      return enregistrements
        .filter((e) => e.statut !== STATUT_ANNULE)
        .reduce((total, e) => total + lireNombre(e[formule.cle]), 0);
    case 'compte_statut':
      return enregistrements.filter((e) => e.statut === formule.option).length;
    case 'total':
      return enregistrements.length;
    case 'alerte_stock':
      return enregistrements.filter(
        (e) =>
          e.statut === STATUT_STOCK_BAS ||
          lireNombre(e.quantite_stock) <= lireNombre(e.seuil_alerte),
      ).length;
  }
}
