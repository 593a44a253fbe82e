// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  alignementEffectif,
  alignementParDefaut,
  alignementsParDefaut,
  CLE_ALIGNEMENTS,
  enregistrerAlignements,
  LIGNE_ENTETE,
  lireAlignements,
  modifierCellule,
  modifierColonne,
  modifierDensite,
  nettoyerAlignements,
  nombrePersonnalisations,
  reinitialiserAlignements,
} from './alignement';

beforeEach(() => localStorage.clear());

describe('default horizontal alignment', () => {
  it.each([
    ['reste_a_payer', 'calcule', 'right'],
    ['montant_verse', 'montant', 'right'],
    ['artistes_presents', 'entier', 'right'],
    ['frais_eau_collation', 'texte', 'right'],
    ['note_finale', 'calcule', 'right'],
    ['note_finale', 'texte', 'left'],
    ['date_reglement', 'date', 'center'],
    ['statut', 'statut', 'center'],
    ['code_operation', 'texte', 'center'],
    ['Code_x', 'texte', 'center'],
    ['  matricule_membre', 'texte', 'center'],
    ['id', 'texte', 'center'],
    ['id_membre', 'texte', 'center'],
    ['identite', 'texte', 'left'],
    ['derniere_date_vue', 'texte', 'center'],
    ['etat_peaux', 'select', 'center'],
    ['tiers_concerne', 'texte', 'left'],
    ['nom_artiste', 'texte', 'left'],
  ])('%s (%s) → %s', (cle, type, attendu) => {
    expect(alignementParDefaut(cle, type)).toBe(attendu);
  });
});

describe('cleaning stored settings', () => {
  it.each([
    [null, alignementsParDefaut()],
    ['texte', alignementsParDefaut()],
    [[1, 2], alignementsParDefaut()],
    [
      {
        densiteGlobale: 'large',
        colonnes: { a: { h: 'justify', v: 'top' }, b: { h: 'nope' }, c: 'x' },
        cellules: { 'r1::a': { pad: 'confort', extra: 1 } },
      },
      {
        densiteGlobale: 'normal',
        colonnes: { a: { v: 'top' } },
        cellules: { 'r1::a': { pad: 'confort' } },
      },
    ],
    [
      { densiteGlobale: 'compact', colonnes: [], cellules: null },
      { densiteGlobale: 'compact', colonnes: {}, cellules: {} },
    ],
  ])('%j', (stocke, attendu) => {
    expect(nettoyerAlignements(stocke)).toEqual(attendu);
  });

  it('a stored "__proto__" key stays a plain key and changes no prototype', () => {
    const r = nettoyerAlignements(JSON.parse('{"colonnes":{"__proto__":{"h":"right"}}}'));
    expect(Object.getPrototypeOf(r.colonnes)).toBe(Object.prototype);
    expect(Object.keys(r.colonnes)).toEqual(['__proto__']);
  });

  it('unreadable storage text gives the defaults for every module', () => {
    localStorage.setItem(CLE_ALIGNEMENTS, '{pas du json');
    expect(lireAlignements('module1')).toEqual(alignementsParDefaut());
    localStorage.setItem(CLE_ALIGNEMENTS, '"texte"');
    expect(lireAlignements('module5')).toEqual(alignementsParDefaut());
  });
});

describe('storing per module', () => {
  it('stores cleaned settings in place of the module entry, other modules kept', () => {
    enregistrerAlignements('module2', modifierDensite(alignementsParDefaut(), 'compact'));
    const sale = { densiteGlobale: 'confort', colonnes: { x: { h: 'justify' } }, cellules: {} };
    const r = enregistrerAlignements('module1', sale as never);
    expect(r).toEqual({ densiteGlobale: 'confort', colonnes: {}, cellules: {} });
    const stocke = JSON.parse(localStorage.getItem(CLE_ALIGNEMENTS) ?? '{}');
    expect(stocke.module1).toEqual(r);
    expect(stocke.module2.densiteGlobale).toBe('compact');
    expect(lireAlignements('module1')).toEqual(r);
  });

  it('"Réinitialiser" removes every override of the module, other modules stay', () => {
    let m5 = modifierColonne(alignementsParDefaut(), 'montant_verse', { h: 'center' });
    m5 = modifierCellule(m5, 'r1', 'statut', { v: 'top' });
    enregistrerAlignements('module5', modifierDensite(m5, 'confort'));
    enregistrerAlignements('module3', modifierDensite(alignementsParDefaut(), 'compact'));
    expect(reinitialiserAlignements('module5')).toEqual(alignementsParDefaut());
    expect(lireAlignements('module5')).toEqual(alignementsParDefaut());
    expect(lireAlignements('module3').densiteGlobale).toBe('compact');
  });
});

describe('effective alignment', () => {
  const base = modifierColonne(alignementsParDefaut(), 'montant_verse', { h: 'center' });
  const reglages = modifierCellule(base, 'r1', 'montant_verse', { h: 'left' });

  it('cell override, then column override, then default', () => {
    expect(alignementEffectif(reglages, 'r1', 'montant_verse', 'montant').h).toBe('left');
    expect(alignementEffectif(reglages, 'r2', 'montant_verse', 'montant').h).toBe('center');
    expect(alignementEffectif(reglages, LIGNE_ENTETE, 'montant_verse', 'montant').h).toBe('center');
    expect(alignementEffectif(reglages, 'r1', 'montant_attendu', 'montant').h).toBe('right');
  });

  it('vertical: middle unless set; padding: cell, column, then table density', () => {
    let r = modifierDensite(reglages, 'compact');
    r = modifierColonne(r, 'statut', { pad: 'confort' });
    r = modifierCellule(r, LIGNE_ENTETE, 'statut', { v: 'bottom', pad: 'normal' });
    expect(alignementEffectif(r, 'r9', 'tiers', 'texte')).toEqual({
      h: 'left',
      v: 'middle',
      pad: 'compact',
    });
    expect(alignementEffectif(r, 'r9', 'statut', 'statut')).toEqual({
      h: 'center',
      v: 'middle',
      pad: 'confort',
    });
    expect(alignementEffectif(r, LIGNE_ENTETE, 'statut', 'statut')).toEqual({
      h: 'center',
      v: 'bottom',
      pad: 'normal',
    });
  });

  it('a change is laid over the previous override of the same cell or column', () => {
    const r = modifierColonne(modifierColonne(alignementsParDefaut(), 'a', { h: 'right' }), 'a', {
      v: 'top',
    });
    expect(r.colonnes.a).toEqual({ h: 'right', v: 'top' });
    const c = modifierCellule(modifierCellule(r, 'x', 'a', { pad: 'compact' }), 'x', 'a', {
      h: 'left',
    });
    expect(c.cellules['x::a']).toEqual({ pad: 'compact', h: 'left' });
  });
});

describe('counting customisations', () => {
  it.each([
    [alignementsParDefaut(), 0],
    [modifierColonne(modifierDensite(alignementsParDefaut(), 'confort'), 'a', { h: 'left' }), 2],
    [
      modifierCellule(
        modifierCellule(modifierColonne(alignementsParDefaut(), 'a', { h: 'left' }), 'r', 'a', {
          v: 'top',
        }),
        'r',
        'b',
        { v: 'top' },
      ),
      3,
    ],
  ])('%#', (reglages, n) => {
    expect(nombrePersonnalisations(reglages)).toBe(n);
  });
});
