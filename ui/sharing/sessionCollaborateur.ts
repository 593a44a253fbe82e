// The collaborator's session: token, account, settings, the shared tables, the online flag,
// the offline queue and the time of last activity. It refreshes from the main device every
// 4 seconds, sends every change as a mutation (queued when the network is away), and signs
// out after 5 minutes without input. Screens read it through `abonner` / `lire`.
import { CATALOGUE, type EnregistrementModule } from '../engine/catalogue';
import { maintenantIso, nouvelUuid } from '../engine/ids';
import { fusionnerStructure, type Structure } from '../engine/settings';
import type { Compte } from '../security/accounts';
import { ajouterConflits, versionDe, type ChoixConflit, type Conflit } from '../security/conflits';
import { definirResolutionWifi, type ResultatResolution } from '../security/sync';
import { libelleAppareil } from './appareils';
import { ClientMaitre, type ResultatEnvoi } from './clientMaitre';
import type { InfoCollaborateur } from './detection';
import {
  ajouterALaFile,
  ecrireFile,
  lireFile,
  retirerDeLaFile,
  superposerFile,
  type MutationEnAttente,
  type TablesPartagees,
} from './fileAttente';
import { ecrireJeton, lireJeton } from './jetonCollaborateur';
import type { ComptePublic, EnregistrementFil, ReponseConnexion } from './protocol';

export const INTERVALLE_SYNCHRO_MS = 4000;
export const INTERVALLE_INACTIVITE_MS = 15_000;
export const DELAI_INACTIVITE_MS = 300_000;

export const MESSAGES_SESSION = Object.freeze({
  sessionInactive: 'Session Wi-Fi non active.',
  revoqueeRafraichissement: 'Votre session a été révoquée ou a expiré.',
  revoqueeEnvoi: 'Session révoquée ou expirée par le Propriétaire.',
  revoqueeFile: 'Session révoquée ou expirée.',
  horsLigne: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
  conflit: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
  refus: "Action refusée par l'appareil maître.",
  deconnexion: "Vous avez été déconnecté de l'équipe.",
  inactivite: "Session Wi-Fi expirée après 5 minutes d'inactivité.",
  arrierePlan: "Session Wi-Fi fermée après 5 minutes d'inactivité.",
} as const);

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
  readonly attente: number;
  /** What the join page shows after the session ended or a stored token was refused. */
  readonly message: string;
}

