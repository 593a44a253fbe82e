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
import { nouvelUuid } from './ids';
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
  /** The module 3 record's own identity: the mark its sharing's records carry. */
  readonly id: string;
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
    id: texte(e.id),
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

/** The words of the notes that tie a cash-box record to the performance whose fee it shares. */
export const mentionRepartition = (reference: string): string => `Répartition du cachet « ${reference} »`;

/**
 * Member that every cash-box record of a sharing carries besides its fields: the record id
 * of the performance (the mark by which the sharing is found again, whatever its notes say
 * and whichever other performance has the same contract number) and the whole sharing as
 * written, so that the sheet prints the amount that was shared and a record that was never
 * written, or deleted since, can be written again. It is no field of the cash box: the form
 * and the CSV export do not show it, and saving a record through the store keeps it.
 */
export const MEMBRE_REPARTITION = 'repartition_cachet';

/** One record of a sharing as it was planned. */
export interface FichePrevue {
  readonly id: string;
  readonly tiers: string;
  readonly role: string;
  readonly montant: number;
}

export interface MarqueRepartition {
  readonly prestation_id: string;
  readonly reference: string;
  readonly client: string;
  /** The fee as it was shared: the artists' shares plus the troupe's part. */
  readonly cachet: number;
  readonly mode: ModeRepartition;
  readonly pourcentage_troupe: number;
  /** Receipt number of the sharing ("-01", "-02"… follow it) and the records' date. */
  readonly code: string;
  readonly date: string;
  /** Every record of the sharing in writing order, the troupe's last. */
  readonly fiches: readonly FichePrevue[];
}

const estObjet = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);
const estMontant = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v >= 0;

function lireFichePrevue(v: unknown): FichePrevue | null {
  if (!estObjet(v) || typeof v.id !== 'string' || v.id === '' || !estMontant(v.montant)) return null;
  if (typeof v.tiers !== 'string' || typeof v.role !== 'string') return null;
  return { id: v.id, tiers: v.tiers, role: v.role, montant: v.montant };
}

/**
 * The mark of a cash-box record, or null when it has none or one that cannot be trusted (a
 * member damaged or made by hand: records whose shares do not make the fee shared, or that
 * name one record twice); such a record is then read like one an older version wrote.
 */
export function lireMarque(v: unknown): MarqueRepartition | null {
  if (!estObjet(v) || typeof v.prestation_id !== 'string' || v.prestation_id === '') return null;
  if (typeof v.reference !== 'string' || typeof v.client !== 'string') return null;
  if (typeof v.code !== 'string' || typeof v.date !== 'string') return null;
  if (v.mode !== 'egal' && v.mode !== 'quote-parts') return null;
  const pourcentage = v.pourcentage_troupe;
  if (typeof pourcentage !== 'number' || !Number.isInteger(pourcentage) || pourcentage < 0 || pourcentage > 100) return null;
  if (!estMontant(v.cachet) || v.cachet === 0 || !Array.isArray(v.fiches) || v.fiches.length < 2) return null;
  const fiches = v.fiches.map(lireFichePrevue);
  if (fiches.some((f) => f === null)) return null;
  const lues = fiches as FichePrevue[];
  if (new Set(lues.map((f) => f.id)).size !== lues.length) return null;
  if (lues.reduce((n, f) => n + f.montant, 0) !== v.cachet) return null;
  return {
    prestation_id: v.prestation_id,
    reference: v.reference,
    client: v.client,
    cachet: v.cachet,
    mode: v.mode,
    pourcentage_troupe: pourcentage,
    code: v.code,
    date: v.date,
    fiches: lues,
  };
}

/** Records of one sharing in the order they were written: the artists, then the troupe. */
const parCode = (fiches: readonly EnregistrementModule[]): EnregistrementModule[] =>
  fiches.slice().sort((a, b) => texte(a.code_operation).localeCompare(texte(b.code_operation), 'fr', { numeric: true }));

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
 * The sharing about to be written: one record per artist and one for the troupe's part
 * (always last), each with its identity drawn now, so that the same records can be written
 * again later under the same identities.
 */
