import { describe, expect, it } from 'vitest';
import { ClientMaitre, type ResultatInfo } from './clientMaitre';
import { detecterModeCollaborateur, modeSansReseau, type FaitsMode } from './detection';

const faits = (f: Partial<FaitsMode>): FaitsMode => ({
  invitation: '',
  cheminRejoindre: false,
  marqueur: false,
  hoteNatif: false,
  ...f,
});

const INFO = { mode_principal: true, app_nom: 'OKAPIX Folkora Pro', app_version: '2.1.0', structure_nom: 'Troupe', revision: 7 } as const;

describe('mode decision without network', () => {
  it.each([
    ['plain page', {}, 'principal'],
    ['desktop window', { hoteNatif: true }, 'principal'],
    ['desktop window with the marker', { hoteNatif: true, marqueur: true }, 'principal'],
    ['served by the LAN server', { marqueur: true }, 'collaborateur-possible'],
    ['join path', { cheminRejoindre: true }, 'collaborateur-possible'],
    ['invitation parameter in the desktop window', { hoteNatif: true, invitation: '123456' }, 'collaborateur-possible'],
  ])('%s → %s', (_, f, attendu) => {
    expect(modeSansReseau(faits(f))).toBe(attendu);
  });
});

describe('mode decision with the info request', () => {
  const cas: [string, Partial<FaitsMode>, ResultatInfo, false | Record<string, unknown>][] = [
    ['marker, server answers as main device', { marqueur: true }, { type: 'reponse', info: INFO }, { structure_nom: 'Troupe', revision: 7, invitation: '' }],
    ['invitation kept with the info', { marqueur: true, invitation: '123456' }, { type: 'reponse', info: INFO }, { app_nom: 'OKAPIX Folkora Pro', invitation: '123456' }],
    ['marker, network error', { marqueur: true }, { type: 'reseau' }, false],
    ['join path, network error', { cheminRejoindre: true }, { type: 'reseau' }, { structure_nom: '', invitation: '' }],
    ['marker, refused status', { marqueur: true }, { type: 'refus' }, false],
    ['invitation, refused status', { invitation: '654321' }, { type: 'refus' }, { invitation: '654321' }],
    ['invitation, answer not JSON (a static server)', { invitation: '654321' }, { type: 'pas-json' }, false],
    ['marker, JSON without mode_principal', { marqueur: true }, { type: 'reponse', info: null }, false],
    ['join path, JSON without mode_principal', { cheminRejoindre: true }, { type: 'reponse', info: null }, { invitation: '' }],
  ];
  it.each(cas)('%s', async (_, f, reponse, attendu) => {
    let demandes = 0;
    const decision = await detecterModeCollaborateur(faits(f), {
      info: async () => {
        demandes += 1;
        return reponse;
      },
    });
    expect(demandes).toBe(1);
    if (attendu === false) expect(decision).toEqual({ collaborateur: false });
    else expect(decision).toMatchObject({ collaborateur: true, info: attendu });
  });

  it('asks nothing on the main device', async () => {
    let demandes = 0;
    const info = async (): Promise<ResultatInfo> => {
      demandes += 1;
      return { type: 'reponse', info: INFO };
    };
    expect(await detecterModeCollaborateur(faits({ hoteNatif: true, marqueur: true }), { info })).toEqual({ collaborateur: false });
    expect(await detecterModeCollaborateur(faits({}), { info })).toEqual({ collaborateur: false });
    expect(demandes).toBe(0);
  });
});

describe('the info request as the client reads it', () => {
  const json = (statut: number, corps: unknown, type = 'application/json; charset=utf-8') =>
    new Response(JSON.stringify(corps), { status: statut, headers: { 'content-type': type } });
  it.each([
    ['200 JSON from the main device', () => json(200, INFO), { type: 'reponse', info: INFO }],
    ['200 JSON without mode_principal', () => json(200, { ...INFO, mode_principal: false }), { type: 'reponse', info: null }],
    [
      '200 JSON with mode_principal and odd members',
      () => json(200, { mode_principal: true, app_nom: 3, structure_nom: 'Troupe' }),
      { type: 'reponse', info: { mode_principal: true, app_nom: '', app_version: '', structure_nom: 'Troupe', revision: 0 } },
    ],
    ['200 JSON that is not JSON', () => new Response('{', { status: 200, headers: { 'content-type': 'application/json' } }), { type: 'reponse', info: null }],
    ['200 HTML (a plain static server)', () => json(200, INFO, 'text/html'), { type: 'pas-json' }],
    ['404', () => json(404, { ok: false }), { type: 'refus' }],
    ['network error', () => Promise.reject(new TypeError('Failed to fetch')), { type: 'reseau' }],
  ] as const)('%s', async (_, reponse, attendu) => {
    const demandes: [string, RequestInit][] = [];
    const client = new ClientMaitre(async (adresse, options) => {
      demandes.push([adresse, options]);
      return reponse();
    });
    expect(await client.info()).toEqual(attendu);
    expect(demandes).toHaveLength(1);
    expect(demandes[0][0]).toBe('/api/wifi/info');
    expect(demandes[0][1]).toMatchObject({ headers: { Accept: 'application/json' }, cache: 'no-store' });
  });

  it('decides the mode from the real answer: the join path falls back to collaborator mode on 503', async () => {
    const client = new ClientMaitre(async () => json(503, {}));
    expect(await detecterModeCollaborateur(faits({ cheminRejoindre: true, marqueur: true }), client)).toMatchObject({ collaborateur: true });
    expect(await detecterModeCollaborateur(faits({ marqueur: true }), client)).toEqual({ collaborateur: false });
  });
});
