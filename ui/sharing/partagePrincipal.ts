// The main device's side of Wi-Fi sharing: the native commands with their no-host answers,
// the snapshot of the local database, the start/stop toggle, the 2-second pull that brings
// collaborators' changes into the record store (settled, then confirmed to the server),
// and device revocation.
//
// The snapshot is published only when local data changed since the last publish, and then
// only the registers whose records changed (and the small lists whose text changed): at
// 5 × 10,000 records rebuilding and sending it whole every 2 seconds kept the page busy.
// Changes are counted from the database's own mutation events (any writer: screens, backup
// restore, conflict settling), which also name the registers, and from the operations below.
import Dexie from 'dexie';
import { APPLICATION, CATALOGUE, type EnregistrementModule } from '../engine/catalogue';
import { db, parcourirParPages, tableModule } from '../engine/db';
import { ajouterEntreeJournal } from '../engine/journal';
import {
  CLE_STRUCTURE,
  abonnerStructure,
  definirPublicationInstantane,
  fusionnerStructure,
  lireStructureCourante,
} from '../engine/settings';
import { nouvelUuid } from '../engine/ids';
import { lireTombstones } from '../engine/store';
import { ponteNatif, texteErreurNative, type PonteNatif } from '../native/bridge';
import { lireConflitsConserves, poserConflitsConserves } from '../security/conflits';
import { CLE_INVITATIONS, type Invitation } from '../security/invitations';
import { identifiantJournal } from '../security/session';
import {
  PORT_WIFI_DEFAUT,
  estInvitationFil,
  estReponseConfirmation,
  estReponsePublication,
  estStatutServeur,
  estTirage,
  lireJson,
  type Instantane,
  type ReponseConfirmation,
  type SessionWifi,
  type StatutServeur,
  type Tirage,
} from './protocol';
import { SuiviPublication, type InstantanePartiel } from './publicationIncrementale';
import { clesEcrites, TextesRegistres } from './textesRegistres';
import { lireNonAppliquees, reglerTirage, type Reglement } from './reglementWifi';

export const STATUT_INITIAL: StatutServeur = Object.freeze({
  actif: false,
  ip: '127.0.0.1',
  port: PORT_WIFI_DEFAUT,
  url_base: '',
  sessions: Object.freeze([]) as readonly SessionWifi[],
  revision: 0,
  erreur_etat: '',
});

export const INTERVALLE_TIRAGE_MS = 2000;

export const MESSAGE_SANS_HOTE =
  "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.";
export const MESSAGE_ARRET =
  'Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.';
export const PREFIXE_ECHEC_BASCULE = 'Impossible de basculer le serveur Wi-Fi local : ';
export const PREFIXE_ECHEC_REVOCATION = "Révocation de l'appareil impossible : ";
export const MESSAGE_REPONSE_ILLISIBLE = 'réponse illisible du serveur Wi-Fi local.';

export const messageDemarrage = (urlBase: string): string =>
  `Partage Wi-Fi local actif sur ${urlBase}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`;
export const messageRevocation = (libelle: string): string =>
  `Appareil « ${libelle} » déconnecté et révoqué immédiatement.`;
export const PREFIXE_ERREUR_ETAT = 'État Wi-Fi non enregistré : ';
/** The Wi-Fi card's line about the delivered changes kept aside. */
export const texteNonAppliquees = (n: number): string =>
  n > 1
    ? `${n} modifications Wi-Fi non appliquées : gardées de côté sur cet appareil (voir le journal).`
    : `${n} modification Wi-Fi non appliquée : gardée de côté sur cet appareil (voir le journal).`;
/** "identifiant (appareil)", as the journal and the messages name a device. */
export const libelleAppareil = (s: Pick<SessionWifi, 'identifiant' | 'device_label'>): string =>
  `${s.identifiant} (${s.device_label})`;

export interface ResultatPartage {
  readonly ok: boolean;
  readonly message: string;
}

// ---------------------------------------------------------------- native commands

