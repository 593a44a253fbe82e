import { describe, expect, it } from 'vitest';
import type { DefinitionChamp } from '../catalogue';
import { construireLignes, dispositionTelephone, poidsChamp, repartirPourcentages } from './disposition';
import { largeurLibelleEm, demiLargeurPossible, tiersLargeurPossible } from './largeur';

const champ = (cle: string, type: DefinitionChamp['type'], libelle = 'Lib', extra: Partial<DefinitionChamp> = {}): DefinitionChamp => ({
  cle,
  libelle,
  type,
  obligatoire: false,
  court: false,
  ...extra,
});

describe('largeurLibelleEm', () => {
  it.each([
    ['M', 0.9],
    ['W@#%', 3.6],
    ['É', 0.66],
    ['mw', 1.52],
    ["il1!.,;:'’|[](){} ", 5.58],
    ['frtj-/', 2.46],
    ['a', 0.54],
    ['Matricule troupe *', 8.64],
    ['', 0],
  ])('%j → %s em', (texte, attendu) => {
    expect(largeurLibelleEm(texte)).toBe(attendu);
  });

  it('includes the currency and the required mark in the capability test', () => {
    const reste = champ('reste_a_payer', 'calcule', 'Reste à régler');
    expect(demiLargeurPossible(reste, '')).toBe(true);
    expect(tiersLargeurPossible(reste, '')).toBe(true);
    expect(demiLargeurPossible(reste, 'FCFA')).toBe(false);
    expect(demiLargeurPossible({ ...reste, obligatoire: true }, '')).toBe(true);
    expect(tiersLargeurPossible({ ...reste, obligatoire: true }, '')).toBe(false);
  });

  it.each([
    [champ('ville', 'texte', 'Ville'), true],
    [champ('nom_client', 'texte', 'Client'), false],
    [champ('x', 'texte', 'Petit', { court: true }), true],
    [champ('x', 'texte', 'Petit'), false],
    [champ('x', 'texte', 'Code', { auto: { kind: 'code', prefixe: 'A' } }), true],
    [champ('x', 'textarea', 'Note'), false],
    [champ('x', 'select', 'Choix', { options: ['a'.repeat(24)] }), true],
    [champ('x', 'select', 'Choix', { options: ['a'.repeat(25)] }), false],
  ])('half-width capability of %j', (c, attendu) => {
    expect(demiLargeurPossible(c, 'FCFA')).toBe(attendu);
  });
});

describe('dispositionTelephone', () => {
  const n = (cle: string) => champ(cle, 'entier', 'Nb');
  const d = (cle: string) => champ(cle, 'date', 'Date');
  const t = (cle: string) => champ(cle, 'texte', 'Un libellé vraiment beaucoup trop long');
  it.each([
    ['three counts become thirds', [n('a'), n('b'), n('c')], 360, ['tiers', 'tiers', 'tiers']],
    ['thirds only from 360 px', [n('a'), n('b'), n('c')], 359, ['demi', 'demi', 'plein']],
    ['a waiting half blocks thirds', [d('x'), n('a'), n('b'), n('c')], 400, ['demi', 'demi', 'demi', 'demi']],
    ['mixed types are not thirds', [n('a'), champ('b', 'montant', 'M'), n('c')], 400, ['demi', 'demi', 'plein']],
    [
      'percentage keys make thirds across types',
      [champ('pct_a', 'entier', 'A'), champ('pourcent_b', 'montant', 'B'), champ('c_pct', 'calcule', 'C')],
      400,
      ['tiers', 'tiers', 'tiers'],
    ],
    [
      'shares keys make thirds',
      [champ('part_a', 'entier', 'A'), champ('part_b', 'calcule', 'B'), champ('part_c', 'montant', 'C')],
      400,
      ['tiers', 'tiers', 'tiers'],
    ],
    ['a full field breaks a pair', [d('x'), t('y'), d('z')], 400, ['plein', 'plein', 'plein']],
    ['pairs in order', [d('a'), d('b'), d('c'), d('d'), d('e')], 400, ['demi', 'demi', 'demi', 'demi', 'plein']],
  ])('%s', (_cas, champs, largeur, attendu) => {
    expect(dispositionTelephone(champs, 'FCFA', largeur)).toEqual(attendu);
  });
});

describe('wide lines', () => {
  it.each([
    [champ('observations', 'texte'), 100],
    [champ('x', 'textarea'), 100],
    [champ('age_artiste', 'texte'), 10],
    [champ('x', 'texte', 'Âge du membre'), 10],
    [champ('nb_enfants', 'montant'), 10],
    [champ('points', 'entier'), 10],
    [champ('annee_naissance', 'entier'), 30],
    [champ('x', 'date'), 20],
    [champ('x', 'statut'), 20],
    [champ('num_lot', 'texte'), 20],
    [champ('code', 'texte'), 20],
    [champ('x', 'select', 'L', { options: ['a'] }), 20],
    [champ('lieu_depart', 'select', 'L', { options: ['a'] }), 30],
    [champ('nom_complet', 'texte'), 40],
    [champ('x', 'texte', 'Nom complet du tuteur'), 40],
    [champ('adresse', 'texte'), 30],
    [champ('quartier', 'texte'), 20],
    [champ('x', 'texte', 'Téléphone fixe'), 20],
    [champ('x', 'texte', 'Petit', { court: true }), 20],
    [champ('x', 'texte'), 30],
  ])('weight of %j', (c, poids) => {
    expect(poidsChamp(c)).toBe(poids);
  });

  const p = (poids: number, i: number) => {
    const c = poids === 100 ? champ(`observations${i}`, 'textarea') : poids === 10 ? champ(`quantite${i}`, 'entier') : poids === 20 ? champ(`d${i}`, 'date') : poids === 30 ? champ(`x${i}`, 'texte') : champ(`nom_complet${i}`, 'texte');
    return c;
  };
  const lignes = (poids: number[]) =>
    construireLignes(poids.map(p)).map((l) => l.map(poidsChamp));

  it.each([
    ['fills up to 100', [20, 20, 30, 30, 100], [[20, 20, 30, 30], [100]]],
    ['at most four fields', [10, 10, 10, 10, 40], [[10, 10, 10, 10], [40]]],
    ['full line stands alone', [20, 100, 20], [[20], [100], [20]]],
    ['lone short field joins when the total stays at most 115', [40, 40, 30], [[40, 40, 30]]],
    ['lone field takes the last field of a full previous line', [20, 20, 20, 20, 20], [[20, 20, 20], [20, 20]]],
    ['lone field over 115 takes the last field', [40, 30, 30, 30], [[40, 30], [30, 30]]],
    ['moves the previous last field', [30, 30, 30, 10, 20], [[30, 30, 30], [10, 20]]],
    ['no merge after a full line', [100, 20], [[100], [20]]],
    ['no merge of a heavy lone field', [40, 40, 40], [[40, 40], [40]]],
  ])('%s', (_cas, poids, attendu) => {
    expect(lignes(poids)).toEqual(attendu);
  });

  it.each([
    [[40], [100]],
    [[20, 20, 30, 30], [20, 20, 30, 30]],
    [[30, 10, 20, 20], [38, 12, 25, 25]],
    [[30, 20, 20], [43, 29, 28]],
    [[10, 10, 10], [34, 33, 33]],
    [[10, 100, 100, 100], [10, 30, 30, 30]],
    [[], []],
  ])('percentages of %j', (poids, attendu) => {
    expect(repartirPourcentages(poids)).toEqual(attendu);
  });
});
