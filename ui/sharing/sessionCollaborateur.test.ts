// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { lireConflits, reporterConflits } from '../security/conflits';
import { resoudreConflit } from '../security/sync';
import { ClientMaitre, MESSAGES_CLIENT } from './clientMaitre';
import { CLE_FILE, lireFile } from './fileAttente';
import { CLE_JETON } from './jetonCollaborateur';
import type { ReponseConnexion } from './protocol';
import { MESSAGES_SESSION, SessionCollaborateur, compterPartagees } from './sessionCollaborateur';

const T = 'membres_troupe_danse';
const COMPTE = { id: 'c-1', identifiant: 'awa', nom_complet: 'Awa K.', role: 'gestionnaire', actif: true };

type Corps = Record<string, unknown>;
interface Requete {
  chemin: string;
  methode: string;
  entetes: Record<string, string>;
  corps: Corps | null;
}
type Repondeur = (r: Requete) => Response | 'reseau' | undefined;

const json = (statut: number, corps: unknown, entetes: Record<string, string> = {}) =>
  new Response(JSON.stringify(corps), { status: statut, headers: { 'content-type': 'application/json; charset=utf-8', ...entetes } });

/** A main device in memory: the API's answers, with a few knobs for the cases below. */
class FauxMaitre {
  tables: Record<string, Corps[]> = { [T]: [{ id: 'a', nom: 'Awa', version_enregistrement: 2 }] };
  revision = 1;
  avecEtiquette = true;
  reseau = true;
  requetes: Requete[] = [];
  /** Answers chosen by a test before the ordinary ones. */
  special: Repondeur = () => undefined;
  appliquees: string[] = [];

  readonly recuperer = async (adresse: string, options: RequestInit): Promise<Response> => {
    const entetes = Object.fromEntries(Object.entries((options.headers ?? {}) as Record<string, string>));
    const r: Requete = {
      chemin: adresse,
      methode: options.method ?? 'GET',
      entetes,
      corps: typeof options.body === 'string' ? (JSON.parse(options.body) as Corps) : null,
    };
    this.requetes.push(r);
    const special = this.special(r);
    if (special === 'reseau' || (special === undefined && !this.reseau)) throw new TypeError('Failed to fetch');
    if (special) return special;
    return this.repondre(r);
  };

  private repondre(r: Requete): Response {
    if (r.chemin === '/api/wifi/snapshot') {
      const etiquette = `"${this.revision}"`;
      if (this.avecEtiquette && r.entetes['If-None-Match'] === etiquette) return new Response(null, { status: 304 });
      return json(
        200,
        { ok: true, revision: this.revision, structure: { nomOrganisme: 'Troupe' }, compte: COMPTE, tables: this.tables, tombstones: [] },
        this.avecEtiquette ? { ETag: etiquette } : {},
      );
    }
    if (r.chemin === '/api/wifi/mutate' && r.corps) {
      const m = r.corps;
      if (this.appliquees.includes(String(m.op_uuid))) return json(200, { ok: true, idempotent: true, revision: this.revision });
      this.appliquees.push(String(m.op_uuid));
      this.revision += 1;
      const liste = (this.tables[String(m.table)] ??= []);
      if (m.type === 'delete') {
        this.tables[String(m.table)] = liste.filter((e) => e.id !== m.id);
        return json(200, { ok: true, revision: this.revision });
      }
      const record: Corps = { ...(m.record as Corps), version_enregistrement: 9 };
      this.tables[String(m.table)] = [...liste.filter((e) => e.id !== record.id), record];
      return json(200, { ok: true, record, revision: this.revision });
    }
    if (r.chemin === '/api/wifi/logout') return json(200, { ok: true });
    return json(404, { ok: false, erreur: 'inconnu' });
  }

  compter(chemin: string): number {
    return this.requetes.filter((r) => r.chemin === chemin).length;
  }
}

const connexion: ReponseConnexion = { ok: true, token: 'jeton-1', compte: COMPTE, structure: { nomOrganisme: 'Troupe' }, revision: 1 };
const upsert = (id: string, nom: string, base?: number) => ({
  type: 'upsert' as const,
  table: T,
  record: { id, nom, op_uuid: `op-${id}-${nom}`, est_exemple: false, est_formation: false } as never,
  ...(base === undefined ? {} : { base_version: base }),
});