const illisible = (): Error => new Error(MESSAGE_REPONSE_ILLISIBLE);

/** Starts the server (an error text rejects); without a host, the initial status on the page's origin. */
export async function demarrerServeurWifi(
  ponte: PonteNatif | undefined,
  snapshotJson: string,
  port: number = PORT_WIFI_DEFAUT,
): Promise<StatutServeur> {
  if (!ponte) return { ...STATUT_INITIAL, url_base: globalThis.location?.origin ?? '' };
  const statut = lireJson(
    await ponte.invoke('demarrer_serveur_wifi', { port, snapshotJson }),
    estStatutServeur,
  );
  if (!statut) throw illisible();
  return statut;
}

export async function arreterServeurWifi(ponte: PonteNatif | undefined): Promise<{ ok: true }> {
  if (ponte) await ponte.invoke('arreter_serveur_wifi');
  return { ok: true };
}

/** The server's status; the initial status without a host or when it cannot be read. */
export async function etatServeurWifi(ponte: PonteNatif | undefined): Promise<StatutServeur> {
  if (!ponte) return STATUT_INITIAL;
  try {
    return lireJson(await ponte.invoke('etat_serveur_wifi'), estStatutServeur) ?? STATUT_INITIAL;
  } catch {
    return STATUT_INITIAL;
  }
}

/**
 * Publishes the snapshot in pieces: sent as one message, a snapshot of 5 × 10,000 records
 * held the page for close to a second (one stringify, the bridge's own, then the copy).
 * `partiel`: only the members given replace the host's, and only the registers named.
 */
export async function publierInstantaneWifi(
  ponte: PonteNatif | undefined,
  instantane: Instantane | InstantanePartiel,
  partiel = false,
  textes: ReadonlyMap<string, readonly string[]> = new Map(),
): Promise<{ ok: boolean; revision: number }> {
  if (!ponte) return { ok: false, revision: 0 };
  const commande = partiel ? 'maj_snapshot_wifi_partiel' : 'maj_snapshot_wifi_morceau';
  const envoi = nouvelUuid();
  let enAttente: string | undefined;
  for await (const morceau of morceauxInstantane(instantane, TAILLE_MORCEAU, textes)) {
    if (enAttente !== undefined) {
      await ponte.invoke(commande, {
        envoi,
        morceau: enAttente,
        dernier: false,
      });
    }
    enAttente = morceau;
  }
  const r = lireJson(
    await ponte.invoke(commande, {
      envoi,
      morceau: enAttente ?? '',
      dernier: true,
    }),
    estReponsePublication,
  );
  if (!r) throw illisible();
  return r;
}

const TIRAGE_VIDE: Tirage = Object.freeze({
  mutations: [],
  comptes_maj: null,
  invitations_maj: null,
  sessions: [],
  revision: 0,
  erreur_etat: '',
});

export async function tirerMutationsWifi(ponte: PonteNatif | undefined): Promise<Tirage> {
  if (!ponte) return TIRAGE_VIDE;
  const r = lireJson(await ponte.invoke('tirer_mutations_wifi'), estTirage);
  if (!r) throw illisible();
  return r;
}

/** Tells the server these queued changes are settled here, so it drops them. */
export async function confirmerMutationsWifi(
  ponte: PonteNatif | undefined,
  opUuids: readonly string[],
): Promise<ReponseConfirmation> {
  if (!ponte) return { ok: true, restantes: 0, erreur_etat: '' };
  const r = lireJson(
    await ponte.invoke('confirmer_mutations_wifi', { op_uuids: JSON.stringify(opUuids) }),
    estReponseConfirmation,
  );
  if (!r) throw illisible();
  return r;
}

export async function revoquerSessionWifi(
  ponte: PonteNatif | undefined,
  token: string,
): Promise<{ ok: true }> {
  if (ponte) await ponte.invoke('revoquer_session_wifi', { token });
  return { ok: true };
}

// ---------------------------------------------------------------- snapshot

