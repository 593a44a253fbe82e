import { viderBase } from '../test-setup';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { db } from '../engine/db';
import { verifierJournal } from '../engine/journal';
import {
  CLE_INVITATIONS,
  MAX_INVITATIONS,
  MESSAGE_CODE_A_SAISIR,
  MESSAGE_CODE_INCONNU,
  RAISON_ANNULEE,
  RAISON_CODE_INCORRECT,
  RAISON_EXPIREE,
  RAISON_UTILISEE,
  ajouterInvitation,
  creerInvitation,
  enregistrerNouvelleInvitation,
  heureLocale,
  lienInvitation,
  lireInvitations,
  messageInvitation,
  tirerCodeInvitation,
  validerCodeManuel,
  validerInvitation,
  type Invitation,
  type StatutInvitation,
} from './invitations';

const CREE_MS = Date.UTC(2026, 2, 14, 9, 5, 30, 250);
const QUINZE_MIN = 900_000;

const invitation = (code = '042917', maintenantMs = CREE_MS): Invitation =>
  creerInvitation('id-awa', 'awa', 'Awa Mabiala', '+242 06 123 45 67', 'http://192.168.1.20:47820/', maintenantMs, code);

afterEach(() => vi.restoreAllMocks());

describe('creerInvitation', () => {
  it('builds the record: link on the base without its trailing slash, 15 minutes of validity, active', () => {
    expect(invitation()).toEqual({
      code: '042917',
      collaborateur_id: 'id-awa',
      identifiant: 'awa',
      nom_complet: 'Awa Mabiala',
      telephone_whatsapp: '+242 06 123 45 67',
      lien_local: 'http://192.168.1.20:47820/rejoindre-equipe?invite=042917',
      cree_le: '2026-03-14T09:05:30.250Z',
      expire_le: '2026-03-14T09:20:30.250Z',
      expire_le_ms: CREE_MS + QUINZE_MIN,
      statut: 'active',
    });
  });

  it.each([
    ['http://127.0.0.1:4391', 'http://127.0.0.1:4391/rejoindre-equipe?invite=000001'],
    ['http://127.0.0.1:4391///', 'http://127.0.0.1:4391/rejoindre-equipe?invite=000001'],
    ['okapix://localhost', 'okapix://localhost/rejoindre-equipe?invite=000001'],
  ])('lienInvitation(%j)', (base, lien) => {
    expect(lienInvitation(base, '000001')).toBe(lien);
  });

  it.each([
    [0, '000000'],
    [7, '000007'],
    [999_999, '999999'],
    [1_000_000, '000000'],
    [4_294_967_295, '967295'],
  ])('a 32-bit draw of %i gives the code %s', (tirage, code) => {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation((tableau) => {
      (tableau as Uint32Array)[0] = tirage;
      return tableau;
    });
    expect(tirerCodeInvitation()).toBe(code);
  });

  it('draws its code from the cryptographic source when none is given', () => {
    const espion = vi.spyOn(crypto, 'getRandomValues');
    const { code } = creerInvitation('id', 'x', 'X', '', 'http://h');
    expect(code).toMatch(/^\d{6}$/);
    expect(espion).toHaveBeenCalledWith(expect.any(Uint32Array));
  });
});

