// What the main device does with one Wi-Fi pull: every delivered change is settled in one
// database transaction (applied through the record store, held back as a conflict with a
// newer local edit, or kept aside when it cannot be applied), together with the set of
// settled op_uuids, so that only changes this device durably holds are confirmed to the
// server, and a change delivered again is recognised and confirmed without a second write.
import Dexie from 'dexie';
import {
  CATALOGUE,
  moduleParTable,
  type EnregistrementModule,
  type ValeursEnregistrement,
} from '../engine/catalogue';
import { db, tableModule } from '../engine/db';
import { texteErreur } from '../engine/erreurs';
import { maintenantIso } from '../engine/ids';
import { ajouterEntreeJournal, sha256Hex } from '../engine/journal';
import { enregistrerEnsemble, supprimer } from '../engine/store';
import {
  ecrireConflitsConserves,
  lireConflitsConserves,
  versionDe,
  type Conflit,
} from '../security/conflits';
import type { Compte } from '../security/accounts';
import {
  ecrireInvitations,
  lireInvitations,
  type Invitation,
  type StatutInvitation,
} from '../security/invitations';
import { estMutationEnFile, estObjet, type MajCompte, type MajInvitation } from './protocol';

/** Journal name of a change that arrives without its author. */
export const UTILISATEUR_WIFI_DEFAUT = 'collab_wifi';

/** `meta` key of the op_uuids settled lately (newest last). */
export const CLE_OPS_WIFI_REGLEES = 'wifi_ops_reglees';
export const MAX_OPS_WIFI_REGLEES = 5000;
/** `meta` key of the delivered changes that could not be applied. */
export const CLE_WIFI_NON_APPLIQUEES = 'wifi_non_appliquees';

export const ACTION_NON_APPLIQUEE = 'MUTATION_WIFI_NON_APPLIQUEE';
export const RAISON_ILLISIBLE = 'Modification illisible.';
export const RAISON_TABLE_INCONNUE = "Table inconnue sur l'appareil maître.";
export const PREFIXE_RAISON_ECRITURE = 'Écriture impossible : ';

/** A delivered change kept aside, with why. */
export interface ModificationNonAppliquee {
  /** Its op_uuid, or a digest of the element when it has none. */
  readonly cle: string;
  readonly op_uuid: string | null;
  /** "table:id" when the element names them, else its key. */
  readonly cible: string;
  readonly utilisateur: string;
  readonly raison: string;
  readonly recue_le: string;
  /** The element as delivered. */
  readonly entree: unknown;
}

export interface Reglement {
  /** The op_uuids this device now durably holds: the ones to confirm. */
  readonly confirmees: readonly string[];
  /** Changes written to the registers. */
  readonly appliquees: number;
  /** Conflicts kept or brought up to date by this pull. */
  readonly conflits: readonly Conflit[];
  /** Changes kept aside, all told. */
  readonly nonAppliquees: number;
  /** An account or an invitation changed. */
  readonly equipeChangee: boolean;
}

export interface MisesAJourEquipe {
  readonly comptes_maj: readonly MajCompte[] | null;
  readonly invitations_maj: readonly MajInvitation[] | null;
}

/** Members the record store owns: a collaborator's values for them are not taken. */
const MEMBRES_MAGASIN = [
  'est_exemple',
  'est_formation',
  'version_enregistrement',
  'cree_le',
  'modifie_le',
  'op_uuid',
];

function sansMembresMagasin(record: ValeursEnregistrement): Record<string, unknown> {
  const copie: Record<string, unknown> = { ...record };
  for (const m of MEMBRES_MAGASIN) delete copie[m];
  return copie;
}

const estModification = (v: unknown): v is ModificationNonAppliquee =>
  estObjet(v) && typeof v.cle === 'string' && (v.op_uuid === null || typeof v.op_uuid === 'string');

// Readers hand back the database's own promise (no async wrapper), so that awaiting them
// inside a transaction keeps to it.
export function lireNonAppliquees(): Promise<ModificationNonAppliquee[]> {
  return db.meta
    .get(CLE_WIFI_NON_APPLIQUEES)
    .then((entree) => (Array.isArray(entree?.valeur) ? entree.valeur.filter(estModification) : []));
}

