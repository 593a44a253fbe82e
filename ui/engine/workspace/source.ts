// Where the workspace reads records and sends writes. On the main device (and in training
// mode) that is the local database through the record store; in a collaborator's browser
// it is the shared snapshot, and writes travel to the main device as mutations.
import type { DefinitionModule, EnregistrementModule } from '../catalogue';
import { parcourirParPages, TAILLE_PAGE } from '../db';
import { maintenantIso, nouvelUuid } from '../ids';
import { enregistrer, enregistrerLot, supprimer } from '../store';
import { texteRecherche } from './recherche';
import { trierParModification } from './tri';

export interface ResultatEcriture {
  readonly ok: boolean;
  readonly message?: string;
  readonly enregistrement?: EnregistrementModule;
  /** A version conflict: the resolution dialog takes over. */
  readonly conflit?: boolean;
}

export interface ResultatSuppression {
  readonly ok: boolean;
  readonly message?: string;
  /** The ids actually deleted (all of them, or those sent before a refusal). */
  readonly supprimes: readonly string[];
}

export interface SourceDonnees {
  /**
   * Every record of the module, newest change first. A long register read in pages hands
   * its first page, in the same order, to `premierePage` while the rest is read (the list
   * paints it at once); a short one, or the shared snapshot, never calls it.
   */
  charger(
    module: DefinitionModule,
    premierePage?: (partiel: EnregistrementModule[]) => void,
  ): Promise<EnregistrementModule[]>;
  /** Saves form values; `versionBase` is the edited record's version, null for a new one. */
  sauver(
    module: DefinitionModule,
    valeurs: Readonly<Record<string, unknown>>,
    versionBase: number | null,
  ): Promise<ResultatEcriture>;
  supprimer(module: DefinitionModule, ids: readonly string[]): Promise<ResultatSuppression>;
  /**
   * Saves many new records a batch per transaction, calling `apresLot` after each committed
   * batch; only where the records stay on this device.
   */
  sauverLot?(
    module: DefinitionModule,
    valeurs: readonly Readonly<Record<string, unknown>>[],
    apresLot: (faits: number) => Promise<void>,
  ): Promise<void>;
}

/**
 * All records of a table, read in pages so that a large register loads without a freeze.
 * Each page's searchable texts are prepared while the database reads the next one, so the
 * first keystroke after opening finds them ready instead of preparing 10,000 at once.
 */
async function lireParPages(
  table: string,
  garder: (e: EnregistrementModule) => boolean,
  premierePage?: (partiel: EnregistrementModule[]) => void,
): Promise<EnregistrementModule[]> {
  const tous: EnregistrementModule[] = [];
  let pages = 0;
  await parcourirParPages(table, (page) => {
    const gardes = page.filter(garder);
    tous.push(...gardes);
    pages += 1;
    // A full first page means more follow: show it now rather than after the whole read,
    // and before its search texts, which the first paint does not need.
    if (pages === 1 && page.length === TAILLE_PAGE && premierePage) premierePage(trierParModification(tous.slice()));
    for (const e of gardes) texteRecherche(e);
  });
  return tous;
}

/** The local database, ordinary or training records. */
export function sourceLocale(utilisateur: string, formation: boolean): SourceDonnees {
  return {
    async charger(module, premierePage) {
      const garder = (e: EnregistrementModule) => (e.est_formation === true) === formation;
      return trierParModification(await lireParPages(module.table, garder, premierePage));
    },
    async sauver(module, valeurs) {
      const enregistrement = await enregistrer(module.table, valeurs, utilisateur, formation);
      return { ok: true, enregistrement };
    },
    async supprimer(module, ids) {
      await supprimer(module.table, ids, utilisateur);
      return { ok: true, supprimes: ids.slice() };
    },
    async sauverLot(module, valeurs, apresLot) {
      await enregistrerLot(module.table, valeurs, utilisateur, formation, { apresLot });
    },
  };
}

// ---- Collaborator mode ----

export type Mutation =
  | {
      readonly type: 'upsert';
      readonly table: string;
      readonly record: EnregistrementModule;
      readonly base_version?: number;
    }
  | { readonly type: 'delete'; readonly table: string; readonly id: string };

/** The answer of the collaborator client's sending of one mutation. */
export interface ReponseMutation {
  readonly ok: boolean;
  readonly message?: string;
  readonly horsLigne?: boolean;
  readonly conflit?: boolean;
  readonly record?: EnregistrementModule;
}

export interface ConnexionCollaborateur {
  /** The shared tables of the last snapshot, by table name. */
  readonly tables: () => Readonly<Record<string, readonly EnregistrementModule[]>>;
  readonly envoyerMutation: (mutation: Mutation) => Promise<ReponseMutation>;
  /** Calls back when a new snapshot arrived; returns the unsubscription. */
  readonly abonner?: (rappel: () => void) => () => void;
}

/** The record sent for an upsert: completed with the bookkeeping the main device expects. */
export function completerPourEnvoi(
  valeurs: Readonly<Record<string, unknown>>,
  versionBase: number | null,
  maintenant: string = maintenantIso(),
): EnregistrementModule {
  const id = typeof valeurs.id === 'string' && valeurs.id !== '' ? valeurs.id : nouvelUuid();
  const creeLe =
    typeof valeurs.cree_le === 'string' && valeurs.cree_le !== '' ? valeurs.cree_le : maintenant;
  return {
    ...valeurs,
    id,
    op_uuid: nouvelUuid(),
    version_enregistrement: (versionBase ?? 0) + 1,
    cree_le: creeLe,
    modifie_le: maintenant,
    est_exemple: false,
    est_formation: false,
  };
}

export function sourceCollaborateur(connexion: ConnexionCollaborateur): SourceDonnees {
  return {
    async charger(module) {
      const partagees = connexion.tables()[module.table] ?? [];
      return trierParModification(partagees.filter((e) => e.est_formation !== true));
    },
    async sauver(module, valeurs, versionBase) {
      const record = completerPourEnvoi(valeurs, versionBase);
      const mutation: Mutation =
        versionBase === null
          ? { type: 'upsert', table: module.table, record }
          : { type: 'upsert', table: module.table, record, base_version: versionBase };
      const reponse = await connexion.envoyerMutation(mutation);
      if (reponse.conflit) {
        return {
          ok: false,
          conflit: true,
          message:
            reponse.message ||
            'Conflit détecté : choisissez la version dans la fenêtre de résolution.',
        };
      }
      if (reponse.ok && reponse.horsLigne) {
        return {
          ok: true,
          enregistrement: reponse.record ?? record,
          message:
            reponse.message ||
            'Hors ligne : fiche enregistrée en brouillon et mise en attente de synchronisation.',
        };
      }
      if (reponse.ok) return { ok: true, enregistrement: reponse.record ?? record };
      return { ok: false, message: reponse.message || "Enregistrement refusé par l'appareil maître." };
    },
    async supprimer(module, ids) {
      const supprimes: string[] = [];
      for (const id of ids) {
        const reponse = await connexion.envoyerMutation({ type: 'delete', table: module.table, id });
        if (!reponse.ok) {
          return {
            ok: false,
            supprimes,
            message: reponse.message || "Suppression refusée par l'appareil maître.",
          };
        }
        supprimes.push(id);
      }
      return { ok: true, supprimes };
    },
  };
}
