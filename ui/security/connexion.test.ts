import { describe, expect, it, vi } from 'vitest';
import type { Compte } from './accounts';
import { compteInitial, comptesProposes, ligneStatut, verifierConnexion } from './connexion';
import { filtrerPin } from './pin';

const compte = (identifiant: string, role: Compte['role'], actif = true): Compte => ({
  id: `id-${identifiant}`,
  identifiant,
  nom_affiche: identifiant,
  nom_complet: identifiant.toUpperCase(),
  role,
  sel_hex: `sel-${identifiant}`,
  pin_hash_hex: `h-${identifiant}-123456`,
  actif,
  cree_le: '2026-01-01T00:00:00.000Z',
});

// Stand-in derivation: the real one is tested with the accounts; here only the flow counts.
const deriver = vi.fn(async (pin: string, sel: string) => `h-${sel.slice(4)}-${pin}`);

describe('accounts offered', () => {
  const comptes = [
    compte('zoe', 'lecteur'),
    compte('Bruno', 'operateur'),
    compte('Chef', 'proprietaire'),
    compte('alain', 'gestionnaire', false),
    compte('émile', 'gestionnaire'),
  ];

  it('active accounts, owner first, then by identifier', () => {
    expect(comptesProposes(comptes).map((c) => c.identifiant)).toEqual(['Chef', 'Bruno', 'émile', 'zoe']);
    expect(compteInitial(comptes)?.identifiant).toBe('Chef');
  });

  it('falls back to the first account when none is active', () => {
    const revoques = [compte('b', 'lecteur', false), compte('a', 'lecteur', false)];
    expect(compteInitial(revoques)?.identifiant).toBe('b');
  });
});

describe('status line', () => {
  it.each([
    [{ enCours: true, erreur: true, chiffres: 6 }, 'Vérification sécurisée…'],
    [{ enCours: false, erreur: true, chiffres: 0 }, 'Code PIN erroné — saisissez vos 6 chiffres'],
    [{ enCours: false, erreur: false, chiffres: 0 }, 'Saisissez vos 6 chiffres'],
    [{ enCours: false, erreur: false, chiffres: 1 }, 'Saisie en cours : 1 / 6 chiffres'],
    [{ enCours: false, erreur: false, chiffres: 5 }, 'Saisie en cours : 5 / 6 chiffres'],
    [{ enCours: false, erreur: false, chiffres: 6 }, '6 / 6 chiffres saisis — prêt à déverrouiller'],
  ])('%o → %s', (etat, texte) => {
    expect(ligneStatut(etat)).toBe(texte);
  });
});

describe('PIN field', () => {
  it.each([
    ['12a3 4', '1234'],
    ['٠١٢', ''],
    ['1234567', '123456'],
    ['0000001', '000000'],
    // pasted in a written form: the separators go before the six digits are kept
    ['12 34 56', '123456'],
    ['12-34-56', '123456'],
    ['123 456 789', '123456'],
  ])('%j keeps %j', (saisi, garde) => {
    expect(filtrerPin(saisi)).toBe(garde);
  });
});

describe('sign-in check', () => {
  const comptes = [compte('Chef', 'proprietaire'), compte('zoe', 'lecteur'), compte('paul', 'operateur', false)];

  it.each([
    ['  ', '123456', 'Sélectionnez ou saisissez votre identifiant.'],
    ['chef', '12345', 'Saisissez votre code PIN personnel à 6 chiffres.'],
    ['', '', 'Sélectionnez ou saisissez votre identifiant.'],
    ['inconnu', '123456', 'Identifiant introuvable sur cet appareil.'],
    ['paul', '123456', 'Ce compte a été révoqué par le Propriétaire.'],
    ['chef', '654321', 'Code PIN incorrect. Veuillez réessayer.'],
  ])('%j / %j → %s', async (identifiant, pin, message) => {
    const r = await verifierConnexion(identifiant, pin, comptes, deriver);
    expect(r).toMatchObject({ ok: false, message });
  });

  it('only a wrong PIN is an error of the PIN field', async () => {
    expect(await verifierConnexion('chef', '654321', comptes, deriver)).toMatchObject({ pinErrone: true });
    expect(await verifierConnexion('nobody', '654321', comptes, deriver)).toMatchObject({ pinErrone: false });
  });

  it('no derivation runs before the cheap checks pass', async () => {
    deriver.mockClear();
    await verifierConnexion('paul', '123456', comptes, deriver);
    await verifierConnexion('chef', '1', comptes, deriver);
    expect(deriver).not.toHaveBeenCalled();
  });

  it('finds the owner typed in lower case with spaces', async () => {
    const r = await verifierConnexion('  CHEF ', '123456', comptes, deriver);
    expect(r).toMatchObject({ ok: true, compte: { identifiant: 'Chef' } });
  });
});
