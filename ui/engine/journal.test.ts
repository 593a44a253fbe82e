import { viderBase } from '../test-setup';
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { db } from './db';
import {
  GENESE,
  PAGE_VERIFICATION,
  ajouterEntreeJournal,
  comparerOrdreChaine,
  horodatageSuivant,
  sha256Hex,
  texteHache,
  verifierJournal,
  type EntreeJournal,
} from './journal';

const sha256Node = (texte: string) => createHash('sha256').update(texte, 'utf8').digest('hex');

/** Entries in chain order, straight from the table. */
const entreesStockees = () => db.journal.orderBy('horodatage').toArray();

/** Appends `n` entries one second apart, starting at a fixed instant. */
async function remplir(n: number): Promise<EntreeJournal[]> {
  vi.useFakeTimers({ toFake: ['Date'] });
  const depart = Date.UTC(2026, 11, 1, 8, 0, 0, 0);
  for (let i = 0; i < n; i++) {
    vi.setSystemTime(depart + i * 1000);
    await ajouterEntreeJournal('chef', 'CREATION', `membres_troupe_danse:id-${i}`, `version=${i + 1}`);
  }
  vi.useRealTimers();
  return entreesStockees();
}

beforeEach(viderBase);
afterEach(() => vi.useRealTimers());

describe('sha256Hex', () => {
  it.each([
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
  ])('hashes %j to the standard digest', (texte, attendu) => {
    expect(sha256Hex(texte)).toBe(attendu);
  });

  it.each(['Troupe Folklorique Mâ-Ngoma · Pointe-Noire', 'Chœur & Défraiements — été', '🥁 tam-tam'])(
    'hashes %j as its UTF-8 bytes',
    (texte) => {
      expect(sha256Hex(texte)).toBe(sha256Node(texte));
      expect(sha256Hex(texte)).not.toBe(createHash('sha256').update(texte, 'latin1').digest('hex'));
    },
  );
});

describe('ajouterEntreeJournal', () => {
  it('chains the first entry to the genesis value and hashes the joined text', async () => {
    const entree = await ajouterEntreeJournal('chef', 'INITIALISATION', 'appareil_maitre', 'Troupe Mâ-Ngoma');
    expect(GENESE).toBe('0'.repeat(64));
    expect(entree.hash_precedent).toBe(GENESE);
    expect(entree.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(entree.horodatage).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    const joint = `${'0'.repeat(64)}|${entree.horodatage}|chef|INITIALISATION|appareil_maitre|Troupe Mâ-Ngoma`;
    expect(entree.hash_courant).toBe(sha256Node(joint));
    expect(texteHache(entree)).toBe(joint);
    expect(await db.journal.toArray()).toEqual([entree]);
  });

  it('chains every entry to the one before', async () => {
    const entrees = await remplir(5);
    for (let i = 1; i < entrees.length; i++) {
      expect(entrees[i].hash_precedent).toBe(entrees[i - 1].hash_courant);
      expect(entrees[i].hash_courant).toBe(sha256Node(texteHache(entrees[i])));
    }
  });

  it('gives rapid appends strictly increasing timestamps', async () => {
    for (let i = 0; i < 40; i++) await ajouterEntreeJournal('chef', 'CREATION', 'x', String(i));
    const horodatages = (await db.journal.toArray()).map((e) => e.horodatage);
    const parAjout = (await entreesStockees()).map((e) => e.details);
    expect(parAjout).toEqual(Array.from({ length: 40 }, (_, i) => String(i)));
    expect(new Set(horodatages).size).toBe(40);
  });

  it('moves 1 ms past the last entry when the clock stands still or steps back', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.UTC(2026, 11, 1, 23, 18, 48, 415));
    const a = await ajouterEntreeJournal('chef', 'A', 'x', '');
    const b = await ajouterEntreeJournal('chef', 'B', 'x', '');
    vi.setSystemTime(Date.UTC(2026, 11, 1, 23, 0, 0, 0));
    const c = await ajouterEntreeJournal('chef', 'C', 'x', '');
    expect([a.horodatage, b.horodatage, c.horodatage]).toEqual([
      '2026-12-01T23:18:48.415Z',
      '2026-12-01T23:18:48.416Z',
      '2026-12-01T23:18:48.417Z',
    ]);
    expect(await verifierJournal()).toEqual({ intact: true, total: 3 });
  });

  it('never forks when appends are started together', async () => {
    await Promise.all(Array.from({ length: 20 }, (_, i) => ajouterEntreeJournal('chef', 'CREATION', 'x', String(i))));
    const entrees = await entreesStockees();
    expect(new Set(entrees.map((e) => e.hash_precedent)).size).toBe(20);
    expect(await verifierJournal()).toEqual({ intact: true, total: 20 });
  });

  it('chains after the highest id when the last timestamps are equal', async () => {
    const h = '2026-12-01T10:00:00.000Z';
    const a = { id: 'aaaa', horodatage: h, utilisateur: 'u', action: 'A', cible: 'c', details: '', hash_precedent: GENESE };
    const entreeA = { ...a, hash_courant: sha256Hex(texteHache(a)) };
    const b = { ...a, id: 'bbbb', action: 'B', hash_precedent: entreeA.hash_courant };
    const entreeB = { ...b, hash_courant: sha256Hex(texteHache(b)) };
    await db.journal.bulkAdd([entreeB, entreeA]);
    expect(await verifierJournal()).toEqual({ intact: true, total: 2 });

    const suivante = await ajouterEntreeJournal('chef', 'C', 'x', '');
    expect(suivante.hash_precedent).toBe(entreeB.hash_courant);
    expect(suivante.horodatage > h).toBe(true);
    expect(await verifierJournal()).toEqual({ intact: true, total: 3 });
  });

  it('hashes accented details as UTF-8', async () => {
    const entree = await ajouterEntreeJournal('chef', 'MAJ_PARAMETRES', 'structure', 'Troupe Folklorique Mâ-Ngoma — Bacongo');
    expect(entree.hash_courant).toBe(sha256Node(`${GENESE}|${entree.horodatage}|chef|MAJ_PARAMETRES|structure|Troupe Folklorique Mâ-Ngoma — Bacongo`));
  });
});

