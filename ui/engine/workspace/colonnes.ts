// Which columns the list shows (six on wide screens, three on phones), their phone
// headers, alignment and the phone totals row.
import type { DefinitionChamp, DefinitionModule, EnregistrementModule } from '../catalogue';
import { champParCle } from '../catalogue';
import { estChampMontant, lireDecimal } from '../money';
import { normaliserRecherche } from './recherche';

export type Alignement = 'gauche' | 'centre' | 'droite';

export const estMontant = (champ: DefinitionChamp): boolean =>
  estChampMontant(champ.cle, champ.type);

function champsDesColonnes(module: DefinitionModule): DefinitionChamp[] {
  return module.colonnes
    .map((cle) => champParCle(module, cle))
    .filter((c): c is DefinitionChamp => c !== undefined);
}

/** The first six columns of the wide table. */
export function colonnesLarges(module: DefinitionModule): DefinitionChamp[] {
  return champsDesColonnes(module).slice(0, 6);
}

/** At most three columns for a narrow window: the first, the first amount, the status last. */
export function colonnesTelephone(module: DefinitionModule): DefinitionChamp[] {
  const colonnes = champsDesColonnes(module);
  if (colonnes.length === 0) return [];
  const [premiere, ...suivantes] = colonnes;
  const statut = colonnes.find((c) => c.type === 'statut');
  const montant = suivantes.find(estMontant);
  const places = statut ? 2 : 3;
  const prises: DefinitionChamp[] = [premiere];
  for (const c of suivantes) {
    if (prises.length >= places) break;
    if (c !== statut && c !== montant) prises.push(c);
  }
  if (montant && !prises.includes(montant)) {
    if (prises.length < places || prises.length < 2) prises.push(montant);
    else prises[prises.length - 1] = montant;
  }
  if (statut && !prises.includes(statut)) prises.push(statut);
  return prises;
}

/** Short header of a phone column. */
export function enteteCourt(champ: DefinitionChamp): string {
  if (champ.type === 'statut') return 'Statut';
  const libelle = champ.libelle.replace(/\([^)]*\)/g, '').replace(/\s+/g, ' ').trim();
  const n = normaliserRecherche(libelle);
  if (/^(n°|ref\.|numero\b|reference\b)/.test(n)) return 'Réf.';
  if (n.startsWith('categorie')) return 'Cat.';
  if (n.startsWith('date')) return 'Date';
  if (n.startsWith('montant') || n.startsWith('total')) return 'Montant';
  if (n.startsWith('prix') || n.startsWith('valeur')) return 'Prix';
  if (libelle.length <= 12) return libelle;
  const premier = libelle.split(' ')[0];
  return premier.length >= 3 && premier.length <= 12 ? premier : libelle;
}

/** Amounts and counts to the right, status and dates centred, the rest to the left. */
export function alignementColonne(champ: DefinitionChamp): Alignement {
  if (champ.type === 'entier' || estMontant(champ)) return 'droite';
  if (champ.type === 'statut' || champ.type === 'date') return 'centre';
  return 'gauche';
}

// Smallest comfortable width (px) of a column by type, and its share of any space left.
function mesureColonne(champ: DefinitionChamp): { minimum: number; part: number } {
  if (champ.type === 'date') return { minimum: 96, part: 0.2 };
  if (estMontant(champ)) return { minimum: 80, part: 1.2 };
  if (champ.type === 'entier') return { minimum: 72, part: 0.3 };
  if (champ.type === 'statut') return { minimum: 96, part: 1 };
  if (champ.type === 'select') return { minimum: 96, part: 1.6 };
  return { minimum: 80, part: 2 };
}

function mesuresColonnes(colonnes: readonly DefinitionChamp[]): { minimum: number; part: number }[] {
  // The first column also carries the example mark.
  return colonnes.map((c, i) => {
    const m = mesureColonne(c);
    return i === 0 ? { ...m, minimum: m.minimum + 20 } : m;
  });
}

/** The space (px) the columns need at their smallest comfortable widths. */
export function largeurMinimaleColonnes(colonnes: readonly DefinitionChamp[]): number {
  return mesuresColonnes(colonnes).reduce((t, m) => t + m.minimum, 0);
}

/**
 * Column widths in px for the space left by the check box and action columns: every
 * column gets its minimum, the rest is shared by type; too little space shrinks all alike.
 */
export function largeursColonnes(colonnes: readonly DefinitionChamp[], disponible: number): number[] {
  const mesures = mesuresColonnes(colonnes);
  const minimum = mesures.reduce((t, m) => t + m.minimum, 0);
  if (disponible <= minimum) {
    return mesures.map((m) => Math.floor((m.minimum * Math.max(0, disponible)) / Math.max(1, minimum)));
  }
  const parts = mesures.reduce((t, m) => t + m.part, 0);
  const reste = disponible - minimum;
  return mesures.map((m) => Math.floor(m.minimum + (reste * m.part) / parts));
}

/** Sum of an amount column, non-numeric values skipped, rounded to hundredths. */
export function sommeColonne(
  enregistrements: readonly EnregistrementModule[],
  cle: string,
): number {
  let total = 0;
  for (const e of enregistrements) {
    const v = e[cle];
    const n = typeof v === 'number' ? v : typeof v === 'string' ? (lireDecimal(v) ?? NaN) : NaN;
    if (Number.isFinite(n)) total += n;
  }
  return Math.round(total * 100) / 100;
}
