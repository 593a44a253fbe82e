// The collaborator's session: token, account, settings, the shared tables, the online flag,
// the offline queue and the time of last activity. It refreshes from the main device every
// 4 seconds, sends every change as a mutation (queued when the network is away), and signs
// out after 5 minutes without input. Screens read it through `abonner` / `lire`.
//
// The queue belongs to the browser, its entries to the accounts that made them: a session
// sends, shows and counts only its own account's entries and leaves the others stored.
import { CATALOGUE, type EnregistrementModule } from '../engine/catalogue';
import { maintenantIso, nouvelUuid } from '../engine/ids';
import { fusionnerStructure, type Structure } from '../engine/settings';
import type { Compte } from '../security/accounts';
import {
  ajouterConflits,
  lireConflits,
  retirerConflit,
  retirerConflitsSource,
  versionDe,
  type ChoixConflit,
  type Conflit,
} from '../security/conflits';
import { definirResolutionWifi, type ResultatResolution } from '../security/sync';
import { libelleAppareil } from './appareils';
import { ClientMaitre, type ResultatEnvoi } from './clientMaitre';
import type { InfoCollaborateur } from './detection';
import {
  CLE_FILE,
  ajouterALaFile,
  cleEntree,
  cleFiche,
  ecrireFile,
  fileDuCompte,
  lireFile,
  marquerConflit,
  prochaineEntree,
  remplacerOperation,
  reporterVersion,
  retirerDeLaFile,
  retirerOperations,
  superposerFile,
  upsertsSuivants,
  versFil,
  type MutationEnAttente,
  type TablesPartagees,
} from './fileAttente';
import { ecrireJeton, lireJeton } from './jetonCollaborateur';
import type { ComptePublic, EnregistrementFil, MutationDemandee, ReponseConnexion } from './protocol';

export const INTERVALLE_SYNCHRO_MS = 4000;
export const INTERVALLE_INACTIVITE_MS = 15_000;
export const DELAI_INACTIVITE_MS = 300_000;

export const MESSAGES_SESSION = Object.freeze({
  sessionInactive: 'Session Wi-Fi non active.',
  revoqueeRafraichissement: 'Votre session a été révoquée ou a expiré.',
  revoqueeEnvoi: 'Session révoquée ou expirée par le Propriétaire.',
  revoqueeFile: 'Session révoquée ou expirée.',
  horsLigne: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
  indisponible:
    "L'appareil maître n'a pas pu traiter l'opération : elle est gardée en brouillon local et sera renvoyée automatiquement.",
  conflit: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
  conflitEnAttente: "Conflit en attente sur cette fiche : choisissez d'abord la version à conserver.",
  refus: "Action refusée par l'appareil maître.",
  deconnexion: "Vous avez été déconnecté de l'équipe.",
  inactivite: "Session Wi-Fi expirée après 5 minutes d'inactivité.",
  arrierePlan: "Session Wi-Fi fermée après 5 minutes d'inactivité.",
} as const);

/** What the banner says after queued operations were refused for good and left the queue. */
export function avisRefus(nombre: number, motif: string): string {
  return nombre === 1
    ? `Opération refusée par l'appareil maître et retirée de la file : ${motif}`
    : `${nombre} opérations refusées par l'appareil maître et retirées de la file. Dernier motif : ${motif}`;
}

/** A change as the workspace hands it over. */
export type ChangementEspace =
  | { readonly type: 'upsert'; readonly table: string; readonly record: EnregistrementModule; readonly base_version?: number }
  | { readonly type: 'delete'; readonly table: string; readonly id: string };

export interface ResultatChangement {
  readonly ok: boolean;
  readonly message?: string;
  readonly horsLigne?: boolean;
  readonly conflit?: boolean;
  readonly record?: EnregistrementModule;
}

export interface EtatCollaborateur {
  /** Start-up finished (a stored token was tried). */
  readonly pret: boolean;
  readonly info: InfoCollaborateur | null;
  /** The signed-in account, as the shell uses it; null on the join page. */
  readonly compte: Compte | null;
  readonly structure: Structure;
  readonly tables: TablesPartagees;
  readonly enLigne: boolean;
  /** The signed-in account's queued operations. */
  readonly attente: number;
  /** What the join page shows after the session ended or a stored token was refused. */
  readonly message: string;
  /** What the banner says about queued operations the main device refused (empty: nothing). */
  readonly avis: string;
}