const TABLES_VIDES: TablesPartagees = Object.freeze({});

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
  private recues: Readonly<Record<string, readonly EnregistrementFil[]>> = {};
  private file: MutationEnAttente[];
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
      attente: this.file.length,
      message: '',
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

  private poserFile(file: MutationEnAttente[]): void {
    this.file = file;
    ecrireFile(file);
  }

  /** The view after the received tables or the queue changed. */
  private recalculerTables(): Partial<EtatCollaborateur> {
    return { tables: superposerFile(this.recues, this.file), attente: this.file.length };
  }

  get fileEnAttente(): readonly MutationEnAttente[] {
    return this.file;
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
        this.jeton = jeton;
        this.recues = r.tables;
        this.ouvrir(r.compte, r.structure, { ...this.recalculerTables(), enLigne: true });
      } else {
        ecrireJeton('');
        this.client.oublierEtiquette();
        this.changer({ message: r.ok ? '' : (r.erreur ?? '') });
      }
    }
    this.changer({ pret: true });
  }

  private ouvrir(compte: ComptePublic, structure: object, autres: Partial<EtatCollaborateur> = {}): void {
    this.derniereActivite = this.maintenant();
    this.masqueeDepuis = null;
    definirResolutionWifi((conflit, choix) => this.resoudreConflit(conflit, choix));
    this.changer({ compte: compteDeSession(compte), structure: fusionnerStructure(structure), message: '', ...autres });
  }

  /** A successful sign-in: keep the session, then fetch the shared data. */
  async ouvrirSession(r: ReponseConnexion): Promise<void> {
    this.jeton = r.token;
    ecrireJeton(r.token);
    this.client.oublierEtiquette();
    this.recues = {};
    this.ouvrir(r.compte, r.structure, { ...this.recalculerTables(), enLigne: true });
    await this.rafraichir();
  }

  /** Revocation, expiry, sign-out: back to the join page with the message. */
  terminer(message: string): void {
    ecrireJeton('');
    this.jeton = '';
    this.recues = {};
    this.masqueeDepuis = null;
    this.client.oublierEtiquette();
    definirResolutionWifi(null);
    this.changer({ compte: null, tables: TABLES_VIDES, message });
  }

  /** Clears the join page's message (a new attempt starts). */
  effacerMessage(): void {
    if (this.etat.message !== '') this.changer({ message: '' });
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
    this.changer({
      enLigne: true,
      structure: fusionnerStructure(r.structure),
      compte: compteDeSession(r.compte),
      ...this.recalculerTables(),
    });
  }

  private mutationPour(c: ChangementEspace): MutationEnAttente {
    const cree_le = maintenantIso();
    if (c.type === 'delete') return { op_uuid: nouvelUuid(), type: 'delete', table: c.table, id: c.id, cree_le };
    const op = typeof c.record.op_uuid === 'string' && c.record.op_uuid !== '' ? c.record.op_uuid : nouvelUuid();
    const base = c.base_version === undefined ? {} : { base_version: c.base_version };
    return { op_uuid: op, type: 'upsert', table: c.table, record: c.record, ...base, cree_le };
  }

  private conflitDe(m: MutationEnAttente, r: ResultatEnvoi): Conflit | null {
    if (r.ok || !r.conflit || !r.current || m.type !== 'upsert') return null;
    return {
      table: m.table,
      id: m.record.id,
      local: m.record as EnregistrementModule,
      distant: r.current as EnregistrementModule,
      source: 'wifi',
    };
  }

  /** The workspace's way to write: one mutation, with the outcome the form and the list show. */
  async envoyerMutation(c: ChangementEspace): Promise<ResultatChangement> {
    if (this.jeton === '') return { ok: false, message: MESSAGES_SESSION.sessionInactive };
    const m = this.mutationPour(c);
    const jeton = this.jeton;
    const r = await this.client.muter(jeton, m, false);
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
    if (r.horsLigne) {
      this.poserFile(ajouterALaFile(this.file, m));
      this.changer({ enLigne: false, ...this.recalculerTables() });
      return {
        ok: true,
        horsLigne: true,
        record: m.type === 'upsert' ? (m.record as EnregistrementModule) : undefined,
        message: MESSAGES_SESSION.horsLigne,
      };
    }
    const conflit = this.conflitDe(m, r);
    if (conflit) {
      ajouterConflits([conflit]);
      return { ok: false, conflit: true, message: MESSAGES_SESSION.conflit };
    }
    return { ok: false, message: r.erreur ?? MESSAGES_SESSION.refus };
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
    if (this.jeton === '' || this.file.length === 0) return;
    const jeton = this.jeton;
    const partis = new Set<string>();
    const conflits: Conflit[] = [];
    let auBout = true;
    for (const m of this.file.slice()) {
      const r = await this.client.muter(jeton, m, false);
      // A session ended meanwhile (sign-out, inactivity) keeps its message and the queue.
      if (jeton !== this.jeton) return;
      if (!r.ok && r.revoque) {
        // The queue stays as it was: it belongs to this browser, not to the session.
        this.terminer(r.erreur ?? MESSAGES_SESSION.revoqueeFile);
        return;
      }
      if (!r.ok && r.horsLigne) {
        auBout = false;
        break;
      }
      const conflit = this.conflitDe(m, r);
      if (conflit) conflits.push(conflit);
      partis.add(m.op_uuid);
    }
    // Entries queued while the replay waited for answers stay, after the ones left.
    this.poserFile(this.file.filter((e) => !partis.has(e.op_uuid)));
    this.changer({ ...(auBout ? {} : { enLigne: false }), ...this.recalculerTables() });
    ajouterConflits(conflits);
    if (auBout) await this.rafraichir();
  }

  /** The 4-second tick and the "Synchroniser" button; a tick that finds one running waits for it. */
  synchroniser(): Promise<void> {
    if (this.synchroEnCours) return this.synchroEnCours;
    if (this.jeton === '' || !this.etat.compte) return Promise.resolve();
    const synchro = (this.file.length > 0 ? this.rejouerFile() : this.rafraichir()).finally(() => {
      this.synchroEnCours = null;
    });
    this.synchroEnCours = synchro;
    return synchro;
  }

  // ---- Wi-Fi conflicts

  /**
   * Keeping the local version sends one forced upsert; with either choice the queued
   * operations of that record are dropped and the copy is refreshed.
   */
  async resoudreConflit(conflit: Conflit, choix: ChoixConflit): Promise<ResultatResolution> {
    if (this.jeton === '') return { ok: false, message: MESSAGES_SESSION.sessionInactive };
    if (choix === 'local') {
      const m: MutationEnAttente = {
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
    this.poserFile(retirerDeLaFile(this.file, conflit.table, conflit.id));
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

  /** Timers and listeners of a signed-in session; returns what stops them. */
  demarrerMinuteries(doc: Document = document): () => void {
    const synchro = setInterval(() => void this.synchroniser(), INTERVALLE_SYNCHRO_MS);
    const inactivite = setInterval(() => void this.verifierInactivite(), INTERVALLE_INACTIVITE_MS);
    const activite = () => this.noterActivite();
    const visibilite = () => void this.changerVisibilite(doc.visibilityState !== 'hidden');
    doc.addEventListener('pointerdown', activite, true);
    doc.addEventListener('keydown', activite, true);
    doc.addEventListener('visibilitychange', visibilite);
    return () => {
      clearInterval(synchro);
      clearInterval(inactivite);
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