describe('validerInvitation', () => {
  const avec = (statut: StatutInvitation) => ({ ...invitation(), statut });

  it.each<[string, StatutInvitation, string, number, string | null]>([
    ['active, right code, at creation', 'active', '042917', CREE_MS, null],
    ['exactly 15 minutes after creation', 'active', '042917', CREE_MS + QUINZE_MIN, null],
    ['15 minutes and 1 ms after creation', 'active', '042917', CREE_MS + QUINZE_MIN + 1, RAISON_EXPIREE],
    ['typed with spaces around it', 'active', '  042917 ', CREE_MS, null],
    ['reserved by a joining device, still in time', 'reservee', '042917', CREE_MS + 60_000, null],
    ['wrong code', 'active', '042918', CREE_MS, RAISON_CODE_INCORRECT],
    ['leading zero dropped', 'active', '42917', CREE_MS, RAISON_CODE_INCORRECT],
    ['"expiree" but still in time: only the clock counts', 'expiree', '042917', CREE_MS, null],
    // Order: cancelled before used before expired before wrong code.
    ['cancelled, used-looking, expired and wrong', 'annulee', '999999', CREE_MS + QUINZE_MIN + 1, RAISON_ANNULEE],
    ['used, expired and wrong code', 'consommee', '999999', CREE_MS + QUINZE_MIN + 1, RAISON_UTILISEE],
    ['used, in time, right code', 'consommee', '042917', CREE_MS, RAISON_UTILISEE],
    ['expired and wrong code', 'active', '999999', CREE_MS + QUINZE_MIN + 1, RAISON_EXPIREE],
    ['reserved but expired', 'reservee', '042917', CREE_MS + QUINZE_MIN + 1, RAISON_EXPIREE],
  ])('%s', (_cas, statut, saisi, maintenant, raison) => {
    const verdict = validerInvitation(avec(statut), saisi, maintenant);
    expect(verdict).toEqual(raison === null ? { valide: true } : { valide: false, raison });
  });

  it('reads the expiry from expire_le, then expire_le_ms; with neither readable it is expired', () => {
    const base = invitation();
    expect(validerInvitation({ ...base, expire_le_ms: 0 }, '042917', CREE_MS).valide).toBe(true);
    expect(validerInvitation({ ...base, expire_le: '' }, '042917', CREE_MS + QUINZE_MIN).valide).toBe(true);
    expect(validerInvitation({ ...base, expire_le: 'jamais', expire_le_ms: Number.NaN }, '042917', CREE_MS)).toEqual({
      valide: false,
      raison: RAISON_EXPIREE,
    });
  });
});

describe('messageInvitation', () => {
  // Local time, so that the hour printed is the same wherever the tests run.
  const creeLocal = new Date(2026, 2, 14, 8, 50, 12).getTime();
  const inv = creerInvitation('id', 'awa', 'Awa Mabiala', '', 'http://192.168.1.20:47820', creeLocal, '042917');

  it('is the 18 lines of the invitation, the hour being the expiry in local time', () => {
    expect(messageInvitation('OKAPIX Folkora Pro', inv, 'Wi-Fi Équipe', 'Chef Mampouya')).toBe(
      [
        "*OKAPIX | Invitation à rejoindre l'équipe*",
        '',
        'Bonjour *Awa Mabiala*,',
        '',
        'Votre accès collaborateur à *OKAPIX Folkora Pro* est prêt.',
        '',
        "*1. Rejoignez le Wi-Fi de l'équipe*",
        "Connectez votre appareil à Wi-Fi Équipe. L'appareil maître doit être allumé et le partage local actif.",
        '',
        '*2. Ouvrez votre invitation*',
        'http://192.168.1.20:47820/rejoindre-equipe?invite=042917',
        "Code d'invitation : *042917*",
        "Valable jusqu'à *09:05*, soit 15 minutes après sa génération.",
        '',
        '*3. Connectez-vous à votre compte*',
        "Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *awa*, votre mot de passe et votre PIN personnel à six chiffres.",
        '',
        'Si votre invitation a expiré, demandez-en une nouvelle à Chef Mampouya.',
      ].join('\n'),
    );
  });

  it.each([[''], ['   ']])('an empty network name (%j) reads "le réseau Wi-Fi de l\'équipe"', (nom) => {
    expect(messageInvitation('A', inv, nom, 'P').split('\n')[7]).toBe(
      "Connectez votre appareil à le réseau Wi-Fi de l'équipe. L'appareil maître doit être allumé et le partage local actif.",
    );
  });

  it.each([
    [new Date(2026, 0, 1, 0, 0), '00:00'],
    [new Date(2026, 0, 1, 7, 4), '07:04'],
    [new Date(2026, 0, 1, 23, 59, 59), '23:59'],
  ])('heureLocale(%s) is %s', (date, heure) => {
    expect(heureLocale(date.toISOString())).toBe(heure);
  });
});

