import { describe, expect, it } from 'vitest';
import { filtrerEnregistrements, normaliserRecherche, TOUS } from './recherche';
import { exemples, fiche, M2, M5 } from '../fixtures.test-utils';

describe('normaliserRecherche', () => {
  it.each([
    ['Répétition', 'repetition'],
    ['  ÉTÉ Noël  ', 'ete noel'],
    ['Maître batteur', 'maitre batteur'],
    ['Chœur', 'chœur'],
    ['', ''],
  ])('%j → %j', (texte, attendu) => {
    expect(normaliserRecherche(texte)).toBe(attendu);
  });
});

describe('filtrerEnregistrements', () => {
  const repet = fiche(
    { code_repetition: 'REP-2026-0042', danse_travaillee: 'Grande Répétition générale', statut: 'Séance tenue', frais_eau_collation: 15000 },
    { id: '6f1c2a9e-0000-4000-8000-00000000abcd' },
  );
  const autre = fiche(
    { code_repetition: 'XYZ-1', danse_travaillee: 'Accueil', statut: 'Tableau prêt', frais_eau_collation: 5000 },
    { id: 'b2' },
  );
  const liste = [repet, autre];

  it.each([
    ['accents ignored', 'repetition', [repet]],
    ['case ignored', 'REP', [repet]],
    ['amount as stored', '15000', [repet]],
    ['amount with thousands space is not stored that way', '15 000', []],
    ['fragment of the id (bookkeeping field)', '0000abcd', [repet]],
    ['bookkeeping boolean', 'false', [repet, autre]],
    ['empty search shows everything', '   ', [repet, autre]],
    ['nothing matches', 'zzz', []],
  ])('%s', (_cas, recherche, attendu) => {
    expect(filtrerEnregistrements(liste, TOUS, recherche)).toEqual(attendu);
  });

  it('combines the exact status filter with the search', () => {
    expect(filtrerEnregistrements(liste, 'Séance tenue', '')).toEqual([repet]);
    expect(filtrerEnregistrements(liste, 'Séance', '')).toEqual([]);
    expect(filtrerEnregistrements(liste, 'Tableau prêt', 'rep')).toEqual([]);
  });

  it('keeps the given order', () => {
    const ex = exemples(M2);
    expect(filtrerEnregistrements(ex, TOUS, 'cour siege').map((e) => e.id)).toEqual([
      'ex-module2-1',
      'ex-module2-3',
    ]);
  });

  it('finds module 5 records by a word of their values with the status filter', () => {
    const ex = exemples(M5);
    expect(filtrerEnregistrements(ex, 'Soldé', 'mpila').map((e) => e.id)).toEqual(['ex-module5-1']);
  });
});