/** Each copy gets `expire_le_ms` from `expire_le` when it lacks a number. */
function invitationsPourServeur(liste: readonly Invitation[]): Invitation[] {
  return liste.map((i) =>
    typeof i.expire_le_ms === 'number' && Number.isFinite(i.expire_le_ms)
      ? { ...i }
      : { ...i, expire_le_ms: Date.parse(String(i.expire_le)) },
  );
}

/**
 * A register's shared records (training ones left out), in key order. In pages, not through a
 * filtered cursor: one callback per record cost about a second per 10,000 records in the window.
 */
async function lireRegistrePartage(table: string): Promise<EnregistrementModule[]> {
  const enregistrements: EnregistrementModule[] = [];
  await parcourirParPages(table, (page) => {
    for (const r of page) if (r.est_formation !== true) enregistrements.push(r);
  });
  return enregistrements;
}

/** Every register the snapshot holds, in its order. */
const TABLES_MODULES: readonly string[] = CATALOGUE.map((m) => m.table);

/**
 * The local data the server serves: everything but training records and the journal.
 * `registres`: only these registers are read (the others are left out of `tables`).
 */
export async function construireInstantane(
  registres: readonly string[] = TABLES_MODULES,
): Promise<Instantane> {
  const tablesModules = CATALOGUE.map((m) => tableModule(m.table));
  return db.transaction('r', [...tablesModules, db.comptes, db.meta, db.parametres], async () => {
    const structureStockee = await db.parametres.get(CLE_STRUCTURE);
    const invitationsStockees = await db.meta.get(CLE_INVITATIONS);
    const tables: Record<string, EnregistrementModule[]> = {};
    for (const module of CATALOGUE) {
      if (!registres.includes(module.table)) continue;
      tables[module.table] = await lireRegistrePartage(module.table);
    }
    return {
      app_nom: APPLICATION.nom,
      app_version: APPLICATION.version,
      identifiant_paquet: APPLICATION.identifiantPaquet,
      structure: structureStockee
        ? fusionnerStructure(structureStockee.valeur)
        : lireStructureCourante(),
      comptes: await db.comptes.toArray(),
      invitations: invitationsPourServeur(
        Array.isArray(invitationsStockees?.valeur)
          ? invitationsStockees.valeur.filter(estInvitationFil)
          : [],
      ),
      tables,
      tombstones: await lireTombstones(),
    };
  });
}

export async function construire_snapshot(): Promise<string> {
  return JSON.stringify(await construireInstantane());
}

/** Characters per piece sent to the host. */
export const TAILLE_MORCEAU = 1 << 20;
const ENREGISTREMENTS_PAR_TRANCHE = 500;
const cederLaMain = (): Promise<void> => new Promise((r) => setTimeout(r, 0));

/**
 * The snapshot's JSON text in pieces of about `taille` characters; joined, they are exactly
 * `JSON.stringify(instantane)`. Records are written a slice at a time with a pause between
 * slices, so a large register never holds the page in one long task.
 */
