// The collaborator's requests to the main device, relative to the page's own origin, and
// how each answer is read. Every body is checked by the wire's guards before use; an
// unreadable body counts as an empty object, so it meets the operation's fallback text.
import {
  estInfoServeur,
  estReponseConnexion,
  estReponseInstantane,
  estReponseMutation,
  estReponseRejoindre,
  estReponseSel,
  estConflit,
  estObjet,
  type DemandeConnexion,
  type EnregistrementFil,
  type InfoServeur,
  type MutationDemandee,
  type ReponseConnexion,
  type ReponseInstantane,
  type ReponseRejoindre,
  type ReponseSel,
} from './protocol';

export const MESSAGES_CLIENT = Object.freeze({
  reseauInstantane: 'Réseau Wi-Fi temporairement inaccessible.',
  sessionRefusee: 'Session expirée ou révoquée par le Propriétaire.',
  mutationRevoquee: 'Session révoquée ou expirée.',
  mutationRole: 'Action refusée pour votre rôle.',
  mutationConflit: 'Conflit de version.',
  horsLigne: 'Hors ligne : opération mise en attente de synchronisation.',
  mutationTropGrande: 'Fiche trop volumineuse (256 Kio au plus).',
  reponseInattendue: "Réponse inattendue de l'appareil maître : l'opération reste en attente.",
} as const);

/** No answer within this time counts as a network error: the change waits in the queue. */
export const DELAI_REQUETE_MS = 15_000;

export type Recuperateur = (adresse: string, options: RequestInit) => Promise<Response>;

/** A refused or failed request: `reseau` when no answer came back. */
export interface Echec {
  readonly ok: false;
  readonly erreur?: string;
  readonly reseau?: true;
}

export type ResultatInfo =
  | { readonly type: 'reseau' }
  | { readonly type: 'refus' }
  | { readonly type: 'pas-json' }
  | { readonly type: 'reponse'; readonly info: InfoServeur | null };

export type ResultatInstantane =
  | (ReponseInstantane & { readonly inchange?: false })
  /** 304: what the session holds is still current. */
  | { readonly ok: true; readonly inchange: true }
  | { readonly ok: false; readonly revoque?: true; readonly erreur?: string };

/**
 * What became of one mutation. Only a recognised success, a 401, a 409 and a refusal of the
 * change itself (400, 403, 413: `refusee`) say something final; anything else (no answer, a
 * time-out, 429, 5xx, an unreadable or unexpected body: `horsLigne` or `indisponible`) leaves
 * the change to be sent again.
 */
export type ResultatEnvoi =
  | { readonly ok: true; readonly record?: EnregistrementFil; readonly idempotent?: true }
  | {
      readonly ok: false;
      readonly erreur?: string;
      readonly revoque?: true;
      readonly horsLigne?: true;
      /** The main device answered, but neither took nor refused the change (429, 5xx, unreadable). */
      readonly indisponible?: true;
      readonly refusee?: true;
      readonly conflit?: true;
      readonly current?: EnregistrementFil;
      readonly revision?: number;
    };

const erreurDe = (corps: unknown): string | undefined =>
  estObjet(corps) && typeof corps.erreur === 'string' && corps.erreur !== '' ? corps.erreur : undefined;

/** The info answer when it says `mode_principal`; members of another kind become empty. */
function lireInfo(corps: unknown): InfoServeur | null {
  if (estInfoServeur(corps)) return corps;
  if (!estObjet(corps) || corps.mode_principal !== true) return null;
  const texte = (v: unknown) => (typeof v === 'string' ? v : '');
  const revision = Number.isSafeInteger(corps.revision) ? (corps.revision as number) : 0;
  return {
    mode_principal: true,
    app_nom: texte(corps.app_nom),
    app_version: texte(corps.app_version),
    structure_nom: texte(corps.structure_nom),
    revision,
  };
}

async function corpsJson(r: Response): Promise<unknown> {
  try {
    return await r.json();
  } catch {
    return {};
  }
}

export class ClientMaitre {
  /** Entity tag of the last snapshot received in this session. */
  private etiquette = '';

  constructor(private readonly recuperer: Recuperateur = (a, o) => fetch(a, o)) {}

  private envoyer(adresse: string, options: RequestInit): Promise<Response> {
    const signal = typeof AbortSignal.timeout === 'function' ? AbortSignal.timeout(DELAI_REQUETE_MS) : undefined;
    return this.recuperer(adresse, { ...options, signal });
  }

  private async poster(chemin: string, corps: unknown, jeton?: string): Promise<Response> {
    const entetes: Record<string, string> = { 'Content-Type': 'application/json' };
    if (jeton !== undefined) entetes.Authorization = `Bearer ${jeton}`;
    return this.envoyer(chemin, { method: 'POST', headers: entetes, body: JSON.stringify(corps), cache: 'no-store' });
  }