export function planRepartition(
  prestation: Prestation,
  lignes: readonly LigneRepartition[],
  partTroupe: number,
  c: ContexteEcriture,
): MarqueRepartition {
  const module = c.module ?? MODULE5;
  const maintenant = c.maintenant ?? new Date();
  const champCode = module.champs.find((ch) => ch.cle === 'code_operation');
  const champDate = module.champs.find((ch) => ch.cle === 'date_reglement');
  const fiches: FichePrevue[] = [
    ...lignes.map((l) => ({ id: nouvelUuid(), tiers: l.nom, role: l.role, montant: l.part })),
    { id: nouvelUuid(), tiers: TIERS_TROUPE, role: '', montant: partTroupe },
  ];
  return {
    prestation_id: prestation.id,
    reference: prestation.reference,
    client: prestation.client,
    cachet: fiches.reduce((n, f) => n + f.montant, 0),
    mode: c.mode,
    pourcentage_troupe: c.pourcentageTroupe,
    code: champCode ? String(valeurInitiale(champCode, maintenant)) : '',
    date: champDate ? String(valeurInitiale(champDate, maintenant)) : '',
    fiches,
  };
}

/** The cash-box records of a sharing, waiting to be paid out, each carrying the mark. */
export function fichesDeMarque(marque: MarqueRepartition, module: DefinitionModule = MODULE5): ValeursEnregistrement[] {
  const entete = [mentionRepartition(marque.reference), marque.client].filter((t) => t !== '').join(' · ');
  const mode =
    marque.mode === 'egal'
      ? `${LIBELLES_MODE.egal}, ${marque.pourcentage_troupe} % gardés par la troupe`
      : LIBELLES_MODE['quote-parts'];
  const dernier = marque.fiches.length - 1;
  return marque.fiches.map((f, i) =>
    calculerChamps(module, {
      id: f.id,
      code_operation: `${marque.code}-${deux(i + 1)}`,
      date_reglement: marque.date,
      tiers_concerne: f.tiers,
      nature_mouvement: NATURE_PARTAGE,
      canal_paiement: CANAL_PAR_DEFAUT,
      montant_attendu: f.montant,
      montant_verse: 0,
      statut: STATUT_A_SOLDER,
      observations: `${entete} · ${
        i === dernier ? `Part retenue caisse troupe (${mode})` : `Part artiste${f.role ? ` : ${f.role}` : ''}`
      }`,
      est_exemple: false,
      [MEMBRE_REPARTITION]: marque,
    }),
  );
}

/** The records of a new sharing: the plan, then its records. */
export function fichesCaisseRepartition(
  prestation: Prestation,
  lignes: readonly LigneRepartition[],
  partTroupe: number,
  c: ContexteEcriture,
): ValeursEnregistrement[] {
  return fichesDeMarque(planRepartition(prestation, lignes, partTroupe, c), c.module);
}

/**
 * The sharing as records an older version wrote it (marked only by the notes): the artists'
 * records in their order, roles taken from the artists' register by name, the troupe's
 * record apart.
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

// ---------------------------------------------------------------- an earlier sharing

export interface RepartitionTrouvee {
  /** "incomplete" while records of the sharing are not in the cash box. */
  readonly etat: 'enregistree' | 'incomplete';
  /** The sharing's records found in the cash box, in writing order. */
  readonly fiches: readonly EnregistrementModule[];
  /** The records still to write, exactly as the sharing planned them. */
  readonly manquantes: readonly ValeursEnregistrement[];
  /** How many records the sharing has in all. */
  readonly prevues: number;
  /** What the sheet prints: the fee shared, which the shares and the troupe's part make. */
  readonly cachet: number;
  readonly lignes: readonly LigneRepartition[];
  readonly partTroupe: number;
  /** How the shares were computed; unknown for records an older version wrote. */
  readonly mode?: { readonly mode: ModeRepartition; readonly pourcentageTroupe: number };
  /** What changed since the sharing was written, in French. */
  readonly avertissements: readonly string[];
}

const nombreFiches = (n: number): string => `${n} fiche${n > 1 ? 's' : ''} de caisse`;

function avertissementCachet(prestation: Prestation, cachet: number, devise: string): string[] {
  if (prestation.cachet === cachet) return [];
  return [
    `Le cachet global convenu de la prestation est aujourd'hui de ${formaterMontant(prestation.cachet, devise)} ; la répartition enregistrée porte sur ${formaterMontant(cachet, devise)}. Le bordereau reprend le montant réparti ; pour répartir le nouveau montant, supprimez d'abord les fiches de cette répartition dans la caisse.`,
  ];
}