function lireOpsReglees(): Promise<string[]> {
  return db.meta
    .get(CLE_OPS_WIFI_REGLEES)
    .then((entree) =>
      Array.isArray(entree?.valeur)
        ? entree.valeur.filter((o): o is string => typeof o === 'string')
        : [],
    );
}

const RANG_INVITATION: Readonly<Record<StatutInvitation, number>> = {
  active: 0,
  reservee: 1,
  expiree: 2,
  consommee: 2,
  annulee: 2,
};
const rangInvitation = (statut: unknown): number | undefined =>
  typeof statut === 'string' && Object.hasOwn(RANG_INVITATION, statut)
    ? RANG_INVITATION[statut as StatutInvitation]
    : undefined;

function cleElement(element: unknown): { cle: string; op: string | null } {
  const op =
    estObjet(element) && typeof element.op_uuid === 'string' && element.op_uuid !== ''
      ? element.op_uuid
      : null;
  if (op !== null) return { cle: op, op };
  const texte = JSON.stringify(element) ?? String(element);
  return { cle: `sans-op:${sha256Hex(texte).slice(0, 32)}`, op: null };
}

function cibleElement(element: unknown, cle: string): string {
  if (!estObjet(element) || typeof element.table !== 'string' || element.table === '') return cle;
  const id = estObjet(element.record) ? element.record.id : element.id;
  return typeof id === 'string' && id !== '' ? `${element.table}:${id}` : cle;
}

const auteur = (element: unknown): string =>
  estObjet(element) && typeof element.utilisateur === 'string' && element.utilisateur !== ''
    ? element.utilisateur
    : UTILISATEUR_WIFI_DEFAUT;

/** The account with a first access's credentials laid on it; undefined when there is nothing to lay. */
function compteMisAJour(compte: Compte | undefined, m: MajCompte): Compte | undefined {
  // Any other salt: the owner has reset the account since, and that decision stands.
  if (!compte || compte.sel_hex !== m.sel_hex_precedent) return undefined;
  if (
    compte.sel_hex === m.sel_hex &&
    compte.pin_hash_hex === m.pin_hash_hex &&
    compte.mot_de_passe_hash_hex === m.mot_de_passe_hash_hex &&
    compte.premier_acces === false
  ) {
    return undefined;
  }
  return {
    ...compte,
    sel_hex: m.sel_hex,
    pin_hash_hex: m.pin_hash_hex,
    mot_de_passe_hash_hex: m.mot_de_passe_hash_hex,
    premier_acces: false,
  };
}

/** The invitation list with the server's statuses laid on, forward only; undefined when none moves. */
function invitationsAvancees(
  liste: readonly Invitation[],
  maj: readonly MajInvitation[],
): Invitation[] | undefined {
  let changees = 0;
  const suite = liste.map((invitation) => {
    let courante = invitation;
    for (const m of maj) {
      const rang = rangInvitation(m.statut);
      const rangLocal = rangInvitation(courante.statut);
      if (
        String(courante.code) !== m.code ||
        rang === undefined ||
        rangLocal === undefined ||
        rang <= rangLocal
      ) {
        continue;
      }
      courante = { ...courante, statut: m.statut as StatutInvitation };
    }
    if (courante !== invitation) changees += 1;
    return courante;
  });
  return changees > 0 ? suite : undefined;
}

/** Stops a settling that no longer runs in its transaction, before a write escapes it. */
function resterDansLaTransaction(): void {
  if (!Dexie.currentTransaction) throw new Error('Règlement Wi-Fi sorti de sa transaction.');
}

interface Groupe {
  readonly table: string;
  readonly utilisateur: string;
  readonly records: ValeursEnregistrement[];
  readonly ids: Set<string>;
}

/**
 * Settles `elements` inside the caller's transaction (module tables, `journal`, `meta`,
 * `comptes`). Any failed write throws and the caller's transaction is then undone whole.
 * Every `await` here waits on a database operation, or on a helper that ends with one:
 * awaiting a promise that settles without one leaves the transaction's zone, and later
 * writes would escape it (the checks below stop the settling instead).
 */
