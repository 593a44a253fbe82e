// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ajouterConflits, lireConflits, reporterConflits, type Conflit } from '../security/conflits';
import { resoudreConflit } from '../security/sync';
import { BandeauCollaborateur } from './BandeauCollaborateur';
import { ClientMaitre, MESSAGES_CLIENT } from './clientMaitre';
import { CLE_FILE, ecrireFile, lireFile, type MutationEnAttente } from './fileAttente';
import { CLE_JETON } from './jetonCollaborateur';
import type { ReponseConnexion } from './protocol';
import { MESSAGES_SESSION, SessionCollaborateur, avisRefus, compterPartagees } from './sessionCollaborateur';

const T = 'membres_troupe_danse';
const COMPTE = { id: 'c-1', identifiant: 'awa', nom_complet: 'Awa K.', role: 'gestionnaire', actif: true };
const BEN = { id: 'c-2', identifiant: 'ben', nom_complet: 'Ben M.', role: 'gestionnaire', actif: true };

type Corps = Record<string, unknown>;
interface Requete {
  chemin: string;
  methode: string;
  entetes: Record<string, string>;
  corps: Corps | null;
}
/** 'reseau': no answer at all; 'delai': the request's time limit ran out. */
type Repondeur = (r: Requete) => Response | 'reseau' | 'delai' | undefined;

const json = (statut: number, corps: unknown, entetes: Record<string, string> = {}) =>
  new Response(JSON.stringify(corps), { status: statut, headers: { 'content-type': 'application/json; charset=utf-8', ...entetes } });

/**
 * A main device in memory: the API's answers, with a few knobs for the cases below. Versions
 * follow the server's rule: an older base is a conflict unless forced; the new version is the
 * base when it is above the stored one, else the stored one, plus one.
 */