const TABLES_VIDES: TablesPartagees = Object.freeze({});

/** What became of a queued change someone waits for (the form that made it). */
type Issue =
  | { readonly type: 'acceptee'; readonly record?: EnregistrementFil }
  | { readonly type: 'conflit' }
  | { readonly type: 'refusee'; readonly motif: string }
  | { readonly type: 'attente'; readonly indisponible: boolean }
  /** Queued behind a conflict of the same record that waits for the user's choice. */
  | { readonly type: 'retenue' };

/** The public account with the members the shell's account type needs (no secrets). */
export function compteDeSession(c: ComptePublic): Compte {
  const texte = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    ...(c as Record<string, unknown>),
    id: c.id,
    identifiant: c.identifiant,
    nom_affiche: texte(c.nom_affiche) || c.identifiant,
    nom_complet: texte(c.nom_complet) || c.identifiant,
    role: (typeof c.role === 'string' ? c.role : 'lecteur') as Compte['role'],
    sel_hex: '',
    pin_hash_hex: '',
    actif: c.actif !== false,
    cree_le: texte(c.cree_le),
  };
}

/** Records of each module, training records left out. */
export function compterPartagees(tables: TablesPartagees): Record<string, number> {
  return Object.fromEntries(
    CATALOGUE.map((m) => [m.id, (tables[m.table] ?? []).filter((e) => e.est_formation !== true).length]),
  );
}

/** The pending conflict of an entry kept for the user's choice. */
const conflitDEntree = (e: MutationEnAttente & { readonly type: 'upsert' }, distant: EnregistrementFil): Conflit => ({
  table: e.table,
  id: e.record.id,
  local: e.record as EnregistrementModule,
  distant: distant as EnregistrementModule,
  source: 'wifi',
});

export interface OptionsSession {
  readonly client?: ClientMaitre;
  readonly maintenant?: () => number;
}

export class SessionCollaborateur {
  readonly client: ClientMaitre;
  private readonly maintenant: () => number;
  private etat: EtatCollaborateur;
  private readonly abonnes = new Set<() => void>();
  private jeton = '';
  /** The signed-in account's id; the empty text without a session. */
  private compteId = '';
  private recues: Readonly<Record<string, readonly EnregistrementFil[]>> = {};
  /** The whole stored queue, every account's entries. */
  private file: MutationEnAttente[];
  /** The storage refused the last write: this copy is then the only right one. */
  private fileNonEcrite = false;
  /** Queued changes whose sender waits for their outcome, and those outcomes. */
  private readonly suivies = new Set<string>();
  private readonly issues = new Map<string, Issue>();
  private derniereActivite = 0;
  private masqueeDepuis: number | null = null;
  private synchroEnCours: Promise<void> | null = null;
  private rejeuEnCours: Promise<void> | null = null;

  constructor(options: OptionsSession = {}) {
    this.client = options.client ?? new ClientMaitre();
    this.maintenant = options.maintenant ?? (() => Date.now());
    this.file = lireFile();
    this.etat = {
      pret: false,
      info: null,
      compte: null,
      structure: fusionnerStructure(null),
      tables: TABLES_VIDES,
      enLigne: true,
      attente: 0,
      message: '',
      avis: '',
    };
  }

  // ---- observation

  readonly lire = (): EtatCollaborateur => this.etat;

  readonly abonner = (f: () => void): (() => void) => {
    this.abonnes.add(f);
    return () => this.abonnes.delete(f);
  };

  /** The shared tables of the workspace (module tables with the queue laid over them). */
  readonly tables = (): TablesPartagees => this.etat.tables;

  private changer(suite: Partial<EtatCollaborateur>): void {
    this.etat = { ...this.etat, ...suite };
    this.abonnes.forEach((f) => f());
  }

  // ---- the queue: read again before every write, so another tab's entries are never lost