/**
 * The earlier sharing of this performance's fee, or null when there is none. Records that
 * carry a mark are matched only by it (the performance's record id), so two performances
 * with the same contract number never share a guard. Records an older version wrote carry
 * no mark: they are still recognised by the reference in their notes, when the performance
 * has no marked sharing and no marked sharing names them. Their amount shared is what they
 * add up to, the only figure they keep.
 */
export function trouverRepartition(
  caisse: readonly EnregistrementModule[],
  prestation: Prestation,
  artistes: readonly EnregistrementModule[],
  devise: string,
): RepartitionTrouvee | null {
  const marques = new Map<EnregistrementModule, MarqueRepartition>();
  const nommees = new Set<string>();
  for (const f of caisse) {
    const m = f[MEMBRE_REPARTITION] === undefined ? null : lireMarque(f[MEMBRE_REPARTITION]);
    if (!m) continue;
    marques.set(f, m);
    for (const prevue of m.fiches) nommees.add(prevue.id);
  }

  // One plan per sharing (keyed by its first record); should two devices have shared the
  // same fee, the one written first is kept and the other is pointed out.
  const plans = new Map<string, { marque: MarqueRepartition; debut: string }>();
  for (const [f, m] of marques) {
    if (prestation.id === '' || m.prestation_id !== prestation.id) continue;
    const cree = texte(f.cree_le);
    const connu = plans.get(m.fiches[0].id);
    if (!connu || cree < connu.debut) plans.set(m.fiches[0].id, { marque: m, debut: cree });
  }
  if (plans.size > 0) {
    const [plan, ...autres] = [...plans.values()]
      .sort((a, b) => a.debut.localeCompare(b.debut) || a.marque.fiches[0].id.localeCompare(b.marque.fiches[0].id))
      .map((p) => p.marque);
    // A record is found by its identity: an edit that lost the mark (a collaborator's form
    // sends only the fields) still counts.
    const parId = new Map(caisse.map((f) => [f.id, f]));
    const fiches = plan.fiches.flatMap((p) => parId.get(p.id) ?? []);
    const manquantes = fichesDeMarque(plan).filter((v) => !parId.has(String(v.id)));
    const avertissements = avertissementCachet(prestation, plan.cachet, devise);
    for (const p of plan.fiches) {
      const f = parId.get(p.id);
      const montant = f ? lireNombre(f.montant_attendu) : p.montant;
      if (montant !== p.montant) {
        avertissements.push(
          `La fiche de caisse « ${p.tiers} » porte ${formaterMontant(montant, devise)} au lieu des ${formaterMontant(p.montant, devise)} répartis.`,
        );
      }
    }
    const enTrop = autres.reduce((n, a) => n + a.fiches.filter((p) => parId.has(p.id)).length, 0);
    if (enTrop > 0) {
      avertissements.push(
        `Une autre répartition de cette prestation est aussi dans la caisse (${nombreFiches(enTrop)}) : vérifiez la caisse.`,
      );
    }
    const dernier = plan.fiches.length - 1;
    return {
      etat: manquantes.length > 0 ? 'incomplete' : 'enregistree',
      fiches,
      manquantes,
      prevues: plan.fiches.length,
      cachet: plan.cachet,
      lignes: plan.fiches.slice(0, dernier).map((p) => ({ nom: p.tiers, role: p.role, part: p.montant })),
      partTroupe: plan.fiches[dernier].montant,
      mode: { mode: plan.mode, pourcentageTroupe: plan.pourcentage_troupe },
      avertissements,
    };
  }

  if (prestation.reference === '') return null;
  const mention = mentionRepartition(prestation.reference);
  const anciennes = parCode(
    caisse.filter(
      (f) =>
        !marques.has(f) &&
        !nommees.has(f.id) &&
        f.nature_mouvement === NATURE_PARTAGE &&
        texte(f.observations).includes(mention),
    ),
  );
  if (anciennes.length === 0) return null;
  const { lignes, partTroupe } = repartitionEnregistree(anciennes, artistes);
  const cachet = lignes.reduce((n, l) => n + l.part, partTroupe);
  return {
    etat: 'enregistree',
    fiches: anciennes,
    manquantes: [],
    prevues: anciennes.length,
    cachet,
    lignes,
    partTroupe,
    avertissements: avertissementCachet(prestation, cachet, devise),
  };
}