describe('horodatageSuivant', () => {
  const now = Date.UTC(2026, 0, 1, 12, 0, 0, 0);
  it.each([
    ['empty journal', undefined, '2026-01-01T12:00:00.000Z'],
    ['last entry older', '2026-01-01T11:59:59.999Z', '2026-01-01T12:00:00.000Z'],
    ['same millisecond', '2026-01-01T12:00:00.000Z', '2026-01-01T12:00:00.001Z'],
    ['last entry in the future', '2026-01-01T12:00:05.000Z', '2026-01-01T12:00:05.001Z'],
    ['unreadable last timestamp', 'pas une date', '2026-01-01T12:00:00.000Z'],
  ])('%s', (_cas, dernier, attendu) => {
    expect(horodatageSuivant(dernier, now)).toBe(attendu);
  });
});

describe('verifierJournal', () => {
  it('reports an empty journal as intact with a total of 0', async () => {
    const resultat = await verifierJournal();
    expect(resultat).toEqual({ intact: true, total: 0 });
    expect('anomalieIndex' in resultat).toBe(false);
  });

  it('reports an untouched journal as intact', async () => {
    await remplir(6);
    expect(await verifierJournal()).toEqual({ intact: true, total: 6 });
  });

  // A changed timestamp stays between its neighbours (entries are 1 s apart), so the entry keeps its place.
  const alterations: [keyof EntreeJournal, (e: EntreeJournal) => string][] = [
    ['hash_precedent', (e) => e.hash_precedent.replace(/^./, (c) => (c === 'f' ? 'e' : 'f'))],
    ['horodatage', (e) => new Date(Date.parse(e.horodatage) + 1).toISOString()],
    ['utilisateur', () => 'intrus'],
    ['action', () => 'SUPPRESSION_GROUPEE'],
    ['cible', (e) => `${e.cible}x`],
    ['details', () => 'version=99'],
    ['hash_courant', (e) => sha256Hex(e.hash_courant)],
  ];
  describe.each(alterations)('a changed %s', (champ, changer) => {
    it.each([0, 3, 5])('at index %i is found at that index', async (i) => {
      const entrees = await remplir(6);
      await db.journal.update(entrees[i].id, { [champ]: changer(entrees[i]) });
      expect(await verifierJournal()).toEqual({ intact: false, total: 6, anomalieIndex: i });
    });
  });

  it('finds a removed middle entry at the position of the entry that followed it', async () => {
    const entrees = await remplir(6);
    await db.journal.delete(entrees[2].id);
    expect(await verifierJournal()).toEqual({ intact: false, total: 5, anomalieIndex: 2 });
  });

  it('finds a removed first entry at index 0', async () => {
    const entrees = await remplir(4);
    await db.journal.delete(entrees[0].id);
    expect(await verifierJournal()).toEqual({ intact: false, total: 3, anomalieIndex: 0 });
  });

  it('reports a chain without its newest entries as intact', async () => {
    const entrees = await remplir(6);
    await db.journal.bulkDelete([entrees[4].id, entrees[5].id]);
    expect(await verifierJournal()).toEqual({ intact: true, total: 4 });
  });

  it('finds an inserted entry at its position', async () => {
    const entrees = await remplir(4);
    const faux = {
      id: 'fausse-entree',
      horodatage: new Date(Date.parse(entrees[1].horodatage) + 500).toISOString(),
      utilisateur: 'intrus',
      action: 'CREATION',
      cible: 'x',
      details: '',
      hash_precedent: entrees[1].hash_courant,
    };
    await db.journal.add({ ...faux, hash_courant: sha256Hex(texteHache(faux)) });
    expect(await verifierJournal()).toEqual({ intact: false, total: 5, anomalieIndex: 3 });
  });
});