  private recharger(): void {
    if (!this.fileNonEcrite) this.file = lireFile();
  }

  private modifierFile(changement: (file: MutationEnAttente[]) => MutationEnAttente[]): void {
    const suite = changement(this.fileNonEcrite ? this.file : lireFile());
    this.fileNonEcrite = !ecrireFile(suite);
    this.file = suite;
  }

  /** The signed-in account's entries, oldest first. */
  private mienne(): MutationEnAttente[] {
    return fileDuCompte(this.file, this.compteId);
  }

  /** The view after the received tables or the queue changed. */
  private recalculerTables(): Partial<EtatCollaborateur> {
    const mienne = this.mienne();
    return { tables: superposerFile(this.recues, mienne), attente: mienne.length };
  }

  /** The signed-in account's queued operations, oldest first. */
  get fileEnAttente(): readonly MutationEnAttente[] {
    return this.mienne();
  }

  get jetonCourant(): string {
    return this.jeton;
  }

  // ---- start, sign-in, end

  /** Start-up in collaborator mode: a token kept by this tab is tried once. */
  async demarrer(info: InfoCollaborateur): Promise<void> {
    this.changer({ info });
    const jeton = lireJeton();
    if (jeton !== '') {
      const r = await this.client.instantane(jeton);
      if (r.ok && !r.inchange) {
        this.ouvrir(jeton, r.compte, r.structure, r.tables);
      } else {
        ecrireJeton('');
        this.client.oublierEtiquette();
        this.changer({ message: r.ok ? '' : (r.erreur ?? '') });
      }
    }
    this.changer({ pret: true });
  }

  private ouvrir(
    jeton: string,
    compte: ComptePublic,
    structure: object,
    recues: Readonly<Record<string, readonly EnregistrementFil[]>>,
  ): void {
    this.jeton = jeton;
    this.compteId = compte.id;
    this.recues = recues;
    this.derniereActivite = this.maintenant();
    this.masqueeDepuis = null;
    this.recharger();
    definirResolutionWifi((conflit, choix) => this.resoudreConflit(conflit, choix));
    this.changer({
      compte: compteDeSession(compte),
      structure: fusionnerStructure(structure),
      message: '',
      avis: '',
      enLigne: true,
      ...this.recalculerTables(),
    });
    // A conflict postponed, or left when the tab closed, is offered again.
    this.reproposerConflits();
  }

  /** A successful sign-in: keep the session, then fetch the shared data. */
  async ouvrirSession(r: ReponseConnexion): Promise<void> {
    ecrireJeton(r.token);
    this.client.oublierEtiquette();
    this.ouvrir(r.token, r.compte, r.structure, {});
    await this.rafraichir();
  }

  /**
   * Revocation, expiry, sign-out: back to the join page with the message. The queue stays
   * stored for the account's next session; its pending conflicts go with the session.
   */
  terminer(message: string): void {
    ecrireJeton('');
    this.jeton = '';
    this.compteId = '';
    this.recues = {};
    this.masqueeDepuis = null;
    this.client.oublierEtiquette();
    definirResolutionWifi(null);
    retirerConflitsSource('wifi');
    this.changer({ compte: null, tables: TABLES_VIDES, attente: 0, avis: '', message });
  }

  /** Clears the join page's message (a new attempt starts). */
  effacerMessage(): void {
    if (this.etat.message !== '') this.changer({ message: '' });
  }

  /** Clears the banner's notice. */
  effacerAvis(): void {
    if (this.etat.avis !== '') this.changer({ avis: '' });
  }

  private async fermer(message: string): Promise<void> {
    const jeton = this.jeton;
    ecrireJeton('');
    this.terminer(message);
    if (jeton !== '') await this.client.deconnexion(jeton);
  }

  /** "Déconnexion" / "Déconnexion Wi-Fi". */
  deconnecter(): Promise<void> {
    return this.fermer(MESSAGES_SESSION.deconnexion);
  }

  // ---- refresh, send, replay

