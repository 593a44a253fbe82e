// Sharing a performance's fee among the artists who took part. Whole francs only: every
// share is an integer and the rounding remainder goes to the troupe, so the artists' shares
// plus the troupe's part always make the fee exactly.
import {
  calculerChamps,
  valeurInitiale,
  type DefinitionModule,
  type EnregistrementModule,
  type ValeursEnregistrement,
} from './catalogue';
import { MODULE5 } from './catalogue/caisse';
import { deux } from './dates';
import { formaterMontant, lireDecimal, lireNombre } from './money';

export type ModeRepartition = 'quote-parts' | 'egal';

export const LIBELLES_MODE: Readonly<Record<ModeRepartition, string>> = {
  'quote-parts': 'Quote-parts',
  egal: 'Partage égal',
};

export const NATURE_PARTAGE = 'Partage défraiements artistes';
export const STATUT_A_SOLDER = 'En attente solde';
export const CANAL_PAR_DEFAUT = 'Espèces contre reçu';
export const STATUT_CONGE = 'En congé';
/** The party of the troupe's own record. */
export const TIERS_TROUPE = 'Caisse troupe (part retenue)';

const texte = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

/** A whole number of francs, zero or more, as typed; null for anything else. */
export function lireMontantEntier(saisie: string): number | null {
  const n = lireDecimal(saisie);
  return n !== null && Number.isSafeInteger(n) && n >= 0 ? n : null;
}

/** A whole percentage from 0 to 100, as typed; null for anything else. */
export function lirePourcentage(saisie: string): number | null {
  const n = lireDecimal(saisie);
  return n !== null && Number.isInteger(n) && n >= 0 && n <= 100 ? n : null;
}

// ---------------------------------------------------------------- the performance

export interface Prestation {
  readonly reference: string;
  readonly date: string;
  readonly client: string;
  /** "Artistes alignés". */
  readonly alignes: number;
  readonly cachet: number;
  /** Why its fee cannot be shared, when it cannot. */
  readonly erreur?: string;
}

/** What the sharing needs of a module 3 record, and whether its fee can be shared. */
export function lirePrestation(e: ValeursEnregistrement): Prestation {
  const cachet = lireNombre(e.cachet_convenu);
  const base = {
    reference: texte(e.code_prestation),
    date: texte(e.date_sortie),
    client: texte(e.client_famille),
    alignes: lireNombre(e.effectif_deplace),
    cachet,
  };
  if (base.reference === '') {
    return { ...base, erreur: "Cette prestation n'a pas de N° contrat sortie : renseignez-le avant de répartir le cachet." };
  }
  if (!Number.isSafeInteger(cachet) || cachet <= 0) {
    return {
      ...base,
      erreur:
        cachet > 0
          ? "Le cachet global convenu n'est pas un montant entier : corrigez la prestation avant de le répartir."
          : "Cette prestation n'a pas de cachet global convenu : renseignez-le avant de le répartir.",
    };
  }
  return base;
}

// ---------------------------------------------------------------- the artists

export interface Artiste {
  readonly id: string;
  readonly nom: string;
  readonly role: string;
  /** "Quote-part par sortie", whole francs. */
  readonly quotePart: number;
  readonly exemple: boolean;
}

/**
 * The artists who may take part: not on leave, by name. Examples are offered only while no
 * real artist is recorded, so that a troupe's own list is never mixed with them.
 */
export function artistesDisponibles(fiches: readonly EnregistrementModule[]): Artiste[] {
  const reels = fiches.filter((f) => f.est_exemple !== true);
  const retenues = reels.length > 0 ? reels : fiches;
  return retenues
    .filter((f) => texte(f.statut) !== STATUT_CONGE)
    .map((f) => ({
      id: f.id,
      nom: texte(f.nom_artiste) || texte(f.matricule_membre) || f.id,
      role: texte(f.role_artistique),
      quotePart: Math.max(0, Math.floor(lireNombre(f.defraiement_sortie))),
      exemple: f.est_exemple === true,
    }))
    .sort((a, b) => a.nom.localeCompare(b.nom, 'fr'));
}

// ---------------------------------------------------------------- the rule

export interface DemandeRepartition {
  readonly cachet: number;
  /** One share per artist who took part (used by "Quote-parts"; only counted by "Partage égal"). */
  readonly parts: readonly number[];
  readonly mode: ModeRepartition;
  /** Whole percentage kept by the troupe in "Partage égal". */
  readonly pourcentageTroupe: number;
  readonly devise: string;
}

export interface ResultatRepartition {
  readonly parts: readonly number[];
  readonly totalArtistes: number;
  /** The fee less the artists' total; negative only when the sharing is refused. */
  readonly partTroupe: number;
  /** Why the sharing is refused, when it is. */
  readonly erreur?: string;
}

/**
 * The artists' shares and the troupe's part. "Quote-parts": each artist gets the given
 * share and the troupe keeps the rest. "Partage égal": the troupe keeps its percentage of
 * the fee, the rest is divided equally in whole francs, and what the division leaves goes
 * to the troupe as well.
 */