describe('the invitation list', () => {
  beforeEach(viderBase);

  it('keeps the 30 newest, newest first: the 31st drops the oldest', () => {
    let liste: Invitation[] = [];
    for (let i = 1; i <= MAX_INVITATIONS + 1; i++) {
      liste = ajouterInvitation(liste, invitation(String(i).padStart(6, '0'), CREE_MS + i));
    }
    expect(liste).toHaveLength(MAX_INVITATIONS);
    expect(liste[0].code).toBe('000031');
    expect(liste[MAX_INVITATIONS - 1].code).toBe('000002');
    expect(liste.map((i) => i.code)).not.toContain('000001');
  });

  it('after 31 stored invitations the oldest code is unknown on this device', async () => {
    for (let i = 1; i <= MAX_INVITATIONS + 1; i++) {
      await enregistrerNouvelleInvitation(invitation(String(i).padStart(6, '0'), CREE_MS));
    }
    const stockee = await lireInvitations();
    expect(stockee.map((i) => i.code)).toEqual(
      Array.from({ length: 30 }, (_, k) => String(31 - k).padStart(6, '0')),
    );
    expect(await validerCodeManuel('000001', CREE_MS)).toEqual({ ok: false, message: MESSAGE_CODE_INCONNU });
    expect((await validerCodeManuel('000002', CREE_MS)).ok).toBe(true);
  });

  it.each([
    ['not a list', { code: '1' }],
    ['a text', 'invitations'],
  ])('a stored value that is %s reads as an empty list', async (_cas, valeur) => {
    await db.meta.put({ cle: CLE_INVITATIONS, valeur });
    expect(await lireInvitations()).toEqual([]);
  });

  it('skips stored items that are not records', async () => {
    await db.meta.put({ cle: CLE_INVITATIONS, valeur: [null, 'x', 3, invitation()] });
    expect((await lireInvitations()).map((i) => i.code)).toEqual(['042917']);
  });
});

describe('validerCodeManuel', () => {
  beforeEach(viderBase);

  const journal = async () =>
    (await db.journal.orderBy('horodatage').toArray()).map((e) => [e.utilisateur, e.action, e.cible, e.details]);

  it.each(['', '12345', '1234567', '12 345', 'abcdef', '１２３４５６'])('refuses %j before reading anything', async (saisie) => {
    await enregistrerNouvelleInvitation(invitation('123456'));
    expect(await validerCodeManuel(saisie, CREE_MS)).toEqual({ ok: false, message: MESSAGE_CODE_A_SAISIR });
  });

  it('validates once: every invitation with the code is used, one journal entry; the second try is refused', async () => {
    await enregistrerNouvelleInvitation(invitation('111111'));
    await enregistrerNouvelleInvitation(invitation('042917', CREE_MS));
    await enregistrerNouvelleInvitation(invitation('042917', CREE_MS + 1000));

    const premier = await validerCodeManuel(' 042917 ', CREE_MS + 2000);
    expect(premier).toMatchObject({
      ok: true,
      message:
        'Invitation 042917 vérifiée et validée pour Awa Mabiala (awa). Ce collaborateur peut se connecter.',
    });
    expect((await lireInvitations()).map((i) => [i.code, i.statut])).toEqual([
      ['042917', 'consommee'],
      ['042917', 'consommee'],
      ['111111', 'active'],
    ]);
    expect(await journal()).toEqual([['awa', 'INVITATION_VALIDEE', '042917', '15min_ok']]);
    expect((await verifierJournal()).intact).toBe(true);

    expect(await validerCodeManuel('042917', CREE_MS + 3000)).toEqual({ ok: false, message: RAISON_UTILISEE });
    expect(await journal()).toHaveLength(1);
  });

  it('the head of the list decides for its code, even when a later entry would still pass', async () => {
    await enregistrerNouvelleInvitation(invitation('042917', CREE_MS + QUINZE_MIN));
    await enregistrerNouvelleInvitation(invitation('042917', CREE_MS));
    const avant = await lireInvitations();
    expect(await validerCodeManuel('042917', CREE_MS + QUINZE_MIN + 1)).toEqual({ ok: false, message: RAISON_EXPIREE });
    expect(await lireInvitations()).toEqual(avant);
    expect(await journal()).toEqual([]);
  });

  it('refuses a cancelled invitation with its reason and stores nothing', async () => {
    await db.meta.put({ cle: CLE_INVITATIONS, valeur: [{ ...invitation(), statut: 'annulee' }] });
    expect(await validerCodeManuel('042917', CREE_MS)).toEqual({ ok: false, message: RAISON_ANNULEE });
    expect((await lireInvitations())[0].statut).toBe('annulee');
    expect(await journal()).toEqual([]);
  });
});