async function reglerDansTransaction(
  elements: readonly unknown[],
  maj: MisesAJourEquipe,
  raisonImposee?: string,
): Promise<Reglement> {
  const maintenant = maintenantIso();
  const ops = await lireOpsReglees();
  const lus = await lireConflitsConserves();
  const conserves: Conflit[] = [...lus];
  const nonAppliquees = await lireNonAppliquees();
  const tenues = new Set<string>([
    ...ops,
    ...lus.map((c) => c.opWifi),
    ...nonAppliquees.map((n) => n.cle),
  ]);
  const confirmees: string[] = [];
  const nouvellesOps: string[] = [];
  const conflitsTouches = new Map<string, Conflit>();
  let appliquees = 0;
  let nonAppliqueesChangees = false;

  // Consecutive upserts of one table by one author are written in one batch of the store.
  let groupe: Groupe | null = null;
  const vider = (g: Groupe): Promise<unknown> => {
    groupe = null;
    return enregistrerEnsemble(g.table, g.records, g.utilisateur);
  };
  const lireLocal = async (
    table: string,
    id: string,
  ): Promise<EnregistrementModule | undefined> => {
    if (groupe && groupe.table === table && groupe.ids.has(id)) await vider(groupe);
    return tableModule(table).get(id);
  };
  const tenir = (cle: string, op: string | null) => {
    tenues.add(cle);
    if (op === null) return;
    nouvellesOps.push(op);
    confirmees.push(op);
  };
  const mettreDeCote = async (element: unknown, cle: string, op: string | null, raison: string) => {
    if (groupe) await vider(groupe);
    const utilisateur = auteur(element);
    const cible = cibleElement(element, cle);
    nonAppliquees.push({
      cle,
      op_uuid: op,
      cible,
      utilisateur,
      raison,
      recue_le: maintenant,
      entree: element,
    });
    nonAppliqueesChangees = true;
    await ajouterEntreeJournal(utilisateur, ACTION_NON_APPLIQUEE, cible, raison);
    tenir(cle, op);
  };

  for (const element of elements) {
    resterDansLaTransaction();
    const { cle, op } = cleElement(element);
    if (tenues.has(cle)) {
      // Delivered again (the last confirmation did not reach the server): confirmed again only.
      if (op !== null) confirmees.push(op);
      continue;
    }
    if (raisonImposee !== undefined) {
      await mettreDeCote(element, cle, op, raisonImposee);
      continue;
    }
    if (!estMutationEnFile(element)) {
      await mettreDeCote(element, cle, op, RAISON_ILLISIBLE);
      continue;
    }
    if (!moduleParTable(element.table)) {
      await mettreDeCote(element, cle, op, RAISON_TABLE_INCONNUE);
      continue;
    }
    const utilisateur = auteur(element);
    if (element.type === 'delete') {
      if (groupe) await vider(groupe);
      await supprimer(element.table, [element.id], utilisateur);
      appliquees += 1;
      tenir(cle, op);
      continue;
    }

    const { table } = element;
    const id = element.record.id;
    const local = await lireLocal(table, id);
    if (local && local.op_uuid === element.op_uuid) {
      tenir(cle, op);
      continue;
    }
    const base = element.version_base ?? 0;
    const recu = sansMembresMagasin(element.record);
    if (local && base < versionDe(local)) {
      // The collaborator edited an older version than this device holds: the owner chooses.
      const distant: EnregistrementModule = {
        ...recu,
        id,
        op_uuid: element.op_uuid,
        version_enregistrement: base + 1,
        cree_le: local.cree_le,
        modifie_le: maintenant,
        est_exemple: local.est_exemple === true,
        est_formation: false,
      };
      const conflit: Conflit = {
        table,
        id,
        local,
        distant,
        source: 'wifi',
        opWifi: element.op_uuid,
      };
      const position = conserves.findIndex((c) => c.table === table && c.id === id);
      if (position >= 0) conserves[position] = conflit;
      else conserves.push(conflit);
      conflitsTouches.set(`${table}|${id}`, conflit);
      tenir(cle, op);
      continue;
    }
    if (!groupe || groupe.table !== table || groupe.utilisateur !== utilisateur) {
      if (groupe) await vider(groupe);
      groupe = { table, utilisateur, records: [], ids: new Set() };
    }
    groupe.records.push({ ...recu, id, op_uuid: element.op_uuid });
    groupe.ids.add(id);
    appliquees += 1;
    tenir(cle, op);
  }
  if (groupe) await vider(groupe);

  // The server's own account and invitation changes: idempotent, laid again at every pull.
  let equipeChangee = false;
  for (const m of maj.comptes_maj ?? []) {
    resterDansLaTransaction();
    const compte = compteMisAJour(await db.comptes.get(m.id), m);
    if (!compte) continue;
    await db.comptes.put(compte);
    equipeChangee = true;
  }
  if (maj.invitations_maj && maj.invitations_maj.length > 0) {
    resterDansLaTransaction();
    const invitations = invitationsAvancees(await lireInvitations(), maj.invitations_maj);
    if (invitations) {
      await ecrireInvitations(invitations);
      equipeChangee = true;
    }
  }
  resterDansLaTransaction();
  if (nouvellesOps.length > 0) {
    await db.meta.put({
      cle: CLE_OPS_WIFI_REGLEES,
      valeur: [...ops, ...nouvellesOps].slice(-MAX_OPS_WIFI_REGLEES),
    });
  }
  if (conflitsTouches.size > 0) await ecrireConflitsConserves(conserves);
  if (nonAppliqueesChangees)
    await db.meta.put({ cle: CLE_WIFI_NON_APPLIQUEES, valeur: nonAppliquees });
  return {
    confirmees: [...new Set(confirmees)],
    appliquees,
    conflits: [...conflitsTouches.values()],
    nonAppliquees: nonAppliquees.length,
    equipeChangee,
  };
}

