// The line under the module name: how many records are shown, and in which situation.
import type { EnregistrementModule } from '../catalogue';

export function ligneCompte(
  affiches: readonly Pick<EnregistrementModule, 'est_exemple'>[],
  peutEcrire: boolean,
): string {
  const n = affiches.length;
  let texte = `${n} ${n >= 2 ? 'éléments' : 'élément'}`;
  if (n > 0 && affiches.every((e) => e.est_exemple === true)) texte += ' (exemples)';
  if (!peutEcrire) texte += ' · Lecture seule';
  return texte;
}
