// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import { db } from '../engine/db';
import { deriverEmpreinte, type Compte } from './accounts';
import {
  BROUILLON_INITIAL,
  CLE_BROUILLON_ASSISTANT,
  construireStructure,
  ecrireBrouillonAssistant,
  lireBrouillonAssistant,
  verifierAssistant,
} from './assistant';
import { lireStructureCourante } from '../engine/settings';
import {
  MESSAGE_PROPRIETAIRE_EXISTANT,
  ProprietaireDejaCree,
  creerCompteProprietaire,
  ouvrirConnexionExistante,
} from './proprietaire';
import { CLE_SESSION_UID, lireEtatSession } from './session';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe('assistant checks', () => {
  it.each([
    ['', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['   ', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['', '12', "L'identifiant Propriétaire est obligatoire."],
    ['chef', '12345', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['chef', '12345a', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['chef', '1234567', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['chef', '012345', null],
  ])('identifier %j, PIN %j → %j', (identifiant, pin, message) => {
    expect(verifierAssistant(identifiant, pin)).toBe(message);
  });
});

describe('structure built by the assistant', () => {
  it('step 2 defaults give the documented settings', () => {
    expect(construireStructure({ ...BROUILLON_INITIAL })).toEqual({
      nomOrganisme: 'Mon Entreprise',
      niveaux: [],
      paysCode: 'CG',
      devise: 'FCFA',
      mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
      villeSignature: 'Brazzaville',
      signataireTitre: '',
      signataireNom: '',
      signataireFonction: 'Le Directeur',
      afficherLogo: false,
      apposerSignature: false,
      apposerCachet: false,
    });
  });

  it('trims the fields and falls back when they are empty', () => {
    const s = construireStructure({
      ...BROUILLON_INITIAL,
      nomOrganisme: '  Ballet Ngoma  ',
      villeSignature: ' ',
      signataireNom: ' Roch Bikindou ',
      signataireFonction: '',
      paysCode: 'CD',
    });
    expect(s).toMatchObject({
      nomOrganisme: 'Ballet Ngoma',
      villeSignature: 'Brazzaville',
      signataireNom: 'Roch Bikindou',
      signataireFonction: 'Le Responsable',
      devise: 'CDF',
      mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)',
    });
  });
});

describe('assistant draft', () => {
  it('restores the step and the fields, never a PIN', () => {
    ecrireBrouillonAssistant({
      ...BROUILLON_INITIAL,
      etape: 2,
      identifiant: 'Chef',
      nomOrganisme: 'Ballet',
      pin: '123456',
    } as typeof BROUILLON_INITIAL & { pin: string });
    expect(localStorage.getItem(CLE_BROUILLON_ASSISTANT)).not.toContain('123456');
    expect(lireBrouillonAssistant()).toEqual({
      ...BROUILLON_INITIAL,
      etape: 2,
      identifiant: 'Chef',
      nomOrganisme: 'Ballet',
    });
  });

  it.each([
    ['unreadable JSON', '{oops'],
    ['not an object', '"texte"'],
    ['fields of the wrong type', '{"etape":3,"identifiant":12,"villeSignature":null}'],
  ])('%s leaves the defaults', (_, texte) => {
    localStorage.setItem(CLE_BROUILLON_ASSISTANT, texte);
    expect(lireBrouillonAssistant()).toEqual(BROUILLON_INITIAL);
  });

  it('keeps the fields of the right type only', () => {
    localStorage.setItem(CLE_BROUILLON_ASSISTANT, '{"etape":"2","identifiant":"ok","paysCode":5}');
    expect(lireBrouillonAssistant()).toEqual({ ...BROUILLON_INITIAL, identifiant: 'ok' });
  });
});

describe('creerCompteProprietaire', () => {
  beforeEach(async () => {
    await db.delete();
    await db.open();
  });

  it('stores the owner, the settings and one "INITIALISATION" entry, then signs in', async () => {
    const structure = construireStructure({ ...BROUILLON_INITIAL });
    const compte = await creerCompteProprietaire('Chef Troupe', '012345', structure);
    expect(compte).toMatchObject({
      identifiant: 'Chef Troupe',
      nom_affiche: 'Chef Troupe',
      nom_complet: 'Chef Troupe',
      role: 'proprietaire',
      actif: true,
    });
    expect(compte.sel_hex).toMatch(/^[0-9a-f]{32}$/);
    expect(compte.pin_hash_hex).toBe(await deriverEmpreinte('012345', compte.sel_hex));
    expect(await db.comptes.toArray()).toEqual([compte]);
    expect((await db.parametres.get('structure'))?.valeur).toEqual(structure);
    const journal = await db.journal.toArray();
    expect(journal.map((e) => [e.action, e.cible, e.details, e.utilisateur])).toEqual([
      ['INITIALISATION', 'appareil_maitre', 'Mon Entreprise', 'Chef Troupe'],
    ]);
    expect(sessionStorage.getItem(CLE_SESSION_UID)).toBe(compte.id);
    expect(lireEtatSession()).toMatchObject({ compte, verrouille: false });
  });

  it('the full name is the signatory when one was given', async () => {
    const structure = construireStructure({ ...BROUILLON_INITIAL, signataireNom: 'Roch Bikindou' });
    const compte = await creerCompteProprietaire('chef', '111111', structure);
    expect(compte.nom_complet).toBe('Roch Bikindou');
  });

  it('two windows creating at once store one owner; the other learns it and stores nothing', async () => {
    const premiere = construireStructure({ ...BROUILLON_INITIAL, nomOrganisme: 'Ballet Ngoma' });
    const seconde = construireStructure({ ...BROUILLON_INITIAL, nomOrganisme: 'Troupe Likembe', paysCode: 'CD' });
    const issues = await Promise.allSettled([
      creerCompteProprietaire('chef', '111111', premiere),
      creerCompteProprietaire('patron', '222222', seconde),
    ]);
    const reussies = issues.filter((r) => r.status === 'fulfilled');
    const refusees = issues.filter((r) => r.status === 'rejected');
    expect(reussies).toHaveLength(1);
    expect(refusees).toHaveLength(1);
    expect(refusees[0].reason).toBeInstanceOf(ProprietaireDejaCree);
    expect((refusees[0].reason as Error).message).toBe(MESSAGE_PROPRIETAIRE_EXISTANT);

    const gagnant = (reussies[0] as PromiseFulfilledResult<Compte>).value;
    const structureGagnante = gagnant.identifiant === 'chef' ? premiere : seconde;
    expect(await db.comptes.toArray()).toEqual([gagnant]);
    expect((await db.parametres.get('structure'))?.valeur).toEqual(structureGagnante);
    const journal = await db.journal.toArray();
    expect(journal.map((e) => [e.action, e.utilisateur, e.details])).toEqual([
      ['INITIALISATION', gagnant.identifiant, structureGagnante.nomOrganisme],
    ]);
    expect(sessionStorage.getItem(CLE_SESSION_UID)).toBe(gagnant.id);
  });

  it('after a refusal the session is locked on the existing owner with the stored settings', async () => {
    const stockee = construireStructure({ ...BROUILLON_INITIAL, nomOrganisme: 'Ballet Ngoma', paysCode: 'SN' });
    const proprietaire = await creerCompteProprietaire('chef', '111111', stockee);
    sessionStorage.clear();

    const tentative = creerCompteProprietaire('autre', '222222', construireStructure({ ...BROUILLON_INITIAL }));
    await expect(tentative).rejects.toBeInstanceOf(ProprietaireDejaCree);
    await ouvrirConnexionExistante();
    expect(lireEtatSession()).toMatchObject({
      compte: proprietaire,
      verrouille: true,
      raison: MESSAGE_PROPRIETAIRE_EXISTANT,
    });
    expect(lireStructureCourante()).toEqual(stockee);
    expect(sessionStorage.getItem(CLE_SESSION_UID)).toBeNull();
    expect(await db.comptes.count()).toBe(1);
    expect(await db.journal.count()).toBe(1);
  });
});
