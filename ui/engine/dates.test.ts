import { describe, expect, it } from 'vitest';
import { aujourdhui, verifierDate, versJJMMAAAA } from './dates';

const FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
const MOIS = 'Le mois doit être compris entre 01 et 12.';
const ANNEE = "L'année doit être comprise entre 1900 et 2100.";
const calendrier = (texte: string) => `La date ${texte} n'existe pas dans le calendrier.`;

describe('verifierDate', () => {
  it.each([
    ['20/11/2026', '2026-11-20'],
    ['  20/11/2026 ', '2026-11-20'],
    ['29/02/2028', '2028-02-29'],
    ['01/01/1900', '1900-01-01'],
    ['31/12/2100', '2100-12-31'],
    ['31/01/2026', '2026-01-31'],
  ])('accepts %j and gives its year-first form', (texte, iso) => {
    expect(verifierDate(texte)).toEqual({ valide: true, iso });
  });

  it.each([
    // format comes first
    ['', FORMAT],
    ['2026-11-20', FORMAT],
    ['1/11/2026', FORMAT],
    ['20/11/26', FORMAT],
    ['20-11-2026', FORMAT],
    ['20/11/2026 10:00', FORMAT],
    ['٢٠/١١/٢٠٢٦', FORMAT], // non-ASCII digits are not digits here
    // then the month, even when the year and day are also wrong
    ['20/13/2026', MOIS],
    ['20/00/2026', MOIS],
    ['32/13/1899', MOIS],
    // then the year, even when the day does not exist
    ['01/01/1899', ANNEE],
    ['01/01/2101', ANNEE],
    ['31/02/1899', ANNEE],
    // then the calendar
    ['31/02/2026', calendrier('31/02/2026')],
    ['29/02/2026', calendrier('29/02/2026')],
    ['29/02/2100', calendrier('29/02/2100')],
    ['31/04/2026', calendrier('31/04/2026')],
    ['00/05/2026', calendrier('00/05/2026')],
    ['32/01/2026', calendrier('32/01/2026')],
    [' 31/02/2026  ', calendrier('31/02/2026')],
  ])('refuses %j with the first failing rule', (texte, message) => {
    expect(verifierDate(texte)).toEqual({ valide: false, message });
  });
});

describe('aujourdhui', () => {
  it.each([
    [new Date(2026, 0, 5, 0, 0, 0), '05/01/2026'],
    [new Date(2026, 11, 31, 23, 59, 59, 999), '31/12/2026'],
    [new Date(2028, 1, 29, 12), '29/02/2028'],
  ])('writes the local calendar date of %s as JJ/MM/AAAA', (maintenant, attendu) => {
    expect(aujourdhui(maintenant)).toBe(attendu);
  });

  it('defaults to the current date, which is a valid date', () => {
    const texte = aujourdhui();
    expect(verifierDate(texte).valide).toBe(true);
    const maintenant = new Date();
    expect([aujourdhui(maintenant), aujourdhui(new Date(maintenant.getTime() - 1000))]).toContain(
      texte,
    );
  });
});

describe('versJJMMAAAA', () => {
  it.each([
    ['2026-11-20', '20/11/2026'],
    ['2026-11-20T08:30:00.000Z', '20/11/2026'],
    ['1900-01-01', '01/01/1900'],
  ])('converts a text beginning with a year-first date: %j', (texte, attendu) => {
    expect(versJJMMAAAA(texte)).toBe(attendu);
  });

  it.each(['20/11/2026', '', 'demain', '26-11-20', '2026-1-20', '2026/11/20', ' 2026-11-20'])(
    'returns any other text unchanged: %j',
    (texte) => {
      expect(versJJMMAAAA(texte)).toBe(texte);
    },
  );
});
