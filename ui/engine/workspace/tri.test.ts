import { describe, expect, it } from 'vitest';
import { cleDate, trierEnregistrements, triApresClic, triInitial, trierParModification } from './tri';
import { fiche, M1, M2, M4, M5 } from '../fixtures.test-utils';

const ids = (l: { id: string }[]) => l.map((e) => e.id);

describe('trierEnregistrements', () => {
  it('sorts dates year first', () => {
    const liste = [
      fiche({ date_repetition: '02/12/2026' }, { id: 'a' }),
      fiche({ date_repetition: '29/11/2026' }, { id: 'b' }),
      fiche({ date_repetition: '15/01/2025' }, { id: 'c' }),
    ];
    expect(ids(trierEnregistrements(M2, liste, { colonne: 'date_repetition', sens: 'asc' }))).toEqual(['c', 'b', 'a']);
    expect(ids(trierEnregistrements(M2, liste, { colonne: 'date_repetition', sens: 'desc' }))).toEqual(['a', 'b', 'c']);
  });

  it.each([
    ['amount', M1, 'defraiement_sortie', [15000, 5000, '', 250], ['c', 'd', 'b', 'a']],
    ['count', M2, 'artistes_presents', [20, 3, 100, 9], ['b', 'd', 'a', 'c']],
    ['computed amount', M5, 'reste_a_payer', [175000, 0, 20000, 3000], ['b', 'd', 'c', 'a']],
    ['count with a stored text', M4, 'quantite_stock', ['12', 3, 'x', 1], ['c', 'd', 'b', 'a']],
    ['amount texts in decimal writing only', M1, 'defraiement_sortie', ['25 000', '0x10', '1e3', 5], ['b', 'c', 'd', 'a']],
  ])('%s columns sort numerically (empty and non-numeric count 0)', (_cas, module, cle, valeurs, attendu) => {
    const liste = valeurs.map((v, i) => fiche({ [cle]: v }, { id: 'abcd'[i] }));
    expect(ids(trierEnregistrements(module, liste, { colonne: cle, sens: 'asc' }))).toEqual(attendu);
  });

  it('sorts text in French order, absent values first', () => {
    const liste = [
      fiche({ nom_artiste: 'Zoé' }, { id: 'z' }),
      fiche({ nom_artiste: 'élodie' }, { id: 'e' }),
      fiche({}, { id: 'vide' }),
      fiche({ nom_artiste: 'Emile' }, { id: 'E' }),
      fiche({ nom_artiste: 'abel' }, { id: 'a' }),
    ];
    expect(ids(trierEnregistrements(M1, liste, { colonne: 'nom_artiste', sens: 'asc' }))).toEqual([
      'vide',
      'a',
      'e',
      'E',
      'z',
    ]);
  });

  it('is stable in both directions and keeps load order without a column', () => {
    const liste = ['a', 'b', 'c', 'd'].map((id, i) => fiche({ statut: i % 2 ? 'Soldé' : 'Acompte encaissé' }, { id }));
    expect(ids(trierEnregistrements(M5, liste, { colonne: 'statut', sens: 'asc' }))).toEqual(['a', 'c', 'b', 'd']);
    expect(ids(trierEnregistrements(M5, liste, { colonne: 'statut', sens: 'desc' }))).toEqual(['b', 'd', 'a', 'c']);
    expect(ids(trierEnregistrements(M5, liste, { colonne: null, sens: 'asc' }))).toEqual(['a', 'b', 'c', 'd']);
  });

  it('compares a non-date text in a date column as it is', () => {
    expect(cleDate('bientôt')).toBe('bientôt');
    expect(cleDate('01/02/2026')).toBe('2026-02-01');
  });
});

describe('sort state', () => {
  it.each([
    [{ colonne: 'a', sens: 'asc' as const }, 'a', { colonne: 'a', sens: 'desc' }],
    [{ colonne: 'a', sens: 'desc' as const }, 'a', { colonne: 'a', sens: 'asc' }],
    [{ colonne: 'a', sens: 'desc' as const }, 'b', { colonne: 'b', sens: 'asc' }],
    [{ colonne: null, sens: 'desc' as const }, 'b', { colonne: 'b', sens: 'asc' }],
  ])('header click on %j, %s', (tri, colonne, attendu) => {
    expect(triApresClic(tri, colonne)).toEqual(attendu);
  });

  it('opens on the module default sort', () => {
    expect(triInitial(M1)).toEqual({ colonne: 'nom_artiste', sens: 'asc' });
    expect(triInitial(M2)).toEqual({ colonne: 'date_repetition', sens: 'desc' });
    expect(triInitial({ ...M2, triDefaut: { colonne: 'statut' } })).toEqual({ colonne: 'statut', sens: 'desc' });
  });

  it('loads newest modification first', () => {
    const liste = [
      fiche({}, { id: 'old', modifie_le: '2026-01-01T00:00:00.000Z' }),
      fiche({}, { id: 'new', modifie_le: '2026-03-01T00:00:00.000Z' }),
      fiche({}, { id: 'mid', modifie_le: '2026-02-01T00:00:00.000Z' }),
    ];
    expect(ids(trierParModification(liste))).toEqual(['new', 'mid', 'old']);
  });
});