  async rafraichir(): Promise<void> {
    if (this.jeton === '') return;
    const jeton = this.jeton;
    const r = await this.client.instantane(jeton);
    if (jeton !== this.jeton) return; // the session ended meanwhile
    if (!r.ok) {
      if (r.revoque) this.terminer(r.erreur ?? MESSAGES_SESSION.revoqueeRafraichissement);
      else if (this.etat.enLigne) this.changer({ enLigne: false });
      return;
    }
    if (r.inchange) {
      if (!this.etat.enLigne) this.changer({ enLigne: true });
      return;
    }
    this.recues = r.tables;
    this.recharger();
    this.changer({
      enLigne: true,
      structure: fusionnerStructure(r.structure),
      compte: compteDeSession(r.compte),
      ...this.recalculerTables(),
    });
  }

  private mutationPour(c: ChangementEspace): MutationEnAttente {
    const cree_le = maintenantIso();
    const compte_id = this.compteId;
    if (c.type === 'delete') return { op_uuid: nouvelUuid(), type: 'delete', table: c.table, id: c.id, cree_le, compte_id };
    const op = typeof c.record.op_uuid === 'string' && c.record.op_uuid !== '' ? c.record.op_uuid : nouvelUuid();
    const base = c.base_version === undefined ? {} : { base_version: c.base_version };
    return { op_uuid: op, type: 'upsert', table: c.table, record: c.record, ...base, cree_le, compte_id };
  }

  /** Offers the conflict of a kept entry, in place of one already offered for the same record. */
  private proposerConflit(e: MutationEnAttente): void {
    if (e.type !== 'upsert' || !e.conflit_courant) return;
    const cle = cleEntree(e);
    for (const c of lireConflits()) if (c.source === 'wifi' && cleFiche(c.table, c.id) === cle) retirerConflit(c);
    ajouterConflits([conflitDEntree(e, e.conflit_courant)]);
  }

  /** The account's kept conflicts that are not pending any more (postponed, or a new page). */
  private reproposerConflits(): void {
    const offerts = new Set(lireConflits().filter((c) => c.source === 'wifi').map((c) => cleFiche(c.table, c.id)));
    const conflits: Conflit[] = [];
    for (const e of this.mienne()) {
      if (e.type === 'upsert' && e.conflit_courant && !offerts.has(cleEntree(e))) {
        offerts.add(cleEntree(e));
        conflits.push(conflitDEntree(e, e.conflit_courant));
      }
    }
    ajouterConflits(conflits);
  }

  /** The workspace's way to write: one mutation, with the outcome the form and the list show. */
  async envoyerMutation(c: ChangementEspace): Promise<ResultatChangement> {
    if (this.jeton === '') return { ok: false, message: MESSAGES_SESSION.sessionInactive };
    this.recharger();
    const m = this.mutationPour(c);
    const enConflit = this.mienne().find((e) => e.conflit_courant && cleEntree(e) === cleEntree(m));
    if (enConflit) return this.surConflitGarde(enConflit, m);
    // Older changes of this account still wait: this one goes behind them, never ahead.
    if (this.mienne().length > 0) return this.envoyerDerriere(m);

    const jeton = this.jeton;
    const r = await this.client.muter(jeton, versFil(m), false);
    if (jeton !== this.jeton) return { ok: r.ok, message: r.ok ? undefined : MESSAGES_SESSION.sessionInactive };
    if (r.ok) {
      this.changer({ enLigne: true });
      await this.rafraichir();
      const record = (r.record ?? (m.type === 'upsert' ? m.record : undefined)) as EnregistrementModule | undefined;
      return { ok: true, record };
    }
    if (r.revoque) {
      this.terminer(r.erreur ?? MESSAGES_SESSION.revoqueeEnvoi);
      return { ok: false, message: r.erreur };
    }
    if (r.horsLigne || r.indisponible) {
      this.modifierFile((f) => ajouterALaFile(f, m));
      this.changer({ ...(r.horsLigne ? { enLigne: false } : {}), ...this.recalculerTables() });
      return this.resultatEnAttente(m, r.indisponible === true);
    }
    if (r.conflit && r.current && m.type === 'upsert') {
      // Kept, so that postponing the choice or closing the tab loses nothing.
      const gardee: MutationEnAttente = { ...m, conflit_courant: r.current };
      this.modifierFile((f) => ajouterALaFile(f, gardee));
      this.changer(this.recalculerTables());
      this.proposerConflit(gardee);
      return { ok: false, conflit: true, message: MESSAGES_SESSION.conflit };
    }
    return { ok: false, message: r.erreur ?? MESSAGES_SESSION.refus };
  }