export async function* morceauxInstantane(
  instantane: Instantane | InstantanePartiel,
  taille = TAILLE_MORCEAU,
  textes: ReadonlyMap<string, readonly string[]> = new Map(),
): AsyncGenerator<string> {
  const parties: string[] = [];
  let longueur = 0;
  const pousser = (texte: string) => {
    parties.push(texte);
    longueur += texte.length;
  };
  const vider = (): string => {
    const texte = parties.join('');
    parties.length = 0;
    longueur = 0;
    return texte;
  };

  pousser('{');
  let premiereCle = true;
  for (const [cle, valeur] of Object.entries(instantane)) {
    if (valeur === undefined) continue;
    pousser(`${premiereCle ? '' : ','}${JSON.stringify(cle)}:`);
    premiereCle = false;
    if (cle !== 'tables') {
      pousser(JSON.stringify(valeur));
      continue;
    }
    pousser('{');
    let premiereTable = true;
    for (const [nom, enregistrements] of Object.entries(instantane.tables ?? {})) {
      pousser(`${premiereTable ? '' : ','}${JSON.stringify(nom)}:[`);
      premiereTable = false;
      for (let i = 0; i < enregistrements.length; i += ENREGISTREMENTS_PAR_TRANCHE) {
        const tranche = JSON.stringify(enregistrements.slice(i, i + ENREGISTREMENTS_PAR_TRANCHE));
        pousser((i > 0 ? ',' : '') + tranche.slice(1, -1));
        if (longueur >= taille) yield vider();
        await cederLaMain();
      }
      pousser(']');
    }
    // Registers given as their records' texts already written.
    for (const [nom, liste] of textes) {
      pousser(`${premiereTable ? '' : ','}${JSON.stringify(nom)}:[`);
      premiereTable = false;
      for (let i = 0; i < liste.length; i += ENREGISTREMENTS_PAR_TRANCHE) {
        pousser((i > 0 ? ',' : '') + liste.slice(i, i + ENREGISTREMENTS_PAR_TRANCHE).join(','));
        if (longueur >= taille) yield vider();
        await cederLaMain();
      }
      pousser(']');
    }
    pousser('}');
  }
  pousser('}');
  yield vider();
}

// ---------------------------------------------------------------- controller

/** Tables whose changes reach the snapshot. */
const TABLES_INSTANTANE = new Set<string>([...TABLES_MODULES, 'comptes', 'meta', 'parametres']);

export interface OptionsPartage {
  /** The bridge (looked up at each use by default: the host injects it before the page runs). */
  readonly ponte?: () => PonteNatif | undefined;
  /** Name written in the journal for the owner's actions. */
  readonly utilisateur?: () => string;
}

/**
 * One per page. Holds the status shown by the team screen, the pull guard, the change
 * counter and the timer; screens subscribe to status changes.
 */
export class PartagePrincipal {
  private statutCourant: StatutServeur = STATUT_INITIAL;
  private nonAppliqueesCourant = 0;
  /** The last pull could not be settled at once: the next one goes change by change. */
  private reglerUnParUn = false;
  private tirageEnCours = false;
  private modeCollaborateur = false;
  private changements = 0;
  private dernierPublie = -1;
  private readonly suivi = new SuiviPublication();
  private readonly textesRegistres = new TextesRegistres();
  private minuteur: ReturnType<typeof setInterval> | null = null;
  private readonly abonnesStatut = new Set<() => void>();
  private readonly abonnesEquipe = new Set<() => void>();
  private rafraichirCompteurs: () => Promise<void> | void = () => undefined;
  private readonly ponte: () => PonteNatif | undefined;
  private readonly utilisateur: () => string;
  private readonly desabonnements: (() => void)[] = [];

  constructor(options: OptionsPartage = {}) {
    this.ponte = options.ponte ?? ponteNatif;
    this.utilisateur = options.utilisateur ?? identifiantJournal;
    const surMutation = (parts: Readonly<Record<string, unknown>>) => {
      const prefixe = `idb://${db.name}/`;
      let touche = false;
      for (const cle of Object.keys(parts)) {
        if (!cle.startsWith(prefixe)) continue;
        const [table, index] = cle.slice(prefixe.length).split('/');
        if (!TABLES_INSTANTANE.has(table)) continue;
        touche = true;
        if (!TABLES_MODULES.includes(table)) continue;
        this.suivi.noterTable(table);
        // The primary key's part names the records written.
        if (index === '') this.textesRegistres.noterEcriture(table, clesEcrites(parts[cle]));
      }
      if (touche) this.changements += 1;
    };
    Dexie.on('storagemutated', surMutation);
    this.desabonnements.push(() => Dexie.on('storagemutated').unsubscribe(surMutation));
    // Settings saved elsewhere move the timer (a new cycle right away publishes them).
    this.desabonnements.push(abonnerStructure(() => this.redemarrerMinuteur()));
  }

