import { describe, expect, it } from 'vitest';
import { construireDemandeConnexion, verifierAcces, verifierIdentite, type SaisieConnexion } from './accesCollaborateur';

const saisie = (s: Partial<SaisieConnexion> = {}): SaisieConnexion => ({
  identifiant: 'awa',
  pin: '123456',
  motDePasse: 'initial',
  nouveauMdp: 'nouveau1',
  confirmationMdp: 'nouveau1',
  nouveauPin: '654321',
  confirmationPin: '654321',
  ...s,
});
const PREMIER = { aMotDePasse: true, premierAcces: true, premierAccesAppris: false };

describe('collaborator sign-in checks, in order', () => {
  it.each([
    [{ identifiant: '  ' }, 'Saisissez votre identifiant collaborateur.'],
    [{ identifiant: '', pin: '1' }, 'Saisissez votre identifiant collaborateur.'],
    [{ pin: '12345' }, 'Saisissez votre code PIN à 6 chiffres.'],
    [{ pin: '12345a' }, 'Saisissez votre code PIN à 6 chiffres.'],
    [{}, null],
  ])('before the salt: %o', (s, attendu) => {
    expect(verifierIdentite(saisie(s))).toBe(attendu);
  });

  it.each([
    [{ nouveauPin: '' }, { ...PREMIER, premierAccesAppris: true }, 'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.'],
    [{ motDePasse: '' }, PREMIER, 'Saisissez votre mot de passe.'],
    [{ motDePasse: '' }, { ...PREMIER, aMotDePasse: false, premierAcces: false }, null],
    [{ nouveauMdp: 'court', confirmationMdp: 'court' }, PREMIER, 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.'],
    [{ confirmationMdp: 'autre12' }, PREMIER, 'La confirmation du nouveau mot de passe ne correspond pas.'],
    [{ nouveauMdp: 'initial', confirmationMdp: 'initial' }, PREMIER, 'Choisissez un mot de passe différent du mot de passe initial.'],
    [{ nouveauPin: '65432', confirmationPin: '65432' }, PREMIER, 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.'],
    [{ confirmationPin: '111111' }, PREMIER, 'La confirmation du nouveau PIN ne correspond pas.'],
    [{ nouveauPin: '123456', confirmationPin: '123456' }, PREMIER, 'Choisissez un PIN personnel différent du PIN initial.'],
    [{ nouveauMdp: '', nouveauPin: '' }, { ...PREMIER, premierAcces: false }, null],
    [{}, PREMIER, null],
  ])('after the salt: %o with %o', (s, compte, attendu) => {
    expect(verifierAcces(saisie(s), compte)).toBe(attendu);
  });
});

describe('the sign-in request', () => {
  const outils = { deriver: async (secret: string, sel: string) => `h(${secret},${sel})`, nouveauSel: () => 'sel2' };

  it('first access: old hashes with the old salt, new ones with a new salt, no clear secret', async () => {
    const d = await construireDemandeConnexion(saisie({ identifiant: ' Awa ' }), { sel: 'sel1', aMotDePasse: true, premierAcces: true }, '111111', 'Ordinateur Mac', outils);
    expect(d).toEqual({
      identifiant: 'awa',
      pin_hash_hex: 'h(123456,sel1)',
      mot_de_passe_hash_hex: 'h(initial,sel1)',
      code_invite: '111111',
      nouveau_sel_hex: 'sel2',
      nouveau_pin_hash_hex: 'h(654321,sel2)',
      nouveau_mdp_hash_hex: 'h(nouveau1,sel2)',
      device_label: 'Ordinateur Mac',
    });
    expect(JSON.stringify(d)).not.toMatch(/"(123456|initial|nouveau1|654321)"/);
  });

  it('an ordinary sign-in without a password sends empty texts for what is not computed', async () => {
    const d = await construireDemandeConnexion(saisie(), { sel: 's', aMotDePasse: false, premierAcces: false }, '', 'x', outils);
    expect(d).toMatchObject({ mot_de_passe_hash_hex: '', nouveau_sel_hex: '', nouveau_pin_hash_hex: '', nouveau_mdp_hash_hex: '', code_invite: '' });
  });
});