function enTransaction(
  elements: readonly unknown[],
  maj: MisesAJourEquipe,
  raisonImposee?: string,
): Promise<Reglement> {
  const tables = CATALOGUE.map((m) => tableModule(m.table));
  return db.transaction('rw', [...tables, db.journal, db.meta, db.comptes], () =>
    reglerDansTransaction(elements, maj, raisonImposee),
  );
}

const SANS_EQUIPE: MisesAJourEquipe = { comptes_maj: null, invitations_maj: null };

export interface OptionsReglement {
  /**
   * One change per transaction (after a failed pull): a change that cannot be written is
   * then kept aside with the error instead of holding back the others for ever.
   */
  readonly unParUn?: boolean;
}

/**
 * Settles one pull, all of it in one transaction; a failure rejects and nothing is
 * written (the caller confirms nothing, the server hands the same changes again). One by
 * one, a change whose own settling cannot be stored at all is left out of the
 * confirmation, and the server hands it again.
 */
export async function reglerTirage(
  tirage: { readonly mutations: readonly unknown[] } & MisesAJourEquipe,
  options: OptionsReglement = {},
): Promise<Reglement> {
  if (!options.unParUn) return enTransaction(tirage.mutations, tirage);
  const confirmees: string[] = [];
  const conflits: Conflit[] = [];
  let appliquees = 0;
  let nonAppliquees: number | undefined;
  for (const element of tirage.mutations) {
    let r: Reglement;
    try {
      r = await enTransaction([element], SANS_EQUIPE);
    } catch (e) {
      try {
        r = await enTransaction([element], SANS_EQUIPE, PREFIXE_RAISON_ECRITURE + texteErreur(e));
      } catch {
        continue;
      }
    }
    confirmees.push(...r.confirmees);
    conflits.push(...r.conflits);
    appliquees += r.appliquees;
    nonAppliquees = r.nonAppliquees;
  }
  let equipeChangee = false;
  try {
    equipeChangee = (await enTransaction([], tirage)).equipeChangee;
  } catch {
    // the server sends its account and invitation changes again at the next pull
  }
  return {
    confirmees,
    appliquees,
    conflits,
    nonAppliquees: nonAppliquees ?? (await lireNonAppliquees().catch(() => [])).length,
    equipeChangee,
  };
}
