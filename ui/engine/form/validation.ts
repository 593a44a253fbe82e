// The checks of a form save, field by field in form order.
import { lireNombre } from '../money';
import type { DefinitionModule, ValeursEnregistrement } from '../catalogue';
import { verifierDate } from '../dates';

export type ErreursFormulaire = Readonly<Record<string, string>>;

const vide = (v: unknown): boolean => v === null || v === undefined || String(v).trim() === '';

export function validerFormulaire(
  module: DefinitionModule,
  valeurs: ValeursEnregistrement,
): ErreursFormulaire {
  const erreurs: Record<string, string> = {};
  for (const champ of module.champs) {
    const valeur = valeurs[champ.cle];
    if (champ.obligatoire && vide(valeur)) {
      erreurs[champ.cle] = `Le champ « ${champ.libelle} » est obligatoire.`;
    } else if (champ.type === 'date' && !vide(valeur)) {
      const verification = verifierDate(String(valeur));
      if (!verification.valide) erreurs[champ.cle] = verification.message;
    } else if (
      (champ.type === 'entier' || champ.type === 'montant') &&
      !vide(valeur) &&
      lireNombre(valeur) < 0
    ) {
      erreurs[champ.cle] = `Le champ « ${champ.libelle} » ne peut pas être négatif.`;
    }
  }
  return erreurs;
}