  /** Forgets the snapshot's entity tag: a new session starts from a whole snapshot. */
  oublierEtiquette(): void {
    this.etiquette = '';
  }

  async info(): Promise<ResultatInfo> {
    let r: Response;
    try {
      r = await this.envoyer('/api/wifi/info', { headers: { Accept: 'application/json' }, cache: 'no-store' });
    } catch {
      return { type: 'reseau' };
    }
    if (!r.ok) return { type: 'refus' };
    if (!(r.headers.get('content-type') ?? '').includes('application/json')) return { type: 'pas-json' };
    return { type: 'reponse', info: lireInfo(await corpsJson(r)) };
  }

  async rejoindre(code: string, libelle: string): Promise<ReponseRejoindre | Echec> {
    try {
      const corps = await corpsJson(await this.poster('/api/wifi/rejoindre', { code: code.trim(), device_label: libelle }));
      return estReponseRejoindre(corps) ? corps : { ok: false, erreur: erreurDe(corps) };
    } catch {
      return { ok: false, reseau: true };
    }
  }

  async sel(identifiant: string): Promise<ReponseSel | Echec> {
    const requete = encodeURIComponent(identifiant.trim().toLowerCase());
    try {
      const r = await this.envoyer(`/api/wifi/salt?identifiant=${requete}`, { cache: 'no-store' });
      const corps = await corpsJson(r);
      return estReponseSel(corps) ? corps : { ok: false, erreur: erreurDe(corps) };
    } catch {
      return { ok: false, reseau: true };
    }
  }

  async connexion(demande: DemandeConnexion): Promise<ReponseConnexion | Echec> {
    try {
      const corps = await corpsJson(await this.poster('/api/wifi/login', demande));
      return estReponseConnexion(corps) ? corps : { ok: false, erreur: erreurDe(corps) };
    } catch {
      return { ok: false, reseau: true };
    }
  }

  /**
   * The whole snapshot, or "unchanged" when the main device answers 304 to the entity tag
   * of the last one (sent only when the server gave one).
   */
  async instantane(jeton: string): Promise<ResultatInstantane> {
    const entetes: Record<string, string> = { Authorization: `Bearer ${jeton}`, Accept: 'application/json' };
    if (this.etiquette !== '') entetes['If-None-Match'] = this.etiquette;
    let r: Response;
    try {
      r = await this.envoyer('/api/wifi/snapshot', { headers: entetes, cache: 'no-store' });
    } catch {
      return { ok: false, erreur: MESSAGES_CLIENT.reseauInstantane };
    }
    if (r.status === 304 && this.etiquette !== '') return { ok: true, inchange: true };
    const corps = await corpsJson(r);
    if (r.status === 401 || r.status === 403) {
      return { ok: false, revoque: true, erreur: erreurDe(corps) ?? MESSAGES_CLIENT.sessionRefusee };
    }
    if (!estReponseInstantane(corps)) return { ok: false, erreur: erreurDe(corps) };
    this.etiquette = r.headers.get('etag') ?? '';
    return corps;
  }

  async muter(jeton: string, mutation: MutationDemandee, force: boolean): Promise<ResultatEnvoi> {
    let r: Response;
    let corps: unknown;
    try {
      r = await this.poster('/api/wifi/mutate', { ...mutation, force }, jeton);
      corps = await corpsJson(r);
    } catch {
      return { ok: false, horsLigne: true, erreur: MESSAGES_CLIENT.horsLigne };
    }
    if (r.status === 401) return { ok: false, revoque: true, erreur: erreurDe(corps) ?? MESSAGES_CLIENT.mutationRevoquee };
    if (r.status === 403) return { ok: false, refusee: true, erreur: erreurDe(corps) ?? MESSAGES_CLIENT.mutationRole };
    if (r.status === 400) return { ok: false, refusee: true, erreur: erreurDe(corps) };
    if (r.status === 413) return { ok: false, refusee: true, erreur: erreurDe(corps) ?? MESSAGES_CLIENT.mutationTropGrande };
    if (r.status === 409) {
      return estConflit(corps)
        ? { ok: false, conflit: true, current: corps.current, revision: corps.revision, erreur: corps.erreur }
        : { ok: false, conflit: true, erreur: erreurDe(corps) ?? MESSAGES_CLIENT.mutationConflit };
    }
    if (r.status === 200 && estReponseMutation(corps)) {
      const record = 'record' in corps ? corps.record : undefined;
      return 'idempotent' in corps ? { ok: true, idempotent: true } : { ok: true, record };
    }
    return { ok: false, indisponible: true, erreur: erreurDe(corps) ?? MESSAGES_CLIENT.reponseInattendue };
  }

  /** Sign-out; every error is ignored (the token is already gone on this side). */
  async deconnexion(jeton: string): Promise<void> {
    try {
      await this.poster('/api/wifi/logout', {}, jeton);
    } catch {
      // the server forgets the session by itself after 5 minutes
    }
  }
}
