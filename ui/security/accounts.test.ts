import { pbkdf2Sync } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ROLES,
  codeRoleEffectif,
  deriverEmpreinte,
  deriverEmpreinteSecours,
  deriverEmpreinteWebCrypto,
  droitsDuRole,
  genererSelHex,
  libelleRole,
  type DroitsRole,
} from './accounts';

const hex = (texte: string) => Buffer.from(texte, 'utf8').toString('hex');

// Published PBKDF2-HMAC-SHA-256 vectors (RFC 7914 section 11), first 32 bytes of the output.
const VECTEURS = [
  {
    secret: 'passwd',
    selHex: hex('salt'),
    iterations: 1,
    attendu: '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc',
  },
  {
    secret: 'Password',
    selHex: hex('NaCl'),
    iterations: 80000,
    attendu: '4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56',
  },
];

const nodePbkdf2 = (secret: string, selHex: string, iterations: number) =>
  pbkdf2Sync(Buffer.from(secret, 'utf8'), Buffer.from(selHex, 'hex'), iterations, 32, 'sha256').toString('hex');

const IMPLEMENTATIONS = [
  ['WebCrypto', deriverEmpreinteWebCrypto],
  ['secours JavaScript', deriverEmpreinteSecours],
  ['choix automatique', deriverEmpreinte],
] as const;

describe('roles', () => {
  const tous = (v: boolean): DroitsRole => ({
    peutEcrire: v,
    peutSupprimer: v,
    peutGererEquipe: v,
    peutGererParametres: v,
    peutVoirAudit: v,
  });

  it.each([
    ['proprietaire', 'Propriétaire', tous(true)],
    ['gestionnaire', 'Gestionnaire', { ...tous(false), peutEcrire: true, peutSupprimer: true, peutVoirAudit: true }],
    ['operateur', 'Opérateur', { ...tous(false), peutEcrire: true }],
    ['lecteur', 'Lecteur', tous(false)],
    ['administrateur', 'Lecteur', tous(false)],
    ['Proprietaire', 'Lecteur', tous(false)],
    ['', 'Lecteur', tous(false)],
    [undefined, 'Lecteur', tous(false)],
    [null, 'Lecteur', tous(false)],
  ])('role %j: label %s and its rights', (code, libelle, droits) => {
    expect(libelleRole(code)).toBe(libelle);
    expect(droitsDuRole(code)).toEqual(droits);
  });

  it('lists the four roles with the collaborator form options, owner not offered', () => {
    expect(ROLES.map((r) => [r.code, r.libelle, r.optionFormulaire])).toEqual([
      ['proprietaire', 'Propriétaire', null],
      ['gestionnaire', 'Gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
      ['operateur', 'Opérateur', 'Opérateur (saisie, sans suppression)'],
      ['lecteur', 'Lecteur', 'Lecteur (consultation seule)'],
    ]);
  });

  it('hands out copies: changing one result does not change the next', () => {
    const droits = droitsDuRole('lecteur');
    droits.peutEcrire = true;
    expect(droitsDuRole('lecteur').peutEcrire).toBe(false);
    expect(codeRoleEffectif('operateur')).toBe('operateur');
  });
});

describe('genererSelHex', () => {
  it.each([
    [undefined, 32],
    [16, 32],
    [4, 8],
  ])('with %s bytes gives %i lower-case hex digits', (octets, longueur) => {
    const sel = octets === undefined ? genererSelHex() : genererSelHex(octets);
    expect(sel).toMatch(new RegExp(`^[0-9a-f]{${longueur}}$`));
  });

  it('draws a new salt on every call', () => {
    const sels = new Set(Array.from({ length: 50 }, () => genererSelHex()));
    expect(sels.size).toBe(50);
  });
});

describe('deriverEmpreinte', () => {
  afterEach(() => vi.unstubAllGlobals());

  describe.each(IMPLEMENTATIONS)('%s', (_nom, deriver) => {
    it.each(VECTEURS)('matches the published vector for $secret / $iterations iterations', async (v) => {
      expect(nodePbkdf2(v.secret, v.selHex, v.iterations)).toBe(v.attendu);
      expect(await deriver(v.secret, v.selHex, v.iterations)).toBe(v.attendu);
    });
  });

  it('gives the same output with WebCrypto and with the fallback', async () => {
    const cas = [
      ['012345', genererSelHex()],
      ['Mot de passe é à ç ŋ 🥁', genererSelHex()],
      ['  espaces gardés  ', genererSelHex()],
      ['', genererSelHex()],
    ];
    for (const [secret, sel] of cas) {
      const web = await deriverEmpreinteWebCrypto(secret, sel, 1000);
      expect(web).toMatch(/^[0-9a-f]{64}$/);
      expect(await deriverEmpreinteSecours(secret, sel, 1000)).toBe(web);
      expect(web).toBe(nodePbkdf2(secret, sel, 1000));
    }
  });

  it('defaults to 600,000 iterations', async () => {
    const sel = genererSelHex();
    expect(await deriverEmpreinte('482913', sel)).toBe(nodePbkdf2('482913', sel, 600_000));
  });

  it('hashes a PIN with a leading zero as its six characters', async () => {
    const sel = genererSelHex();
    const empreinte = await deriverEmpreinte('012345', sel, 1000);
    expect(empreinte).toBe(nodePbkdf2('012345', sel, 1000));
    expect(empreinte).not.toBe(await deriverEmpreinte('12345', sel, 1000));
  });

  it('gives two accounts with the same PIN different hashes through their salts', async () => {
    const a = await deriverEmpreinte('654321', genererSelHex(), 1000);
    const b = await deriverEmpreinte('654321', genererSelHex(), 1000);
    expect(a).not.toBe(b);
  });

  it('does not trim a password', async () => {
    const sel = genererSelHex();
    expect(await deriverEmpreinte(' secret', sel, 1000)).not.toBe(await deriverEmpreinte('secret', sel, 1000));
  });

  it('lets timers run while the fallback derives (the page stays alive)', async () => {
    let tours = 0;
    const minuterie = setInterval(() => tours++, 1);
    try {
      await deriverEmpreinteSecours('482913', genererSelHex(), 100_000);
    } finally {
      clearInterval(minuterie);
    }
    expect(tours).toBeGreaterThan(0);
  });

  it('uses WebCrypto when crypto.subtle exists', async () => {
    const espion = vi.spyOn(crypto.subtle, 'deriveBits');
    const v = VECTEURS[0];
    expect(await deriverEmpreinte(v.secret, v.selHex, v.iterations)).toBe(v.attendu);
    expect(espion).toHaveBeenCalledTimes(1);
    espion.mockRestore();
  });

  it('falls back to the JavaScript implementation without crypto.subtle, with the same result', async () => {
    vi.stubGlobal('crypto', { getRandomValues: globalThis.crypto.getRandomValues.bind(globalThis.crypto) });
    expect(crypto.subtle).toBeUndefined();
    for (const v of VECTEURS) {
      expect(await deriverEmpreinte(v.secret, v.selHex, v.iterations)).toBe(v.attendu);
    }
    expect(genererSelHex()).toMatch(/^[0-9a-f]{32}$/);
  });
});