describe('verifierJournal over many pages', () => {
  /** Entries chained in the given order, with ids that sort in that order too. */
  function chaine(horodatages: readonly unknown[]): EntreeJournal[] {
    let precedent = GENESE;
    return horodatages.map((horodatage, i) => {
      const sansHash = {
        id: `e-${String(i).padStart(6, '0')}`,
        horodatage: horodatage as string,
        utilisateur: 'chef',
        action: 'CREATION',
        cible: `x:${i}`,
        details: 'version=1',
        hash_precedent: precedent,
      };
      precedent = sha256Hex(texteHache(sansHash));
      return { ...sansHash, hash_courant: precedent };
    });
  }

  /** The walk over the whole journal loaded and sorted in memory: what the paged walk must match. */
  async function verifierEnMemoire() {
    const entrees = (await db.journal.toArray()).sort(comparerOrdreChaine);
    let attendu = GENESE;
    for (let i = 0; i < entrees.length; i++) {
      const e = entrees[i];
      if (e.hash_precedent !== attendu || sha256Hex(texteHache(e)) !== e.hash_courant) {
        return { intact: false, total: entrees.length, anomalieIndex: i };
      }
      attendu = e.hash_courant;
    }
    return { intact: true, total: entrees.length };
  }

  // Seven entries share each timestamp, so equal timestamps straddle every page boundary.
  const N = 2 * PAGE_VERIFICATION + 500;
  const instant = (i: number) => new Date(Date.UTC(2026, 11, 1) + Math.floor(i / 7) * 1000).toISOString();
  const horodatages = Array.from({ length: N }, (_, i) => instant(i));

  it('walks equal timestamps across page boundaries in chain order', async () => {
    await db.journal.bulkAdd(chaine(horodatages));
    expect(await verifierJournal()).toEqual({ intact: true, total: N });
  });

  it.each([0, PAGE_VERIFICATION - 1, PAGE_VERIFICATION, PAGE_VERIFICATION + 1, 2 * PAGE_VERIFICATION + 3, N - 1])(
    'finds a changed entry at index %i',
    async (i) => {
      const entrees = chaine(horodatages);
      entrees[i] = { ...entrees[i], details: 'version=99' };
      await db.journal.bulkAdd(entrees);
      expect(await verifierJournal()).toEqual({ intact: false, total: N, anomalieIndex: i });
    },
  );

  it('finds a removed entry at a page boundary', async () => {
    const entrees = chaine(horodatages);
    await db.journal.bulkAdd(entrees.filter((_, i) => i !== PAGE_VERIFICATION));
    expect(await verifierJournal()).toEqual({ intact: false, total: N - 1, anomalieIndex: PAGE_VERIFICATION });
  });

  // Timestamps that are not texts: out of the index (null, an object, missing) or in it but
  // outside the texts' range (a number, an array). Each keeps the place its text gives it.
  const milieu = [instant(1200), '']; // an array whose text falls between two entries
  const apresMilieu = horodatages.findIndex((h) => h > instant(1200));
  const cas: [string, unknown[]][] = [
    ['null at the end of the chain', [...horodatages.slice(0, 1500), null]],
    ['a number before every text', [1764547200000, ...horodatages.slice(0, 1500)]],
    ['an array in the middle', [...horodatages.slice(0, apresMilieu), milieu, ...horodatages.slice(apresMilieu, 1500)]],
    ['an object and a missing timestamp at the end', [...horodatages.slice(0, 1100), { a: 1 }, undefined]],
  ];
  it.each(cas)('counts and chains %s as before', async (_cas, liste) => {
    await db.journal.bulkAdd(chaine(liste));
    const attendu = await verifierEnMemoire();
    expect(attendu).toEqual({ intact: true, total: liste.length });
    expect(await verifierJournal()).toEqual(attendu);
  });

  it.each(cas)('finds damage around %s where the in-memory walk does', async (_cas, liste) => {
    const entrees = chaine(liste);
    for (const i of [3, liste.length - 1]) entrees[i] = { ...entrees[i], utilisateur: 'intrus' };
    await db.journal.bulkAdd(entrees.slice(0, -2).concat(entrees.slice(-1)));
    const attendu = await verifierEnMemoire();
    expect(attendu.intact).toBe(false);
    expect(await verifierJournal()).toEqual(attendu);
  });
});
