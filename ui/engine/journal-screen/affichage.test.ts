import { describe, expect, it } from 'vitest';
import {
  dernieresEntrees,
  empreinteCourte,
  formaterHorodatage,
  infobulleEmpreinte,
  messageVerification,
} from './affichage';
import { entree } from './test-fixtures';

/** Deterministic shuffle so that the tests do not depend on the input order. */
const melanger = <T,>(liste: readonly T[]): T[] =>
  liste
    .map((v, i) => ({ v, k: (i * 7919) % 101 }))
    .sort((a, b) => a.k - b.k)
    .map((x) => x.v);

describe('journal time and fingerprint display', () => {
  it.each([
    ['2026-12-01T23:18:48.415Z', '2026-12-01 23:18:48'],
    ['2026-01-05T00:00:00.000Z', '2026-01-05 00:00:00'],
    ['2027-06-30T09:05:07.999Z', '2027-06-30 09:05:07'],
    ['', ''],
  ])('shows %j as %j', (horodatage, attendu) => {
    expect(formaterHorodatage(horodatage)).toBe(attendu);
  });

  it('shows the first 10 digits but offers the full hash in the tooltip', () => {
    const hash = 'ab'.repeat(32);
    expect(empreinteCourte(hash)).toBe('ababababab');
    expect(infobulleEmpreinte(hash)).toBe(`Copier l'empreinte intégrale : ${hash}`);
  });
});

describe('dernieresEntrees', () => {
  it('keeps the 80 newest of more than 80, newest first, whatever the input order', () => {
    const toutes = Array.from({ length: 100 }, (_, i) => entree(i));
    const listees = dernieresEntrees(melanger(toutes));
    expect(listees).toHaveLength(80);
    expect(listees.map((e) => e.cible)).toEqual(
      toutes
        .slice(20)
        .reverse()
        .map((e) => e.cible),
    );
  });

  it('orders equal timestamps by descending id (reverse chain order)', () => {
    const meme = '2026-12-01T10:00:00.000Z';
    const a = entree(1, meme, '10000000-0000-4000-8000-000000000000');
    const b = entree(2, meme, '20000000-0000-4000-8000-000000000000');
    expect(dernieresEntrees([a, b]).map((e) => e.id)).toEqual([b.id, a.id]);
  });

  it('lists nothing for an empty journal', () => {
    expect(dernieresEntrees([])).toEqual([]);
  });
});

describe('messageVerification', () => {
  it.each([
    [{ intact: true, total: 0 }, 'Chaîne SHA-256 intacte (0 entrées).'],
    [{ intact: true, total: 120 }, 'Chaîne SHA-256 intacte (120 entrées).'],
    [{ intact: false, total: 120, anomalieIndex: 0 }, "Anomalie détectée à l'index 0."],
    [{ intact: false, total: 120, anomalieIndex: 37 }, "Anomalie détectée à l'index 37."],
  ])('%j reads %j', (resultat, attendu) => {
    expect(messageVerification(resultat)).toBe(attendu);
  });
});
