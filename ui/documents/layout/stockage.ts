// Where the layout settings are kept: the device's local storage. A write that the storage
// refuses (unavailable, full, denied) leaves the value in force in memory until the
// application closes, instead of falling back to what was stored before.
import { ecrireLocal, lireJsonLocal, supprimerLocal } from '../../kit/stockage';

const nonEcrits = new Map<string, string>();

export function lireReglage(cle: string): unknown {
  const texte = nonEcrits.get(cle);
  return texte === undefined ? lireJsonLocal(cle) : (JSON.parse(texte) as unknown);
}

export function ecrireReglage(cle: string, valeur: unknown): void {
  const texte = JSON.stringify(valeur);
  if (ecrireLocal(cle, texte)) nonEcrits.delete(cle);
  else nonEcrits.set(cle, texte);
}

export function supprimerReglage(cle: string): void {
  nonEcrits.delete(cle);
  supprimerLocal(cle);
}
