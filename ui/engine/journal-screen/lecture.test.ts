import { viderBase } from '../../test-setup';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { db } from '../db';
import { ajouterEntreeJournal, verifierJournal } from '../journal';
import { dernieresEntrees, messageVerification } from './affichage';
import { optionsDocumentJournal } from './document';
import { chargerDernieresEntrees } from './lecture';
import { STRUCTURE_DEFAUT } from '../settings';

beforeEach(viderBase);
afterEach(() => vi.useRealTimers());

async function remplir(n: number, pasMs: number): Promise<void> {
  vi.useFakeTimers({ toFake: ['Date'] });
  const depart = Date.UTC(2026, 11, 1, 8, 0, 0, 0);
  for (let i = 0; i < n; i++) {
    vi.setSystemTime(depart + i * pasMs);
    await ajouterEntreeJournal('chef', 'CREATION', `membres_troupe_danse:id-${i}`, `version=${i}`);
  }
  vi.useRealTimers();
}

describe('chargerDernieresEntrees', () => {
  it('reads nothing from an empty journal, which still verifies with a total of 0', async () => {
    expect(await chargerDernieresEntrees()).toEqual([]);
    expect(messageVerification(await verifierJournal())).toBe('Chaîne SHA-256 intacte (0 entrées).');
  });

  it('reads the 80 newest of 85, newest first, while verification covers all 85', async () => {
    await remplir(85, 1000);
    const listees = await chargerDernieresEntrees();
    expect(listees).toHaveLength(80);
    expect(listees[0].cible).toBe('membres_troupe_danse:id-84');
    expect(listees[79].cible).toBe('membres_troupe_danse:id-5');
    expect(listees).toEqual(dernieresEntrees(await db.journal.toArray()));
    expect(messageVerification(await verifierJournal())).toBe('Chaîne SHA-256 intacte (85 entrées).');
    expect(optionsDocumentJournal(listees, STRUCTURE_DEFAUT, null).lignes).toHaveLength(80);
  });

  it('follows the reverse chain order when appends share one clock millisecond', async () => {
    // The clock stands still: the journal steps each timestamp 1 ms past the last one.
    await remplir(5, 0);
    const listees = await chargerDernieresEntrees();
    expect(listees.map((e) => e.cible)).toEqual([4, 3, 2, 1, 0].map((i) => `membres_troupe_danse:id-${i}`));
  });

  it('reads equal stored timestamps in descending id order', async () => {
    await remplir(2, 1000);
    const [a, b] = await db.journal.orderBy('horodatage').toArray();
    // Two entries stored with the same instant (e.g. written by another implementation).
    await db.journal.update(b.id, { horodatage: a.horodatage });
    const attendu = [a, b].sort((x, y) => (x.id < y.id ? 1 : -1)).map((e) => e.id);
    expect((await chargerDernieresEntrees()).map((e) => e.id)).toEqual(attendu);
  });
});
