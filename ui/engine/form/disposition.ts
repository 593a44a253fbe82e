// Form layout: half/third widths on phones, lines of weighted fields on wide screens.
import type { DefinitionChamp } from '../catalogue';
import { demiLargeurPossible, tiersLargeurPossible } from './largeur';

export type LargeurTelephone = 'plein' | 'demi' | 'tiers';

export const LARGEUR_FORMULAIRE_LARGE = 768;

function memeFamilleTiers(trois: readonly DefinitionChamp[]): boolean {
  const [a, b, c] = trois;
  if (a.type === b.type && b.type === c.type) return true;
  if (trois.every((f) => /pct|pourcent/.test(f.cle))) return true;
  return trois.every((f) => f.cle.startsWith('part_'));
}

/** Width class of each field on a phone of the given width (thirds only from 360 px). */
export function dispositionTelephone(
  champs: readonly DefinitionChamp[],
  devise: string,
  largeurEcran: number,
): LargeurTelephone[] {
  const resultat: LargeurTelephone[] = champs.map(() => 'plein');
  const demi = champs.map((c) => demiLargeurPossible(c, devise));
  const tiers = champs.map((c) => tiersLargeurPossible(c, devise));
  let enAttente: number | null = null;
  let i = 0;
  while (i < champs.length) {
    if (
      largeurEcran >= 360 &&
      enAttente === null &&
      i + 2 < champs.length &&
      tiers[i] &&
      tiers[i + 1] &&
      tiers[i + 2] &&
      memeFamilleTiers(champs.slice(i, i + 3))
    ) {
      resultat[i] = resultat[i + 1] = resultat[i + 2] = 'tiers';
      i += 3;
      continue;
    }
    if (demi[i]) {
      if (enAttente === null) {
        enAttente = i;
      } else {
        resultat[enAttente] = 'demi';
        resultat[i] = 'demi';
        enAttente = null;
      }
    } else {
      enAttente = null; // a waiting field stays full width
    }
    i += 1;
  }
  return resultat;
}

// ---- Wide screens ----

export const POIDS_PLEIN = 100;
export const POIDS_COMPACT = 10;

const une = (cle: string, mots: RegExp): boolean => mots.test(cle);

const MOTS_LONGS = /observation|commentaire|remarque|notes?_longues?|description|descriptif|^notes$/;
const MOTS_COMPTE =
  /quantite|qte|(^|_)nb(_|$)|nombre|effectif|presents|participants|(^|_)age(_|$)|duree|taux|score|pct|pourcent/;
const MOTS_ENTIER_NON_COMPACT =
  /montant|prix|valeur|cout|frais|solde|total|tarif|salaire|loyer|annee|(^|_)an(_|$)|km|kilometr|surface|superficie/;
const DEBUT_CODE = /^(code|ref|reference|numero|num|matricule)(_|$)/;
const MOTS_LIEU_CATEGORIE_ORGANISME =
  /lieu|adresse|categorie|organisation|organisme|structure|entreprise|etablissement|service|centre/;
const MOTS_NOM =
  /nom_complet|responsable|designation|prestation|evenement|libelle|intitule|denomination|raison_sociale|gerant|proprietaire/;
const MOTS_LIEU_ORGANISME =
  /lieu|adresse|centre|service|etablissement|organisme|organisation|structure|entreprise|siege|localisation/;
const MOTS_MODERES = /ville|commune|quartier|district|arrondissement|telephone|(^|_)tel(_|$)|date|statut|code|(^|_)ref|reference/;

