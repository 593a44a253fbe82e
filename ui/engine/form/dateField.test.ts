import { describe, expect, it } from 'vitest';
import {
  anneesCalendrier,
  avancerDixAns,
  dateDuJour,
  grilleMois,
  masquerDate,
  moisInitial,
  partieSousCurseur,
  reculerDixAns,
  verifierDatePartielle,
  verifierDateSortie,
} from './dateField';

/** Types the characters one by one, masking after each like the field does. */
function taper(caracteres: string): string {
  let texte = '';
  for (const c of caracteres) texte = masquerDate(texte + c);
  return texte;
}

describe('masquerDate', () => {
  it.each([
    ['3', '3'],
    ['32', '32'],
    ['151', '15/1'],
    ['1513', '15/13'],
    ['31022', '31/02/2'],
    ['31022026', '31/02/2026'],
    ['310220269', '31/02/2026'],
    ['31/02/2026', '31/02/2026'],
    ['ab1c2', '12'],
  ])('typing %j shows %j', (saisie, attendu) => {
    expect(taper(saisie)).toBe(attendu);
  });

  it.each([
    ['2026-11-20', '20/11/2026'],
    ['2026-11-20T10:00', '20/11/2026'],
    ['20 11 2026', '20/11/2026'],
  ])('pasting %j gives %j', (colle, attendu) => {
    expect(masquerDate(colle)).toBe(attendu);
  });
});

describe('checks', () => {
  it.each([
    ['', true, 'La date est obligatoire (format JJ/MM/AAAA).'],
    ['', false, null],
    ['3', true, null],
    ['32', false, 'Le jour doit être compris entre 01 et 31.'],
    ['00', false, 'Le jour doit être compris entre 01 et 31.'],
    ['15/13', false, 'Le mois doit être compris entre 01 et 12.'],
    ['15/00/20', false, 'Le mois doit être compris entre 01 et 12.'],
    ['15/12/20', false, null],
    ['31/02/2026', false, "La date 31/02/2026 n'existe pas dans le calendrier."],
    ['00/05/2026', false, 'Le jour doit être compris entre 01 et 31.'],
    ['29/02/2028', false, null],
    ['01/01/1899', false, "L'année doit être comprise entre 1900 et 2100."],
    ['01/01/2100', false, null],
  ])('while typing %j (required %s) → %j', (texte, obligatoire, attendu) => {
    expect(verifierDatePartielle(texte, obligatoire)).toBe(attendu);
  });

  it.each([
    ['', false, null],
    ['   ', true, 'La date est obligatoire (format JJ/MM/AAAA).'],
    ['15/1', false, 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).'],
    ['00/05/2026', false, "La date 00/05/2026 n'existe pas dans le calendrier."],
    ['20/11/2026', true, null],
  ])('on leaving %j (required %s) → %j', (texte, obligatoire, attendu) => {
    expect(verifierDateSortie(texte, obligatoire)).toBe(attendu);
  });
});

describe('part selection', () => {
  it.each([
    [0, [0, 2]],
    [2, [0, 2]],
    [3, [3, 5]],
    [5, [3, 5]],
    [6, [6, 10]],
    [10, [6, 10]],
  ])('caret %s selects %j', (position, attendu) => {
    expect(partieSousCurseur(position)).toEqual(attendu);
  });
});

describe('calendar panel', () => {
  it('opens on the typed date, else on the current month', () => {
    const maintenant = new Date(2026, 4, 17);
    expect(moisInitial('20/11/1999', maintenant)).toEqual({ annee: 1999, mois: 11 });
    expect(moisInitial('31/02/2026', maintenant)).toEqual({ annee: 2026, mois: 5 });
    expect(moisInitial('', maintenant)).toEqual({ annee: 2026, mois: 5 });
    expect(moisInitial('01/01/2100', maintenant)).toEqual({ annee: 2050, mois: 1 });
  });

  it('moves by ten years within 1920–2050', () => {
    expect([reculerDixAns(2026), reculerDixAns(1925), avancerDixAns(2026), avancerDixAns(2045)]).toEqual([2016, 1920, 2036, 2050]);
    const annees = anneesCalendrier();
    expect([annees.length, annees[0], annees[130]]).toEqual([131, 1920, 2050]);
  });

  it.each([
    [2026, 2, 6, 28], // February 2026 starts on a Sunday
    [2026, 6, 0, 30], // June 2026 starts on a Monday
    [2028, 2, 1, 29], // leap year, starts on a Tuesday
    [2026, 11, 6, 30],
  ])('grid of %s-%s: %s empty cells, %s days', (annee, mois, vides, jours) => {
    const grille = grilleMois(annee, mois);
    expect(grille.slice(0, vides).every((c) => c === null)).toBe(true);
    expect(grille[vides]).toBe(1);
    expect(grille.length - vides).toBe(jours);
    expect(grille[grille.length - 1]).toBe(jours);
  });

  it('writes the chosen day', () => {
    expect(dateDuJour(3, 9, 2026)).toBe('03/09/2026');
  });
});