class FauxMaitre {
  tables: Record<string, Corps[]> = { [T]: [{ id: 'a', nom: 'Awa', version_enregistrement: 2 }] };
  revision = 1;
  avecEtiquette = true;
  reseau = true;
  requetes: Requete[] = [];
  /** The account behind each session token. */
  sessions: Record<string, Corps> = { 'jeton-1': COMPTE, 'jeton-2': COMPTE, j: COMPTE, ancien: COMPTE, 'jeton-ben': BEN };
  /** Answers chosen by a test before the ordinary ones. */
  special: Repondeur = () => undefined;
  appliquees: string[] = [];
  /** Who each applied operation was credited to (the account's identifier), in order. */
  auteurs: string[] = [];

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
    if (special === 'delai') throw new DOMException('The operation timed out.', 'TimeoutError');
    if (special === 'reseau' || (special === undefined && !this.reseau)) throw new TypeError('Failed to fetch');
    if (special) return special;
    return this.repondre(r);
  };

  private repondre(r: Requete): Response {
    const compte = this.sessions[(r.entetes.Authorization ?? '').replace('Bearer ', '')];
    if (r.chemin === '/api/wifi/logout') return json(200, { ok: true });
    if (!compte) return json(401, { ok: false, erreur: 'Session inconnue ou expirée.' });
    if (r.chemin === '/api/wifi/snapshot') {
      const etiquette = `"${this.revision}"`;
      if (this.avecEtiquette && r.entetes['If-None-Match'] === etiquette) return new Response(null, { status: 304 });
      return json(
        200,
        { ok: true, revision: this.revision, structure: { nomOrganisme: 'Troupe' }, compte, tables: this.tables, tombstones: [] },
        this.avecEtiquette ? { ETag: etiquette } : {},
      );
    }
    if (r.chemin === '/api/wifi/mutate' && r.corps) {
      const m = r.corps;
      if (this.appliquees.includes(String(m.op_uuid))) return json(200, { ok: true, idempotent: true, revision: this.revision });
      const liste = (this.tables[String(m.table)] ??= []);
      if (m.type === 'delete') {
        this.appliquer(String(m.op_uuid), compte);
        this.tables[String(m.table)] = liste.filter((e) => e.id !== m.id);
        return json(200, { ok: true, revision: this.revision });
      }
      const envoye = m.record as Corps;
      const stocke = liste.find((e) => e.id === envoye.id);
      const base = typeof m.base_version === 'number' ? m.base_version : null;
      let version = 1;
      if (stocke) {
        const actuelle = Number(stocke.version_enregistrement);
        if (base !== null && m.force !== true && base < actuelle) {
          return json(409, { ok: false, conflict: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', current: stocke, revision: this.revision });
        }
        version = (base !== null && base > actuelle ? base : actuelle) + 1;
      }
      this.appliquer(String(m.op_uuid), compte);
      const record: Corps = { ...envoye, version_enregistrement: version };
      this.tables[String(m.table)] = stocke ? liste.map((e) => (e.id === record.id ? record : e)) : [...liste, record];
      return json(200, { ok: true, record, revision: this.revision });
    }
    return json(404, { ok: false, erreur: 'inconnu' });
  }

  private appliquer(op: string, compte: Corps): void {
    this.appliquees.push(op);
    this.auteurs.push(String(compte.identifiant));
    this.revision += 1;
  }

  compter(chemin: string): number {
    return this.requetes.filter((r) => r.chemin === chemin).length;
  }

  fiche(id: string): Corps | undefined {
    return this.tables[T].find((e) => e.id === id);
  }
}

const connexion: ReponseConnexion = { ok: true, token: 'jeton-1', compte: COMPTE, structure: { nomOrganisme: 'Troupe' }, revision: 1 };
const connexionBen: ReponseConnexion = { ...connexion, token: 'jeton-ben', compte: BEN };
const upsert = (id: string, nom: string, base?: number) => ({
  type: 'upsert' as const,
  table: T,
  record: { id, nom, op_uuid: `op-${id}-${nom}`, version_enregistrement: (base ?? 0) + 1, est_exemple: false, est_formation: false } as never,
  ...(base === undefined ? {} : { base_version: base }),
});
const INFO = { app_nom: '', app_version: '', structure_nom: '', revision: 0, invitation: '' };
const MUTATE = '/api/wifi/mutate';
const idsEnFile = () => lireFile().map((m) => (m.type === 'upsert' ? m.record.id : m.id));
const mutationsEnvoyees = () => maitre.requetes.filter((r) => r.chemin === '/api/wifi/mutate');

let maitre: FauxMaitre;
let session: SessionCollaborateur;

async function ouverte(r: ReponseConnexion = connexion): Promise<SessionCollaborateur> {
  session = new SessionCollaborateur({ client: new ClientMaitre(maitre.recuperer) });
  await session.ouvrirSession(r);
  return session;
}

/** The main device stores its own later version of record "a". */
function parLeMaitre(): void {
  maitre.tables[T] = [{ id: 'a', nom: 'Awa du maître', version_enregistrement: 5 }];
  maitre.revision += 1;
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
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  cleanup();
});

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
    ['403', json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }), { ok: false, refusee: true, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }],
    ['403 without a text', json(403, {}), { ok: false, refusee: true, erreur: 'Action refusée pour votre rôle.' }],
    [
      '409',
      json(409, { ok: false, conflict: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', current: { id: 'a', v: 1 }, revision: 4 }),
      { ok: false, conflit: true, current: { id: 'a', v: 1 }, revision: 4, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.' },
    ],
    ['409 without a body', json(409, {}), { ok: false, conflit: true, erreur: 'Conflit de version.' }],
    ['400', json(400, { ok: false, erreur: 'Enregistrement manquant.' }), { ok: false, refusee: true, erreur: 'Enregistrement manquant.' }],
    ['413', json(413, { ok: false, erreur: 'Fiche trop volumineuse (256 Kio au plus).' }), { ok: false, refusee: true, erreur: 'Fiche trop volumineuse (256 Kio au plus).' }],
    ['413 from a proxy, without JSON', new Response('Request Entity Too Large', { status: 413 }), { ok: false, refusee: true, erreur: 'Fiche trop volumineuse (256 Kio au plus).' }],
    ['idempotent', json(200, { ok: true, idempotent: true, revision: 3 }), { ok: true, idempotent: true }],
    ['network error', 'reseau', { ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' }],
    // Neither taken nor refused: the change must be sent again.
    ['429', json(429, { ok: false, erreur: 'Trop de tentatives … réessayez dans 30 secondes.' }), { ok: false, indisponible: true, erreur: 'Trop de tentatives … réessayez dans 30 secondes.' }],
    ['503', json(503, { ok: false, erreur: 'Serveur occupé.' }), { ok: false, indisponible: true, erreur: 'Serveur occupé.' }],
    ['500 without a body', new Response(null, { status: 500 }), { ok: false, indisponible: true, erreur: MESSAGES_CLIENT.reponseInattendue }],
    ['415', json(415, { ok: false, erreur: 'Type de contenu attendu : application/json.' }), { ok: false, indisponible: true, erreur: 'Type de contenu attendu : application/json.' }],
    ['421', new Response('Hôte inconnu.', { status: 421 }), { ok: false, indisponible: true, erreur: MESSAGES_CLIENT.reponseInattendue }],
    ['200 with a page instead of JSON', new Response('<html>portail</html>', { status: 200 }), { ok: false, indisponible: true, erreur: MESSAGES_CLIENT.reponseInattendue }],
    ['200 with a refusal body', json(200, { ok: false, erreur: 'Erreur interne.' }), { ok: false, indisponible: true, erreur: 'Erreur interne.' }],
    ['202 with a success body', json(202, { ok: true, revision: 3 }), { ok: false, indisponible: true, erreur: MESSAGES_CLIENT.reponseInattendue }],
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
    expect(session.lire().tables[T].find((e) => e.id === 'n')?.version_enregistrement).toBe(1);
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
    expect(session.lire()).toMatchObject({ compte: null, message: "Vous avez été déconnecté de l'équipe." });
    expect(lireFile()).toHaveLength(3);
  });

  it('a change made while a replay waits for answers goes behind the queued ones and is sent by that replay', async () => {
    await ouverte();
    await troisEnAttente();
    const enFile = lireFile().map((m) => m.op_uuid);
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
    const envoi = session.envoyerMutation(upsert('Quatre', 'Quatre'));
    expect(idsEnFile()).toEqual(['Un', 'Deux', 'Trois', 'Quatre']);
    liberer();
    const [resultat] = await Promise.all([envoi, rejeu]);
    expect(resultat).toEqual({ ok: true, record: expect.objectContaining({ id: 'Quatre', version_enregistrement: 1 }) });
    expect(maitre.appliquees).toEqual([...enFile, 'op-Quatre-Quatre']);
    expect(lireFile()).toEqual([]);
    expect(session.lire().attente).toBe(0);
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

describe('the queue belongs to the account that made it', () => {
  it("one account's offline changes are neither sent nor shown in another's session, and go out under its own name at its return", async () => {
    await ouverte();
    await troisEnAttente();
    const deAwa = lireFile();
    expect(deAwa.map((m) => m.compte_id)).toEqual(['c-1', 'c-1', 'c-1']);
    maitre.reseau = false;
    await session.deconnecter();
    maitre.reseau = true;

    await ouverte(connexionBen);
    expect(session.lire()).toMatchObject({ attente: 0, compte: { identifiant: 'ben' } });
    expect(session.lire().tables[T].map((e) => e.id)).toEqual(['a']);
    const avant = maitre.compter(MUTATE);
    await session.synchroniser();
    await session.rejouerFile();
    expect(maitre.compter(MUTATE)).toBe(avant);
    maitre.reseau = false;
    await session.envoyerMutation(upsert('b', 'De Ben'));
    maitre.reseau = true;
    expect(session.lire().attente).toBe(1);
    expect(lireFile()).toEqual([...deAwa, expect.objectContaining({ compte_id: 'c-2', record: expect.objectContaining({ id: 'b' }) })]);
    await session.deconnecter();
    expect(maitre.appliquees).toEqual([]);

    await ouverte();
    expect(session.lire().attente).toBe(3);
    await session.synchroniser();
    expect(maitre.appliquees).toEqual(deAwa.map((m) => m.op_uuid));
    expect(maitre.auteurs).toEqual(['awa', 'awa', 'awa']);
    expect(idsEnFile()).toEqual(['b']);
    expect(session.lire()).toMatchObject({ attente: 0 });
    expect(session.lire().tables[T].some((e) => e.id === 'b')).toBe(false);
  });

  it('entries stored by an older version, without an account, are never sent, shown or dropped', async () => {
    const ancienne: MutationEnAttente = { op_uuid: 'vieille', type: 'upsert', table: T, record: { id: 'v', nom: 'Vieille' }, cree_le: '2025-12-01T00:00:00.000Z' };
    ecrireFile([ancienne]);
    await ouverte();
    expect(session.lire().attente).toBe(0);
    maitre.reseau = false;
    await session.envoyerMutation(upsert('n', 'Nouveau'));
    maitre.reseau = true;
    await session.synchroniser();
    expect(maitre.appliquees).toEqual(['op-n-Nouveau']);
    expect(lireFile()).toEqual([ancienne]);
    expect(session.lire().tables[T].some((e) => e.id === 'v')).toBe(false);
  });

  const wifi: Conflit = { table: T, id: 'a', local: { id: 'a', nom: 'Local' } as never, distant: { id: 'a', nom: 'Maître' } as never, source: 'wifi' };
  const paquet: Conflit = { ...wifi, id: 'p', source: 'paquet' };
  it.each([
    ['signing out', (s: SessionCollaborateur) => s.deconnecter()],
    [
      'a refresh refused',
      (s: SessionCollaborateur) => {
        maitre.sessions = {};
        return s.rafraichir();
      },
    ],
    [
      'a change refused with 401',
      async (s: SessionCollaborateur) => {
        maitre.sessions = {};
        await s.envoyerMutation(upsert('z', 'Z'));
      },
    ],
  ])('%s drops the pending Wi-Fi conflicts with the session, not the package ones', async (_, finir) => {
    await ouverte();
    ajouterConflits([wifi, paquet]);
    await finir(session);
    expect(session.lire().compte).toBeNull();
    expect(lireConflits()).toEqual([paquet]);
  });
});

describe('a replay drops nothing by accident', () => {
  it.each([
    ['no answer', () => 'reseau' as const, false],
    ['a time-out', () => 'delai' as const, false],
    ['429', () => json(429, { ok: false, erreur: 'Trop de tentatives … réessayez dans 30 secondes.' }), true],
    ['503', () => json(503, { ok: false, erreur: 'Serveur occupé.' }), true],
    ['500 without a body', () => new Response(null, { status: 500 }), true],
    ['a page instead of JSON', () => new Response('<html>portail captif</html>', { status: 200 }), true],
    ['a 200 that is no success', () => json(200, { ok: false }), true],
    ['415', () => json(415, { ok: false, erreur: 'Type de contenu attendu : application/json.' }), true],
    ['421', () => new Response('Hôte inconnu.', { status: 421 }), true],
  ])('%s keeps every entry, in order, and stops the replay', async (_, reponse, enLigne) => {
    await ouverte();
    await troisEnAttente();
    await session.rafraichir();
    const stockee = lireFile();
    const avant = maitre.compter(MUTATE);
    maitre.special = (r) => (r.chemin === MUTATE ? reponse() : undefined);
    await session.rejouerFile();
    expect(maitre.compter(MUTATE) - avant).toBe(1);
    expect(lireFile()).toEqual(stockee);
    expect(session.lire()).toMatchObject({ attente: 3, enLigne, avis: '' });
    maitre.special = () => undefined;
    await session.synchroniser();
    expect(maitre.appliquees).toEqual(stockee.map((m) => m.op_uuid));
  });

  it.each([
    ['400', () => json(400, { ok: false, erreur: "Identifiant d'enregistrement manquant." }), "Identifiant d'enregistrement manquant."],
    ['400 without a text', () => json(400, {}), MESSAGES_SESSION.refus],
    ['403', () => json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }), 'Rôle Lecteur : accès strictement en lecture seule.'],
    ['413', () => json(413, { ok: false, erreur: 'Fiche trop volumineuse (256 Kio au plus).' }), 'Fiche trop volumineuse (256 Kio au plus).'],
  ])('%s drops that entry alone and tells why', async (_, reponse, motif) => {
    await ouverte();
    await troisEnAttente();
    const [premiere, ...autres] = lireFile();
    maitre.special = (r) => (r.chemin === MUTATE && r.corps?.op_uuid === premiere.op_uuid ? reponse() : undefined);
    await session.rejouerFile();
    expect(lireFile()).toEqual([]);
    expect(maitre.appliquees).toEqual(autres.map((m) => m.op_uuid));
    expect(session.lire().avis).toBe(avisRefus(1, motif));
  });

  it('a change met by a 503 when sent is queued, not lost', async () => {
    await ouverte();
    maitre.special = (r) => (r.chemin === MUTATE ? json(503, { ok: false, erreur: 'Serveur occupé.' }) : undefined);
    expect(await session.envoyerMutation(upsert('n', 'Nouveau'))).toEqual({
      ok: true,
      horsLigne: true,
      record: expect.objectContaining({ id: 'n' }),
      message: MESSAGES_SESSION.indisponible,
    });
    expect(idsEnFile()).toEqual(['n']);
    expect(session.lire().tables[T].map((e) => e.id)).toEqual(['n', 'a']);
    maitre.special = () => undefined;
    await session.synchroniser();
    expect(maitre.appliquees).toEqual(['op-n-Nouveau']);
  });
});

describe('a version conflict waits in the queue for the choice', () => {
  it('is kept, marked and not sent again, while the other changes go; postponing loses nothing', async () => {
    await ouverte();
    maitre.reseau = false;
    await session.envoyerMutation(upsert('a', 'Awa hors ligne', 2));
    await session.envoyerMutation(upsert('n', 'Nouveau'));
    maitre.reseau = true;
    parLeMaitre();
    await session.synchroniser();
    expect(maitre.appliquees).toEqual(['op-n-Nouveau']);
    expect(lireFile()).toEqual([expect.objectContaining({ record: expect.objectContaining({ nom: 'Awa hors ligne' }), conflit_courant: expect.objectContaining({ nom: 'Awa du maître' }) })]);
    expect(lireConflits()).toEqual([
      { table: T, id: 'a', source: 'wifi', local: expect.objectContaining({ nom: 'Awa hors ligne' }), distant: expect.objectContaining({ version_enregistrement: 5 }) },
    ]);
    const avant = maitre.compter(MUTATE);
    await session.synchroniser();
    expect(maitre.compter(MUTATE)).toBe(avant);
    expect(session.lire()).toMatchObject({ attente: 1 });
    expect(session.lire().tables[T].find((e) => e.id === 'a')?.nom).toBe('Awa hors ligne');

    reporterConflits();
    expect(idsEnFile()).toEqual(['a']);
    await session.synchroniserMaintenant();
    expect(lireConflits()).toMatchObject([{ id: 'a', local: { nom: 'Awa hors ligne' } }]);
    expect(maitre.compter(MUTATE)).toBe(avant);
  });

  it('a conflict met when sending directly is kept as well', async () => {
    await ouverte();
    parLeMaitre();
    expect(await session.envoyerMutation(upsert('a', 'Awa locale', 2))).toEqual({ ok: false, conflit: true, message: MESSAGES_SESSION.conflit });
    expect(lireFile()).toEqual([expect.objectContaining({ op_uuid: 'op-a-Awa locale', compte_id: 'c-1', conflit_courant: expect.objectContaining({ version_enregistrement: 5 }) })]);
    expect(lireConflits()).toHaveLength(1);
  });

  it.each([
    ['a reload of the tab', (s: SessionCollaborateur) => s.demarrer(INFO)],
    [
      'a sign-in after the tab was closed',
      (s: SessionCollaborateur) => {
        sessionStorage.clear();
        return s.ouvrirSession(connexion);
      },
    ],
  ])('after %s the kept conflict is offered again and settles as usual', async (_, rouvrir) => {
    await ouverte();
    parLeMaitre();
    await session.envoyerMutation(upsert('a', 'Awa locale', 2));
    reporterConflits();
    const avant = maitre.compter(MUTATE);
    session = new SessionCollaborateur({ client: new ClientMaitre(maitre.recuperer) });
    await rouvrir(session);
    expect(lireConflits()).toMatchObject([{ id: 'a', source: 'wifi', local: { nom: 'Awa locale' }, distant: { nom: 'Awa du maître' } }]);
    expect(await resoudreConflit(lireConflits()[0], 'distant', 'awa')).toMatchObject({ ok: true });
    expect(lireFile()).toEqual([]);
    expect(maitre.compter(MUTATE)).toBe(avant);
    expect(session.lire().tables[T].find((e) => e.id === 'a')?.nom).toBe('Awa du maître');
  });

  it('later edits of the record are folded into it; keeping the local version sends the newest, forced, once', async () => {
    await ouverte();
    maitre.reseau = false;
    await session.envoyerMutation(upsert('a', 'Awa 1', 2));
    await session.envoyerMutation(upsert('a', 'Awa 2', 3));
    maitre.reseau = true;
    parLeMaitre();
    await session.synchroniser();
    expect(lireFile()).toEqual([expect.objectContaining({ op_uuid: 'op-a-Awa 1', record: expect.objectContaining({ nom: 'Awa 2' }) })]);
    const [conflit, ...autres] = lireConflits();
    expect(autres).toEqual([]);
    expect(conflit.local.nom).toBe('Awa 2');

    expect(await resoudreConflit(conflit, 'local', 'awa')).toMatchObject({ ok: true });
    const forcees = mutationsEnvoyees().filter((r) => r.corps?.force === true);
    expect(forcees.map((r) => r.corps)).toEqual([expect.objectContaining({ base_version: 5, record: expect.objectContaining({ nom: 'Awa 2' }) })]);
    expect(maitre.fiche('a')).toMatchObject({ nom: 'Awa 2', version_enregistrement: 6 });
    expect(lireFile()).toEqual([]);
  });

  it('a new edit of a record in conflict becomes its local version; a deletion waits for the choice', async () => {
    await ouverte();
    parLeMaitre();
    await session.envoyerMutation(upsert('a', 'Awa 1', 2));
    const avant = maitre.compter(MUTATE);
    expect(await session.envoyerMutation(upsert('a', 'Awa 2', 3))).toEqual({ ok: false, conflit: true, message: MESSAGES_SESSION.conflit });
    expect(lireConflits()).toMatchObject([{ id: 'a', local: { nom: 'Awa 2' }, distant: { nom: 'Awa du maître' } }]);
    expect(lireFile()).toEqual([expect.objectContaining({ op_uuid: 'op-a-Awa 1', record: expect.objectContaining({ nom: 'Awa 2' }) })]);

    reporterConflits();
    expect(await session.envoyerMutation({ type: 'delete', table: T, id: 'a' })).toEqual({ ok: false, message: MESSAGES_SESSION.conflitEnAttente });
    expect(lireConflits()).toHaveLength(1);
    expect(idsEnFile()).toEqual(['a']);
    expect(maitre.compter(MUTATE)).toBe(avant);
  });
});

describe('two tabs share one queue', () => {
  it('neither writes an older copy back over the other one, and each follows the other through the storage event', async () => {
    const onglet1 = await ouverte();
    const onglet2 = new SessionCollaborateur({ client: new ClientMaitre(maitre.recuperer) });
    await onglet2.ouvrirSession({ ...connexion, token: 'jeton-2' });
    maitre.reseau = false;
    await onglet1.envoyerMutation(upsert('Un', 'Un'));
    await onglet2.envoyerMutation(upsert('Deux', 'Deux'));
    expect(idsEnFile()).toEqual(['Un', 'Deux']);

    expect(onglet1.lire().attente).toBe(1);
    const arreter = onglet1.suivreStockage(window);
    window.dispatchEvent(new StorageEvent('storage', { key: CLE_FILE }));
    arreter();
    expect(onglet1.lire().attente).toBe(2);
    expect(onglet1.lire().tables[T].map((e) => e.id)).toEqual(['Deux', 'Un', 'a']);

    maitre.reseau = true;
    await onglet1.synchroniser();
    expect(maitre.appliquees).toEqual(['op-Un-Un', 'op-Deux-Deux']);
    // The second tab still holds its copy from before: its next write must not bring back what was sent.
    maitre.reseau = false;
    await onglet2.envoyerMutation(upsert('Trois', 'Trois'));
    expect(idsEnFile()).toEqual(['Trois']);
    maitre.reseau = true;
    await onglet2.synchroniser();
    expect(maitre.appliquees).toEqual(['op-Un-Un', 'op-Deux-Deux', 'op-Trois-Trois']);
  });
});

describe('a new change waits behind the older ones of its account', () => {
  it('sent after them once the network is back, the same record does not conflict with itself', async () => {
    await ouverte();
    maitre.reseau = false;
    await session.envoyerMutation(upsert('a', 'Awa 1', 2));
    maitre.reseau = true;
    // Made on the waiting draft (version 3) before the next tick.
    expect(await session.envoyerMutation(upsert('a', 'Awa 2', 3))).toEqual({
      ok: true,
      record: expect.objectContaining({ nom: 'Awa 2', version_enregistrement: 4 }),
    });
    expect(maitre.appliquees).toEqual(['op-a-Awa 1', 'op-a-Awa 2']);
    expect(lireConflits()).toEqual([]);
    expect(maitre.fiche('a')).toMatchObject({ nom: 'Awa 2', version_enregistrement: 4 });
    expect(lireFile()).toEqual([]);
  });

  it('still offline, it is queued behind them after one attempt of the oldest', async () => {
    await ouverte();
    maitre.reseau = false;
    await session.envoyerMutation(upsert('Un', 'Un'));
    const avant = maitre.compter(MUTATE);
    expect(await session.envoyerMutation(upsert('Deux', 'Deux'))).toMatchObject({ ok: true, horsLigne: true, message: MESSAGES_SESSION.horsLigne });
    expect(mutationsEnvoyees().slice(avant).map((r) => r.corps?.op_uuid)).toEqual(['op-Un-Un']);
    expect(idsEnFile()).toEqual(['Un', 'Deux']);
  });

  /** A queued edit of record "a" as the form makes it: its record's version is the base + 1. */
  const edition = (op: string, base?: number): MutationEnAttente => ({
    op_uuid: op,
    type: 'upsert',
    table: T,
    record: { id: 'a', nom: op, op_uuid: op, version_enregistrement: (base ?? 0) + 1 },
    ...(base === undefined ? {} : { base_version: base }),
    cree_le: '2026-01-01T00:00:00.000Z',
    compte_id: 'c-1',
  });

  it.each([
    // The first one had no base (expected version 1) while the main device held "a" at 2: it got 3.
    ['edits made on top of an accepted one follow the version it really got', [edition('e1'), edition('e2', 1), edition('e3', 2)], ['e1', 'e2', 'e3'], { nom: 'e3', version_enregistrement: 5 }, []],
    ["an edit made on the main device's older copy still meets the conflict", [edition('e1'), edition('e2', 2)], ['e1'], { nom: 'e1', version_enregistrement: 3 }, ['e2']],
  ])('%s', async (_, file, appliquees, fiche, gardees) => {
    ecrireFile(file);
    await ouverte();
    await session.synchroniser();
    expect(maitre.appliquees).toEqual(appliquees);
    expect(maitre.fiche('a')).toMatchObject(fiche);
    expect(lireFile().map((m) => m.op_uuid)).toEqual(gardees);
    expect(lireConflits()).toHaveLength(gardees.length);
  });
});

describe('the banner', () => {
  it('tells what the main device refused until closed, and its button offers postponed conflicts again', async () => {
    await ouverte();
    await troisEnAttente();
    const [un, deux] = lireFile();
    maitre.special = (r) =>
      r.chemin === MUTATE && r.corps?.op_uuid === un.op_uuid
        ? json(403, { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' })
        : r.chemin === MUTATE && r.corps?.op_uuid === deux.op_uuid
          ? json(413, { ok: false, erreur: 'Fiche trop volumineuse (256 Kio au plus).' })
          : undefined;
    render(createElement(BandeauCollaborateur, { session }));
    await act(() => session.rejouerFile());
    const bandeau = screen.getByRole('status');
    const avis = avisRefus(2, 'Fiche trop volumineuse (256 Kio au plus).');
    expect(avis).toBe('2 opérations refusées par l\'appareil maître et retirées de la file. Dernier motif : Fiche trop volumineuse (256 Kio au plus).');
    expect(bandeau.textContent).toContain(avis);
    fireEvent.click(screen.getByRole('button', { name: 'Fermer le message' }));
    expect(bandeau.textContent).not.toContain('refusée');

    maitre.special = () => undefined;
    parLeMaitre();
    maitre.reseau = false;
    await act(() => session.envoyerMutation(upsert('a', 'Awa hors ligne', 2)).then(() => undefined));
    maitre.reseau = true;
    await act(() => session.synchroniser());
    expect(lireConflits()).toHaveLength(1);
    reporterConflits();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Synchroniser' }));
    });
    expect(lireConflits()).toMatchObject([{ id: 'a', local: { nom: 'Awa hors ligne' } }]);
    expect(bandeau.textContent).toContain('1 opération(s) en attente');
  });
});