  private resultatEnAttente(m: MutationEnAttente, indisponible: boolean): ResultatChangement {
    return {
      ok: true,
      horsLigne: true,
      record: m.type === 'upsert' ? (m.record as EnregistrementModule) : undefined,
      message: indisponible ? MESSAGES_SESSION.indisponible : MESSAGES_SESSION.horsLigne,
    };
  }

  /**
   * A change of a record whose earlier change waits for the user's choice: an edit becomes
   * the version offered as "local"; a deletion waits until the choice is made.
   */
  private surConflitGarde(gardee: MutationEnAttente, m: MutationEnAttente): ResultatChangement {
    if (m.type === 'upsert' && gardee.type === 'upsert') {
      const suite: MutationEnAttente = { ...gardee, record: m.record };
      this.modifierFile((f) => remplacerOperation(f, suite));
      this.changer(this.recalculerTables());
      this.proposerConflit(suite);
      return { ok: false, conflit: true, message: MESSAGES_SESSION.conflit };
    }
    this.reproposerConflits();
    return { ok: false, message: MESSAGES_SESSION.conflitEnAttente };
  }

  /** Queues `m` behind the account's waiting changes and replays, then tells what became of it. */
  private async envoyerDerriere(m: MutationEnAttente): Promise<ResultatChangement> {
    this.modifierFile((f) => ajouterALaFile(f, m));
    this.changer(this.recalculerTables());
    const jeton = this.jeton;
    this.suivies.add(m.op_uuid);
    try {
      await this.rejouerFile();
      // A replay already running may have ended its loop before this entry arrived.
      if (!this.issues.has(m.op_uuid) && jeton === this.jeton) await this.rejouerFile();
    } finally {
      this.suivies.delete(m.op_uuid);
    }
    const issue = this.issues.get(m.op_uuid);
    this.issues.delete(m.op_uuid);
    if (jeton !== this.jeton) return { ok: false, message: this.etat.message || MESSAGES_SESSION.sessionInactive };
    switch (issue?.type) {
      case 'acceptee':
        return { ok: true, record: (issue.record ?? (m.type === 'upsert' ? m.record : undefined)) as EnregistrementModule | undefined };
      case 'conflit':
        return { ok: false, conflit: true, message: MESSAGES_SESSION.conflit };
      case 'refusee':
        return { ok: false, message: issue.motif };
      case 'retenue':
        this.modifierFile((f) => retirerOperations(f, new Set([m.op_uuid])));
        this.changer(this.recalculerTables());
        return { ok: false, message: MESSAGES_SESSION.conflitEnAttente };
      default:
        return this.resultatEnAttente(m, issue?.indisponible === true);
    }
  }

  private noterIssue(op: string, issue: Issue): void {
    if (this.suivies.has(op)) this.issues.set(op, issue);
  }

  /** Replays the offline queue, oldest first; one replay at a time. */
  rejouerFile(): Promise<void> {
    if (this.rejeuEnCours) return this.rejeuEnCours;
    const rejeu = this.rejouer().finally(() => {
      this.rejeuEnCours = null;
    });
    this.rejeuEnCours = rejeu;
    return rejeu;
  }