  /** Stops the timer and every listener (tests; the page's controller lives as long as the page). */
  fermer(): void {
    this.arreterMinuteur();
    this.desabonnements.splice(0).forEach((f) => f());
  }

  get statut(): StatutServeur {
    return this.statutCourant;
  }

  /** Local changes counted so far (the publish compares it with the last published count). */
  get compteurChangements(): number {
    return this.changements;
  }

  /** Delivered changes kept aside because they could not be applied. */
  get nonAppliquees(): number {
    return this.nonAppliqueesCourant;
  }

  get hoteDisponible(): boolean {
    return this.ponte() !== undefined;
  }

  abonnerStatut(f: () => void): () => void {
    this.abonnesStatut.add(f);
    return () => this.abonnesStatut.delete(f);
  }

  /** Accounts or invitations were stored from a pull. */
  abonnerEquipe(f: () => void): () => void {
    this.abonnesEquipe.add(f);
    return () => this.abonnesEquipe.delete(f);
  }

  definirModeCollaborateur(collaborateur: boolean): void {
    this.modeCollaborateur = collaborateur;
  }

  definirRafraichissementCompteurs(f: () => Promise<void> | void): void {
    this.rafraichirCompteurs = f;
  }

  /** Local data changed outside the database events' reach or before they arrive. */
  signalerChangement(): void {
    this.changements += 1;
  }

  private changerNonAppliquees(nombre: number): void {
    if (nombre === this.nonAppliqueesCourant) return;
    this.nonAppliqueesCourant = nombre;
    this.abonnesStatut.forEach((f) => f());
  }

  private changerStatut(statut: StatutServeur): void {
    this.statutCourant = statut;
    // Settings saved while the server runs go out at once.
    definirPublicationInstantane(
      statut.actif
        ? () => {
            this.signalerChangement();
            return this.tirerEtAppliquer();
          }
        : null,
    );
    this.abonnesStatut.forEach((f) => f());
  }

  private arreterMinuteur(): void {
    if (this.minuteur !== null) clearInterval(this.minuteur);
    this.minuteur = null;
  }

  /** Restarts the 2-second cycle while the server runs; stops it otherwise. */
  redemarrerMinuteur(): void {
    this.arreterMinuteur();
    if (!this.statutCourant.actif || !this.ponte() || this.modeCollaborateur) return;
    this.minuteur = setInterval(() => void this.tirerEtAppliquer(), INTERVALLE_TIRAGE_MS);
  }

  /** Start-up: the host's status (a server left running by this process keeps its cycle). */
  async chargerStatut(): Promise<StatutServeur> {
    if (this.modeCollaborateur) return this.statutCourant;
    this.changerStatut(await etatServeurWifi(this.ponte()));
    this.redemarrerMinuteur();
    try {
      this.changerNonAppliquees((await lireNonAppliquees()).length);
    } catch {
      // the count comes with the next pull
    }
    return this.statutCourant;
  }

  /**
   * Start and sign-in: the Wi-Fi conflicts kept in storage join the list shown (again after
   * "Reporter"), each compared with the record as this device holds it now.
   */
  async chargerConflitsConserves(): Promise<void> {
    if (this.modeCollaborateur) return;
    const conserves = await lireConflitsConserves();
    const actuels = await Promise.all(
      conserves.map(async (c) => {
        const local = await tableModule(c.table).get(c.id);
        return local ? { ...c, local } : c;
      }),
    );
    poserConflitsConserves(actuels);
  }

  /**
   * Publishes what changed since the last publish (everything the first time, or after a
   * failed one); errors are the caller's to ignore.
   */
  async publierSnapshot(): Promise<void> {
    const ponte = this.ponte();
    if (!ponte || !this.statutCourant.actif) return;
    const compte = this.changements;
    const lot = this.suivi.commencer(TABLES_MODULES);
    try {
      // A partial publish reads the registers' texts apart, from what changed.
      const lu = await construireInstantane(lot.complet ? lot.tables : []);
      if (lot.complet) {
        await publierInstantaneWifi(ponte, lu);
        this.suivi.retenirComplet(lu);
      } else {
        const partiel = this.suivi.partiel(lot, lu);
        if (partiel) {
          const textes = await this.lireRegistres(lot.tables);
          await publierInstantaneWifi(ponte, partiel.envoi, true, textes);
          this.suivi.retenir(partiel.textes);
        }
      }
    } catch (e) {
      this.suivi.toutRenvoyer();
      throw e;
    }
    this.dernierPublie = compte;
  }