let maitre: FauxMaitre;
let session: SessionCollaborateur;

async function ouverte(): Promise<SessionCollaborateur> {
  session = new SessionCollaborateur({ client: new ClientMaitre(maitre.recuperer) });
  await session.ouvrirSession(connexion);
  return session;
}

/** Puts three changes in the queue while the network is away. */
async function troisEnAttente(): Promise<void> {
  maitre.reseau = false;
  for (const nom of ['Un', 'Deux', 'Trois']) expect((await session.envoyerMutation(upsert(nom, nom))).horsLigne).toBe(true);
  maitre.reseau = true;
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  reporterConflits();
  maitre = new FauxMaitre();
});
afterEach(() => vi.useRealTimers());

describe('answers of the main device', () => {
  const client = () => new ClientMaitre(maitre.recuperer);

  it.each([
    ['snapshot 401', '/api/wifi/snapshot', json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' }), { ok: false, revoque: true, erreur: 'Session révoquée par le Propriétaire.' }],
    ['snapshot 403 without a text', '/api/wifi/snapshot', json(403, {}), { ok: false, revoque: true, erreur: MESSAGES_CLIENT.sessionRefusee }],
    ['snapshot 500', '/api/wifi/snapshot', json(500, { ok: false, erreur: 'Panne' }), { ok: false, erreur: 'Panne' }],
    ['snapshot network error', '/api/wifi/snapshot', 'reseau', { ok: false, erreur: 'Réseau Wi-Fi temporairement inaccessible.' }],
    ['snapshot body not a snapshot', '/api/wifi/snapshot', new Response('<html>', { status: 200 }), { ok: false }],
  ] as const)('%s', async (_, chemin, reponse, attendu) => {
    maitre.special = (r) => (r.chemin === chemin ? reponse : undefined);
    expect(await client().instantane('j')).toEqual(attendu);
  });

  it.each([
    ['401', json(401, { ok: false, erreur: 'Session inconnue ou expirée.' }), { ok: false, revoque: true, erreur: 'Session inconnue ou expirée.' }],
    ['401 without a text', json(401, 'x'), { ok: false, revoque: true, erreur: 'Session révoquée ou expirée.' }],
    ['403', json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }), { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }],
    ['403 without a text', json(403, {}), { ok: false, erreur: 'Action refusée pour votre rôle.' }],
    [
      '409',
      json(409, { ok: false, conflict: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', current: { id: 'a', v: 1 }, revision: 4 }),
      { ok: false, conflit: true, current: { id: 'a', v: 1 }, revision: 4, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.' },
    ],
    ['409 without a body', json(409, {}), { ok: false, conflit: true, erreur: 'Conflit de version.' }],
    ['400', json(400, { ok: false, erreur: 'Enregistrement manquant.' }), { ok: false, erreur: 'Enregistrement manquant.' }],
    ['idempotent', json(200, { ok: true, idempotent: true, revision: 3 }), { ok: true, idempotent: true }],
    ['network error', 'reseau', { ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' }],
  ] as const)('mutate %s', async (_, reponse, attendu) => {
    maitre.special = (r) => (r.chemin === '/api/wifi/mutate' ? reponse : undefined);
    expect(await client().muter('j', { op_uuid: 'o', type: 'delete', table: T, id: 'a' }, false)).toEqual(attendu);
  });

  it('sends the bearer token, force and the trimmed, lower-cased, encoded identifier', async () => {
    const c = client();
    await c.muter('jeton-x', { op_uuid: 'o', type: 'delete', table: T, id: 'a' }, true);
    await c.sel('  Awa Kongo ');
    const [mutation, sel] = maitre.requetes;
    expect(mutation.entetes.Authorization).toBe('Bearer jeton-x');
    expect(mutation.corps).toMatchObject({ force: true, op_uuid: 'o' });
    expect(sel.chemin).toBe('/api/wifi/salt?identifiant=awa%20kongo');
  });

  it('an unchanged snapshot costs a 304: the entity tag is sent back, and never when the server gives none', async () => {
    const c = client();
    expect(await c.instantane('j')).toMatchObject({ ok: true, revision: 1 });
    expect(await c.instantane('j')).toEqual({ ok: true, inchange: true });
    expect(maitre.requetes[1].entetes['If-None-Match']).toBe('"1"');
    c.oublierEtiquette();
    await c.instantane('j');
    expect(maitre.requetes[2].entetes['If-None-Match']).toBeUndefined();

    maitre.avecEtiquette = false;
    const sansEtiquette = client();
    await sansEtiquette.instantane('j');
    expect(await sansEtiquette.instantane('j')).toMatchObject({ ok: true, revision: 1 });
    expect(maitre.requetes.slice(3).map((r) => r.entetes['If-None-Match'])).toEqual([undefined, undefined]);
  });
});

describe('collaborator session', () => {
  it('keeps the token for the tab, the account, the settings and the tables after sign-in', async () => {
    await ouverte();
    expect(sessionStorage.getItem(CLE_JETON)).toBe('jeton-1');
    const etat = session.lire();
    expect(etat.compte).toMatchObject({ identifiant: 'awa', role: 'gestionnaire', sel_hex: '' });
    expect(etat.structure.nomOrganisme).toBe('Troupe');
    expect(etat.structure.devise).toBeTruthy();
    expect(etat.tables[T].map((e) => e.id)).toEqual(['a']);
    expect(compterPartagees(etat.tables)).toMatchObject({ module1: 1, module2: 0 });
  });

  it('a 304 keeps the tables and counts as online; a new revision replaces them', async () => {
    await ouverte();
    const avant = session.lire().tables;
    maitre.reseau = false;
    await session.rafraichir();
    expect(session.lire().enLigne).toBe(false);
    maitre.reseau = true;
    await session.rafraichir();
    expect(maitre.requetes.at(-1)?.entetes['If-None-Match']).toBe('"1"');
    expect(session.lire()).toMatchObject({ enLigne: true, tables: avant });
    maitre.tables[T].push({ id: 'b', nom: 'Bakary' });
    maitre.revision = 2;
    await session.rafraichir();
    expect(session.lire().tables[T].map((e) => e.id)).toEqual(['a', 'b']);
  });

  it('an offline save is queued, shown first at once, and replayed once when the network returns', async () => {
    await ouverte();
    maitre.reseau = false;
    const r = await session.envoyerMutation(upsert('n', 'Nouveau'));
    expect(r).toMatchObject({ ok: true, horsLigne: true, message: MESSAGES_SESSION.horsLigne, record: { id: 'n' } });
    expect(session.lire()).toMatchObject({ enLigne: false, attente: 1 });
    expect(session.lire().tables[T].map((e) => e.id)).toEqual(['n', 'a']);
    expect(JSON.parse(localStorage.getItem(CLE_FILE) ?? '[]')).toHaveLength(1);

    maitre.reseau = true;
    await session.synchroniser();
    expect(maitre.appliquees).toHaveLength(1);
    expect(session.lire()).toMatchObject({ enLigne: true, attente: 0 });
    expect(lireFile()).toEqual([]);
    expect(session.lire().tables[T].find((e) => e.id === 'n')?.version_enregistrement).toBe(9);
    await session.synchroniser();
    expect(maitre.appliquees).toHaveLength(1);
  });

  it('three queued, the network fails at the second: the second and third stay, in order', async () => {
    await ouverte();
    await troisEnAttente();
    let envois = 0;
    maitre.special = (r) => (r.chemin === '/api/wifi/mutate' && ++envois === 2 ? 'reseau' : undefined);
    const avant = maitre.compter('/api/wifi/mutate');
    await session.rejouerFile();
    expect(lireFile().map((m) => (m.type === 'upsert' ? m.record.id : ''))).toEqual(['Deux', 'Trois']);
    expect(session.lire()).toMatchObject({ enLigne: false, attente: 2 });
    expect(maitre.compter('/api/wifi/mutate') - avant).toBe(2);
    expect(maitre.appliquees).toHaveLength(1);
  });

  it('a queued change refused for the role leaves the queue; the others are applied', async () => {
    await ouverte();
    await troisEnAttente();
    maitre.special = (r) =>
      r.chemin === '/api/wifi/mutate' && (r.corps?.record as { id?: string }).id === 'Un'
        ? json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' })
        : undefined;
    await session.rejouerFile();
    expect(lireFile()).toEqual([]);
    expect(maitre.tables[T].map((e) => e.id)).toEqual(['a', 'Deux', 'Trois']);
    expect(session.lire().tables[T].some((e) => e.id === 'Un')).toBe(false);
  });

  it('a revoked session stops the replay at once and leaves the stored queue as it was', async () => {
    await ouverte();
    await troisEnAttente();
    const stockee = localStorage.getItem(CLE_FILE);
    maitre.special = (r) =>
      r.chemin === '/api/wifi/mutate' ? json(401, { ok: false, erreur: 'Session révoquée par le Propriétaire.' }) : undefined;
    const avant = maitre.compter('/api/wifi/mutate');
    await session.rejouerFile();
    expect(maitre.compter('/api/wifi/mutate') - avant).toBe(1);
    expect(localStorage.getItem(CLE_FILE)).toBe(stockee);
    expect(session.lire()).toMatchObject({ compte: null, message: 'Session révoquée par le Propriétaire.' });
    expect(sessionStorage.getItem(CLE_JETON)).toBeNull();
  });

  it('a sign-out while a replay waits keeps its message and the queue', async () => {
    await ouverte();
    await troisEnAttente();
    let liberer: () => void = () => undefined;
    const bloque = new Promise<void>((r) => (liberer = r));
    const ordinaire = maitre.recuperer;
    Object.assign(session, {
      client: new ClientMaitre(async (a, o) => {
        if (a === '/api/wifi/mutate') await bloque;
        return ordinaire(a, o);
      }),
    });
    const rejeu = session.rejouerFile();
    const sortie = session.deconnecter();
    liberer();
    await Promise.all([rejeu, sortie]);
    expect(session.lire()).toMatchObject({ compte: null, message: "Vous avez été déconnecté de l'équipe.", attente: 3 });
    expect(lireFile()).toHaveLength(3);
  });

  it('a change queued while a replay waits for answers is kept', async () => {
    await ouverte();
    await troisEnAttente();
    let liberer: () => void = () => undefined;
    const bloque = new Promise<void>((r) => (liberer = r));
    const ordinaire = maitre.recuperer;
    let premier = true;
    const client = new ClientMaitre(async (a, o) => {
      if (a === '/api/wifi/mutate' && premier) {
        premier = false;
        await bloque;
      }
      return ordinaire(a, o);
    });
    Object.assign(session, { client });
    const rejeu = session.rejouerFile();
    maitre.reseau = false;
    await session.envoyerMutation(upsert('Quatre', 'Quatre'));
    maitre.reseau = true;
    liberer();
    await rejeu;
    expect(lireFile().map((m) => (m.type === 'upsert' ? m.record.id : ''))).toEqual(['Quatre']);
  });

  it('a 409 becomes a pending Wi-Fi conflict; keeping the local version sends one forced upsert and drops the queued ones', async () => {
    await ouverte();
    maitre.reseau = false;
    await session.envoyerMutation(upsert('a', 'Brouillon', 2));
    maitre.reseau = true;
    const courant = { id: 'a', nom: 'Awa du maître', version_enregistrement: 5 };
    maitre.special = (r) =>
      r.chemin === '/api/wifi/mutate' && r.corps?.force === false
        ? json(409, { ok: false, conflict: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', current: courant, revision: 5 })
        : undefined;
    const r = await session.envoyerMutation(upsert('a', 'Awa locale', 2));
    expect(r).toEqual({ ok: false, conflit: true, message: MESSAGES_SESSION.conflit });
    const [conflit] = lireConflits();
    expect(conflit).toMatchObject({ table: T, id: 'a', source: 'wifi', local: { nom: 'Awa locale' }, distant: courant });
    expect(session.lire().attente).toBe(1);

    const resultat = await resoudreConflit(conflit, 'local', 'awa');
    expect(resultat).toEqual({ ok: true, message: 'Conflit résolu sur a (version locale conservée).' });
    const forcees = maitre.requetes.filter((q) => q.corps?.force === true);
    expect(forcees).toHaveLength(1);
    expect(forcees[0].corps).toMatchObject({ type: 'upsert', base_version: 5, record: { nom: 'Awa locale' } });
    expect(lireConflits()).toEqual([]);
    expect(session.lire().attente).toBe(0);
    expect(session.lire().tables[T].find((e) => e.id === 'a')?.nom).toBe('Awa locale');
  });

  it('taking the remote version sends nothing', async () => {
    await ouverte();
    const avant = maitre.compter('/api/wifi/mutate');
    const conflit = { table: T, id: 'a', local: { id: 'a' }, distant: { id: 'a' }, source: 'wifi' as const };
    expect((await session.resoudreConflit(conflit as never, 'distant')).ok).toBe(true);
    expect(maitre.compter('/api/wifi/mutate')).toBe(avant);
  });

  it('deletes, refusals and an ended session give their messages', async () => {
    await ouverte();
    expect(await session.envoyerMutation({ type: 'delete', table: T, id: 'a' })).toEqual({ ok: true, record: undefined });
    expect(session.lire().tables[T]).toEqual([]);
    maitre.special = (r) => (r.chemin === '/api/wifi/mutate' ? json(400, {}) : undefined);
    expect(await session.envoyerMutation(upsert('z', 'Z'))).toEqual({ ok: false, message: "Action refusée par l'appareil maître." });
    await session.deconnecter();
    expect(maitre.requetes.at(-1)).toMatchObject({ chemin: '/api/wifi/logout', entetes: { Authorization: 'Bearer jeton-1' } });
    expect(session.lire()).toMatchObject({ compte: null, message: "Vous avez été déconnecté de l'équipe.", tables: {} });
    expect(await session.envoyerMutation(upsert('z', 'Z'))).toEqual({ ok: false, message: 'Session Wi-Fi non active.' });
  });

  it('a stored token is tried at start; a refusal forgets it and keeps the message for the join page', async () => {
    sessionStorage.setItem(CLE_JETON, 'ancien');
    session = new SessionCollaborateur({ client: new ClientMaitre(maitre.recuperer) });
    await session.demarrer({ app_nom: '', app_version: '', structure_nom: '', revision: 0, invitation: '' });
    expect(session.lire()).toMatchObject({ pret: true, compte: { identifiant: 'awa' } });

    maitre.special = () => json(401, { ok: false, erreur: 'Session inconnue ou expirée.' });
    session = new SessionCollaborateur({ client: new ClientMaitre(maitre.recuperer) });
    await session.demarrer({ app_nom: '', app_version: '', structure_nom: '', revision: 0, invitation: '' });
    expect(session.lire()).toMatchObject({ pret: true, compte: null, message: 'Session inconnue ou expirée.' });
    expect(sessionStorage.getItem(CLE_JETON)).toBeNull();
  });
});

describe('inactivity', () => {
  it('5 minutes without input sign out at the next 15-second check; input pushes it back', async () => {
    vi.useFakeTimers({ now: 1_000_000, toFake: ['setInterval', 'clearInterval', 'Date'] });
    await ouverte();
    const arreter = session.demarrerMinuteries();
    maitre.special = (r) => (r.chemin === '/api/wifi/snapshot' ? new Response(null, { status: 304 }) : undefined);
    await vi.advanceTimersByTimeAsync(240_000);
    document.dispatchEvent(new Event('keydown'));
    await vi.advanceTimersByTimeAsync(285_000);
    expect(session.lire().compte).not.toBeNull();
    await vi.advanceTimersByTimeAsync(15_000);
    expect(session.lire()).toMatchObject({ compte: null, message: "Session Wi-Fi expirée après 5 minutes d'inactivité." });
    expect(maitre.compter('/api/wifi/logout')).toBe(1);
    arreter();
  });

  it('hidden 5 minutes or more signs out on return; a shorter absence is forgotten', async () => {
    let maintenant = 0;
    session = new SessionCollaborateur({ client: new ClientMaitre(maitre.recuperer), maintenant: () => maintenant });
    await session.ouvrirSession(connexion);
    await session.changerVisibilite(false);
    maintenant = 299_999;
    await session.changerVisibilite(true);
    expect(session.lire().compte).not.toBeNull();
    await session.changerVisibilite(false);
    maintenant += 300_000;
    await session.changerVisibilite(true);
    expect(session.lire()).toMatchObject({ compte: null, message: "Session Wi-Fi fermée après 5 minutes d'inactivité." });
  });
});