  private async rejouer(): Promise<void> {
    if (this.jeton === '') return;
    const jeton = this.jeton;
    const compte = this.compteId;
    const tentees = new Set<string>();
    const gardees: string[] = [];
    const motifsRefus: string[] = [];
    let arret: ResultatEnvoi | null = null;
    for (;;) {
      // Read again each time: another tab may have sent, added or settled entries.
      this.recharger();
      const m = prochaineEntree(this.file, compte, tentees);
      if (!m) break;
      tentees.add(m.op_uuid);
      const r = await this.client.muter(jeton, versFil(m), false);
      // A session ended meanwhile (sign-out, inactivity) keeps its message and the queue.
      if (jeton !== this.jeton) return;
      if (r.ok) {
        const version = r.record?.version_enregistrement;
        this.modifierFile((f) => {
          const reste = retirerOperations(f, new Set([m.op_uuid]));
          return Number.isSafeInteger(version) ? reporterVersion(reste, m, version as number) : reste;
        });
        this.noterIssue(m.op_uuid, { type: 'acceptee', record: r.record });
      } else if (r.revoque) {
        // The queue stays as it was: the account finds it at its next sign-in.
        this.terminer(r.erreur ?? MESSAGES_SESSION.revoqueeFile);
        return;
      } else if (r.conflit && r.current && m.type === 'upsert') {
        const courant = r.current;
        const fondues = upsertsSuivants(this.file, m);
        this.modifierFile((f) => marquerConflit(f, m, courant));
        gardees.push(m.op_uuid);
        for (const e of [m, ...fondues]) this.noterIssue(e.op_uuid, { type: 'conflit' });
      } else if (r.refusee) {
        this.modifierFile((f) => retirerOperations(f, new Set([m.op_uuid])));
        const motif = r.erreur ?? MESSAGES_SESSION.refus;
        if (this.suivies.has(m.op_uuid)) this.noterIssue(m.op_uuid, { type: 'refusee', motif });
        else motifsRefus.push(motif);
      } else {
        // No answer, or one that neither takes nor refuses the change: it stays, in order.
        arret = r;
        break;
      }
    }
    this.noterRestantes(arret);
    const avis = motifsRefus.length > 0 ? { avis: avisRefus(motifsRefus.length, motifsRefus.at(-1) ?? '') } : {};
    this.changer({ ...(arret?.ok === false && arret.horsLigne ? { enLigne: false } : {}), ...avis, ...this.recalculerTables() });
    for (const op of gardees) {
      const e = this.file.find((x) => x.op_uuid === op);
      if (e) this.proposerConflit(e);
    }
    if (!arret) await this.rafraichir();
  }

  /** Outcomes of the followed changes the replay did not reach. */
  private noterRestantes(arret: ResultatEnvoi | null): void {
    const mienne = this.mienne();
    for (const op of this.suivies) {
      const e = mienne.find((x) => x.op_uuid === op);
      if (!e || this.issues.has(op)) continue;
      if (arret && !arret.ok) this.issues.set(op, { type: 'attente', indisponible: arret.indisponible === true });
      else if (mienne.some((x) => x.conflit_courant && cleEntree(x) === cleEntree(e))) this.issues.set(op, { type: 'retenue' });
    }
  }

  /** The 4-second tick and the "Synchroniser" button; a tick that finds one running waits for it. */
  synchroniser(): Promise<void> {
    if (this.synchroEnCours) return this.synchroEnCours;
    if (this.jeton === '' || !this.etat.compte) return Promise.resolve();
    this.recharger();
    const aEnvoyer = prochaineEntree(this.file, this.compteId, new Set()) !== undefined;
    const synchro = (aEnvoyer ? this.rejouerFile() : this.rafraichir()).finally(() => {
      this.synchroEnCours = null;
    });
    this.synchroEnCours = synchro;
    return synchro;
  }

  /** The banner's button: also offers again the conflicts the user postponed. */
  synchroniserMaintenant(): Promise<void> {
    if (this.jeton !== '') {
      this.recharger();
      this.reproposerConflits();
    }
    return this.synchroniser();
  }

  // ---- Wi-Fi conflicts