  /**
   * The shared records' texts of these registers, brought up to date from the records
   * written since the last publish (the whole register the first time).
   */
  private async lireRegistres(tables: readonly string[]): Promise<Map<string, readonly string[]>> {
    const textes = new Map<string, readonly string[]>();
    try {
      for (const table of tables) {
        const aLire = this.textesRegistres.prendreALire(table);
        if (aLire === 'tout') {
          const lus = await db.transaction('r', tableModule(table), () => lireRegistrePartage(table));
          this.textesRegistres.remplir(table, lus);
        } else if (aLire.length > 0) {
          const lus = await tableModule(table).bulkGet([...aLire]);
          this.textesRegistres.mettreAJour(
            table,
            aLire,
            lus.map((r) => (r && r.est_formation !== true ? r : undefined)),
          );
        }
        textes.set(table, this.textesRegistres.textes(table));
      }
    } catch (e) {
      // What was taken to read is lost with the failure: everything is read again next time.
      this.textesRegistres.oublier();
      throw e;
    }
    return textes;
  }

  /** Publishes only when local data changed since the last publish. */
  async publierSiChange(): Promise<boolean> {
    if (this.changements === this.dernierPublie) return false;
    await this.publierSnapshot();
    return true;
  }

  /** The start/stop toggle. */
  async basculer(): Promise<ResultatPartage> {
    const ponte = this.ponte();
    if (!ponte) return { ok: false, message: MESSAGE_SANS_HOTE };
    try {
      if (this.statutCourant.actif) {
        await arreterServeurWifi(ponte);
        this.textesRegistres.oublier();
        this.changerStatut(STATUT_INITIAL);
        this.redemarrerMinuteur();
        await ajouterEntreeJournal(this.utilisateur(), 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete');
        return { ok: true, message: MESSAGE_ARRET };
      }
      const compte = this.changements;
      this.suivi.commencer(TABLES_MODULES);
      const instantane = await construireInstantane();
      let statut: StatutServeur;
      try {
        statut = await demarrerServeurWifi(ponte, JSON.stringify(instantane), PORT_WIFI_DEFAUT);
      } catch (e) {
        this.suivi.toutRenvoyer();
        throw e;
      }
      this.suivi.retenirComplet(instantane);
      this.dernierPublie = compte;
      this.changerStatut(statut);
      this.redemarrerMinuteur();
      await ajouterEntreeJournal(
        this.utilisateur(),
        'DEMARRAGE_WIFI_LOCAL',
        statut.url_base,
        'actif',
      );
      return { ok: true, message: messageDemarrage(statut.url_base) };
    } catch (e) {
      return { ok: false, message: PREFIXE_ECHEC_BASCULE + texteErreurNative(e) };
    }
  }

  /**
   * One pull cycle: settles every delivered change in one transaction (applied through the
   * record store, held back as a conflict, or kept aside), confirms to the server exactly
   * what is now held here, then publishes when anything changed. Never two at once; an
   * error ends the cycle quietly (what was not confirmed comes again at the next one). A
   * delivery that could not be settled at once is settled change by change at the next
   * cycle, so one change that cannot be written never holds back the others for ever.
   */
  async tirerEtAppliquer(): Promise<void> {
    const ponte = this.ponte();
    if (!this.statutCourant.actif || !ponte || this.modeCollaborateur || this.tirageEnCours) return;
    this.tirageEnCours = true;
    try {
      const tirage = await tirerMutationsWifi(ponte);
      this.noterLivraison(tirage);
      let reglement: Reglement | null = null;
      try {
        reglement = await reglerTirage(tirage, { unParUn: this.reglerUnParUn });
        this.reglerUnParUn = false;
      } catch {
        // nothing written, nothing confirmed: the server hands the same changes again
        this.reglerUnParUn = true;
      }
      let erreurEtat = tirage.erreur_etat;
      if (reglement && reglement.confirmees.length > 0) {
        try {
          erreurEtat = (await confirmerMutationsWifi(ponte, reglement.confirmees)).erreur_etat;
        } catch {
          // held here already: delivered again, they are confirmed at the next cycle
        }
      }
      if (reglement) {
        poserConflitsConserves(reglement.conflits);
        this.changerNonAppliquees(reglement.nonAppliquees);
        if (reglement.appliquees > 0 || reglement.equipeChangee) this.signalerChangement();
        if (reglement.equipeChangee) this.abonnesEquipe.forEach((f) => f());
      }
      this.changerStatut({
        ...this.statutCourant,
        sessions: tirage.sessions,
        revision: tirage.revision,
        erreur_etat: erreurEtat,
      });
      // Collaborators wait on the publish; this page's own counts can come after it.
      try {
        await this.publierSiChange();
      } finally {
        if (reglement && reglement.appliquees > 0) await this.rafraichirCompteurs();
      }
    } catch {
      // ignored: the next cycle tries again
    } finally {
      this.tirageEnCours = false;
    }
  }

  /**
   * The host shows delivered changes laid over their registers, and its own account and
   * invitation changes, until a publish replaces them: those go out again at the next one,
   * applied here or not.
   */
  private noterLivraison(tirage: Tirage): void {
    for (const m of tirage.mutations) {
      if (
        typeof m === 'object' &&
        m !== null &&
        'table' in m &&
        typeof m.table === 'string' &&
        TABLES_MODULES.includes(m.table)
      ) {
        this.suivi.noterTable(m.table);
      }
    }
    if ((tirage.comptes_maj?.length ?? 0) > 0 || (tirage.invitations_maj?.length ?? 0) > 0) {
      this.suivi.noterEquipe();
    }
  }

  /** A screen changed local data: while the server runs, pull and publish at once. */
  signalerChangementDonnees(): void {
    this.signalerChangement();
    if (this.statutCourant.actif) void this.tirerEtAppliquer();
  }

  /** After a collaborator was created or invited: publish while the server runs. */
  async publierApresChangementEquipe(): Promise<void> {
    this.signalerChangement();
    if (!this.statutCourant.actif) return;
    await this.publierSnapshot();
    this.redemarrerMinuteur();
  }

  /** After an account was revoked or reactivated: publish, then pull (the server ends its sessions). */
  async apresChangementAccesCompte(): Promise<void> {
    this.signalerChangement();
    if (!this.statutCourant.actif) return;
    await this.publierSnapshot();
    await this.tirerEtAppliquer();
  }

  /** The "Révoquer cet appareil" button. */
  async revoquerAppareil(
    session: Pick<SessionWifi, 'token' | 'identifiant' | 'device_label'>,
  ): Promise<ResultatPartage> {
    const libelle = libelleAppareil(session);
    try {
      await revoquerSessionWifi(this.ponte(), session.token);
      this.changerStatut({
        ...this.statutCourant,
        sessions: this.statutCourant.sessions.filter((s) => s.token !== session.token),
      });
      await ajouterEntreeJournal(
        this.utilisateur(),
        'REVOCATION_APPAREIL_WIFI',
        libelle,
        session.token.slice(0, 10),
      );
      return { ok: true, message: messageRevocation(libelle) };
    } catch (e) {
      return { ok: false, message: PREFIXE_ECHEC_REVOCATION + texteErreurNative(e) };
    }
  }
}

let instance: PartagePrincipal | null = null;

/** The page's sharing controller (created on first use). */
export function partagePrincipal(): PartagePrincipal {
  instance ??= new PartagePrincipal();
  return instance;
}