/** Weight of a field on a wide line: 100 full line, 10 compact, 20/30/40 in between. */
export function poidsChamp(champ: DefinitionChamp): number {
  const cle = champ.cle.toLowerCase();
  const libelle = champ.libelle.toLowerCase();
  if (champ.type === 'textarea' || une(cle, MOTS_LONGS)) return POIDS_PLEIN;
  if (une(cle, MOTS_COMPTE) || /(^|[^\p{L}])âge([^\p{L}]|$)/u.test(libelle)) return POIDS_COMPACT;
  if (champ.type === 'entier' && !une(cle, MOTS_ENTIER_NON_COMPACT)) return POIDS_COMPACT;
  if (['date', 'montant', 'calcule', 'statut'].includes(champ.type)) return 20;
  if (DEBUT_CODE.test(cle)) return 20;
  if (champ.type === 'select') {
    const longue = (champ.options ?? []).some((o) => o.length > 24);
    return longue || une(cle, MOTS_LIEU_CATEGORIE_ORGANISME) ? 30 : 20;
  }
  if (une(cle, MOTS_NOM) || libelle.includes('nom complet')) return 40;
  if (une(cle, MOTS_LIEU_ORGANISME) || libelle.includes('adresse')) return 30;
  if (une(cle, MOTS_MODERES) || /ville|commune|localité|téléphone/.test(libelle)) return 20;
  if (champ.court) return 20;
  return 30;
}

export interface CaseLigne {
  readonly champ: DefinitionChamp;
  readonly poids: number;
  readonly pourcentage: number;
}

/** Lines of at most four fields and weight 100, then lone short fields merged back. */
export function construireLignes(champs: readonly DefinitionChamp[]): DefinitionChamp[][] {
  const lignes: { champ: DefinitionChamp; poids: number }[][] = [];
  let courante: { champ: DefinitionChamp; poids: number }[] = [];
  const somme = (l: readonly { poids: number }[]): number => l.reduce((t, c) => t + c.poids, 0);
  for (const champ of champs) {
    const poids = poidsChamp(champ);
    if (poids >= POIDS_PLEIN) {
      if (courante.length) lignes.push(courante);
      lignes.push([{ champ, poids }]);
      courante = [];
      continue;
    }
    if (courante.length && (somme(courante) + poids > 100 || courante.length >= 4)) {
      lignes.push(courante);
      courante = [];
    }
    courante.push({ champ, poids });
  }
  if (courante.length) lignes.push(courante);

  for (let i = 1; i < lignes.length; i += 1) {
    const ligne = lignes[i];
    const precedente = lignes[i - 1];
    if (ligne.length !== 1 || ligne[0].poids > 30) continue;
    if (precedente.length === 0 || precedente[0].poids >= POIDS_PLEIN) continue;
    if (precedente.length < 4 && somme(precedente) + ligne[0].poids <= 115) {
      precedente.push(ligne[0]);
      lignes.splice(i, 1);
      i -= 1;
    } else if (precedente.length >= 2) {
      ligne.unshift(precedente.pop() as { champ: DefinitionChamp; poids: number });
    }
  }
  return lignes.map((l) => l.map((c) => c.champ));
}

/** Weights turned into whole percentages adding up to 100, each at least 10. */
export function repartirPourcentages(poids: readonly number[]): number[] {
  if (poids.length === 0) return [];
  if (poids.length === 1) return [100];
  const total = poids.reduce((t, p) => t + p, 0);
  if (total === 100) return poids.slice();
  const parts = poids.map((p) => Math.max(10, Math.floor((p * 100) / total)));
  const fractions = poids.map((p) => ((p * 100) % total) / total);
  let manque = 100 - parts.reduce((t, p) => t + p, 0);
  if (manque > 0) {
    const ordre = poids
      .map((_, i) => i)
      .sort((a, b) => fractions[b] - fractions[a] || poids[b] - poids[a] || a - b);
    for (let k = 0; manque > 0; k += 1, manque -= 1) parts[ordre[k % ordre.length]] += 1;
  } else if (manque < 0) {
    let exces = -manque;
    const ordre = parts.map((_, i) => i).sort((a, b) => parts[b] - parts[a] || a - b);
    for (let tour = 0; tour < 4 && exces > 0; tour += 1) {
      for (const i of ordre) {
        if (exces === 0) break;
        if (parts[i] > 10) {
          parts[i] -= 1;
          exces -= 1;
        }
      }
    }
  }
  return parts;
}

/** The wide form: lines of fields with their weight and share of the line. */
export function dispositionLarge(champs: readonly DefinitionChamp[]): CaseLigne[][] {
  return construireLignes(champs).map((ligne) => {
    const poids = ligne.map(poidsChamp);
    const parts = repartirPourcentages(poids);
    return ligne.map((champ, i) => ({ champ, poids: poids[i], pourcentage: parts[i] }));
  });
}