export function repartirCachet(d: DemandeRepartition): ResultatRepartition {
  const n = d.parts.length;
  let parts: number[];
  if (d.mode === 'egal') {
    const pourcentage = Math.min(100, Math.max(0, Math.floor(d.pourcentageTroupe)));
    const pourArtistes = Math.floor((d.cachet * (100 - pourcentage)) / 100);
    const chacun = n > 0 ? Math.floor(pourArtistes / n) : 0;
    parts = d.parts.map(() => chacun);
  } else {
    parts = d.parts.slice();
  }
  const totalArtistes = parts.reduce((a, b) => a + b, 0);
  const partTroupe = d.cachet - totalArtistes;
  const resultat = { parts, totalArtistes, partTroupe };
  if (n === 0) return { ...resultat, erreur: 'Cochez au moins un artiste qui a participé à la prestation.' };
  if (partTroupe < 0) {
    return {
      ...resultat,
      erreur: `Le cachet global convenu (${formaterMontant(d.cachet, d.devise)}) est inférieur au total des artistes (${formaterMontant(totalArtistes, d.devise)}) : réduisez les parts ou décochez des artistes.`,
    };
  }
  return resultat;
}

// ---------------------------------------------------------------- the cash-box records

/** The words that tie a cash-box record to the performance whose fee it shares. */
export const marqueRepartition = (reference: string): string => `Répartition du cachet « ${reference} »`;

/** Records of one sharing in the order they were written: the artists, then the troupe. */
const parCode = (fiches: readonly EnregistrementModule[]): EnregistrementModule[] =>
  fiches.slice().sort((a, b) => texte(a.code_operation).localeCompare(texte(b.code_operation), 'fr', { numeric: true }));

/** The cash-box records of an earlier sharing of this performance's fee, in their order. */
export function fichesDeRepartition(
  caisse: readonly EnregistrementModule[],
  reference: string,
): EnregistrementModule[] {
  const marque = marqueRepartition(reference);
  return parCode(caisse.filter((f) => f.nature_mouvement === NATURE_PARTAGE && texte(f.observations).includes(marque)));
}

export interface LigneRepartition {
  readonly nom: string;
  readonly role: string;
  readonly part: number;
}

export interface ContexteEcriture {
  readonly mode: ModeRepartition;
  readonly pourcentageTroupe: number;
  readonly maintenant?: Date;
  readonly module?: DefinitionModule;
}

/**
 * One cash-box record per artist and one for the troupe's part (always last), waiting to be
 * paid out; the notes carry the performance's reference so that a second sharing is seen.
 */
export function fichesCaisseRepartition(
  prestation: Prestation,
  lignes: readonly LigneRepartition[],
  partTroupe: number,
  c: ContexteEcriture,
): ValeursEnregistrement[] {
  const module = c.module ?? MODULE5;
  const maintenant = c.maintenant ?? new Date();
  const champCode = module.champs.find((ch) => ch.cle === 'code_operation');
  const code = champCode ? valeurInitiale(champCode, maintenant) : '';
  const champDate = module.champs.find((ch) => ch.cle === 'date_reglement');
  const date = champDate ? valeurInitiale(champDate, maintenant) : '';
  const entete = [marqueRepartition(prestation.reference), prestation.client].filter((t) => t !== '').join(' · ');
  const mode =
    c.mode === 'egal' ? `${LIBELLES_MODE.egal}, ${c.pourcentageTroupe} % gardés par la troupe` : LIBELLES_MODE['quote-parts'];
  const fiche = (position: number, tiers: string, montant: number, note: string) =>
    calculerChamps(module, {
      code_operation: `${code}-${deux(position)}`,
      date_reglement: date,
      tiers_concerne: tiers,
      nature_mouvement: NATURE_PARTAGE,
      canal_paiement: CANAL_PAR_DEFAUT,
      montant_attendu: montant,
      montant_verse: 0,
      statut: STATUT_A_SOLDER,
      observations: `${entete} · ${note}`,
      est_exemple: false,
    });
  return [
    ...lignes.map((l, i) => fiche(i + 1, l.nom, l.part, `Part artiste${l.role ? ` : ${l.role}` : ''}`)),
    fiche(lignes.length + 1, TIERS_TROUPE, partTroupe, `Part retenue caisse troupe (${mode})`),
  ];
}

/**
 * The sharing as an earlier one recorded it: the artists' records in their order, roles
 * taken from the artists' register by name, the troupe's record apart.
 */
export function repartitionEnregistree(
  fiches: readonly EnregistrementModule[],
  artistes: readonly EnregistrementModule[],
): { lignes: LigneRepartition[]; partTroupe: number } {
  const roles = new Map(artistes.map((a) => [texte(a.nom_artiste), texte(a.role_artistique)]));
  const ordre = parCode(fiches);
  const lignes: LigneRepartition[] = [];
  let partTroupe = 0;
  for (const f of ordre) {
    const montant = lireNombre(f.montant_attendu);
    if (texte(f.tiers_concerne) === TIERS_TROUPE) partTroupe += montant;
    else lignes.push({ nom: texte(f.tiers_concerne), role: roles.get(texte(f.tiers_concerne)) ?? '', part: montant });
  }
  return { lignes, partTroupe };
}