  /**
   * Keeping the local version sends one forced upsert; with either choice the account's
   * queued operations of that record are dropped and the copy is refreshed.
   */
  async resoudreConflit(conflit: Conflit, choix: ChoixConflit): Promise<ResultatResolution> {
    if (this.jeton === '') return { ok: false, message: MESSAGES_SESSION.sessionInactive };
    if (choix === 'local') {
      const m: MutationDemandee = {
        op_uuid: nouvelUuid(),
        type: 'upsert',
        table: conflit.table,
        record: { ...conflit.local, id: conflit.id },
        base_version: versionDe(conflit.distant),
        cree_le: maintenantIso(),
      };
      const r = await this.client.muter(this.jeton, m, true);
      if (!r.ok) {
        if (r.revoque) this.terminer(r.erreur ?? MESSAGES_SESSION.revoqueeEnvoi);
        else if (r.horsLigne) this.changer({ enLigne: false });
        return { ok: false, message: r.erreur ?? MESSAGES_SESSION.refus };
      }
    }
    this.modifierFile((f) => retirerDeLaFile(f, conflit.table, conflit.id, this.compteId));
    this.changer(this.recalculerTables());
    await this.rafraichir();
    const texteChoix = choix === 'local' ? 'version locale conservée' : 'version distante appliquée';
    return { ok: true, message: `Conflit résolu sur ${conflit.id.slice(0, 10)} (${texteChoix}).` };
  }

  // ---- inactivity

  noterActivite(): void {
    this.derniereActivite = this.maintenant();
  }

  /** The 15-second check: 5 minutes or more without input sign the collaborator out. */
  async verifierInactivite(): Promise<void> {
    if (!this.etat.compte) return;
    if (this.maintenant() - this.derniereActivite >= DELAI_INACTIVITE_MS) await this.fermer(MESSAGES_SESSION.inactivite);
  }

  async changerVisibilite(visible: boolean): Promise<void> {
    if (!this.etat.compte) return;
    if (!visible) {
      this.masqueeDepuis = this.maintenant();
      return;
    }
    const depuis = this.masqueeDepuis;
    this.masqueeDepuis = null;
    if (depuis !== null && this.maintenant() - depuis >= DELAI_INACTIVITE_MS) await this.fermer(MESSAGES_SESSION.arrierePlan);
  }

  /** Another tab of this browser changed the stored queue: the copy and the view follow. */
  suivreStockage(fenetre: Window): () => void {
    const ecouter = (e: StorageEvent) => {
      if ((e.key !== null && e.key !== CLE_FILE) || !this.etat.compte) return;
      this.recharger();
      this.changer(this.recalculerTables());
    };
    fenetre.addEventListener('storage', ecouter);
    return () => fenetre.removeEventListener('storage', ecouter);
  }

  /** Timers and listeners of a signed-in session; returns what stops them. */
  demarrerMinuteries(doc: Document = document): () => void {
    const synchro = setInterval(() => void this.synchroniser(), INTERVALLE_SYNCHRO_MS);
    const inactivite = setInterval(() => void this.verifierInactivite(), INTERVALLE_INACTIVITE_MS);
    const activite = () => this.noterActivite();
    const visibilite = () => void this.changerVisibilite(doc.visibilityState !== 'hidden');
    const arreterStockage = doc.defaultView ? this.suivreStockage(doc.defaultView) : () => undefined;
    doc.addEventListener('pointerdown', activite, true);
    doc.addEventListener('keydown', activite, true);
    doc.addEventListener('visibilitychange', visibilite);
    return () => {
      clearInterval(synchro);
      clearInterval(inactivite);
      arreterStockage();
      doc.removeEventListener('pointerdown', activite, true);
      doc.removeEventListener('keydown', activite, true);
      doc.removeEventListener('visibilitychange', visibilite);
    };
  }

  /** The label this browser gives itself. */
  readonly libelle = (): string => libelleAppareil();

  /**
   * What the workspace uses: the shared tables, the sending of changes, and a call back
   * only when the tables themselves changed (an unchanged refresh reloads nothing).
   */
  readonly connexion = {
    tables: (): TablesPartagees => this.etat.tables,
    envoyerMutation: (c: ChangementEspace): Promise<ResultatChangement> => this.envoyerMutation(c),
    abonner: (rappel: () => void): (() => void) => {
      let vues = this.etat.tables;
      return this.abonner(() => {
        if (this.etat.tables === vues) return;
        vues = this.etat.tables;
        rappel();
      });
    },
  };
}

let instance: SessionCollaborateur | null = null;

/** The page's one collaborator session. */
export function sessionCollaborateur(): SessionCollaborateur {
  instance ??= new SessionCollaborateur();
  return instance;
}
