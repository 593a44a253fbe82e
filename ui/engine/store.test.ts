import { viderBase } from '../test-setup';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CATALOGUE, type EnregistrementModule } from './catalogue';
import { db } from './db';
import { verifierJournal } from './journal';
import {
  CLE_TOMBSTONES,
  MAX_TOMBSTONES,
  appliquerTombstones,
  effacerExemples,
  enregistrer,
  enregistrerLot,
  fusionnerTombstones,
  genererExemples,
  lireTombstones,
  supprimer,
  type Tombstone,
} from './store';

const ARTISTES = 'membres_troupe_danse';
const CAISSE = 'caisse_defraiements_troupe_danse';
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const artiste = { matricule_membre: 'ART-01', nom_artiste: 'Mlle Flore Mabiala', defraiement_sortie: 15000 };

const journal = async () =>
  (await db.journal.orderBy('horodatage').toArray()).map((e) => [e.utilisateur, e.action, e.cible, e.details]);
const lire = (table: string, id: string) => db.table<EnregistrementModule, string>(table).get(id);
const tombstone = (table: string, id: string, deleted_at = '2026-01-01T00:00:00.000Z'): Tombstone => ({
  table,
  id,
  deleted_at,
  deleted_by: 'chef',
});
const stockerTombstones = (valeur: unknown) => db.meta.put({ cle: CLE_TOMBSTONES, valeur });

/** Freezes the clock at the given instant (other timers stay real for IndexedDB). */
function horloge(iso: string) {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(iso));
}

beforeEach(viderBase);
afterEach(() => vi.useRealTimers());

describe('enregistrer', () => {
  it('creates a record with its bookkeeping fields and a CREATION entry', async () => {
    horloge('2026-12-01T10:00:00.000Z');
    const stocke = await enregistrer(ARTISTES, artiste, 'chef');
    expect(stocke).toEqual({
      ...artiste,
      id: expect.stringMatching(UUID_V4),
      op_uuid: expect.stringMatching(UUID_V4),
      version_enregistrement: 1,
      cree_le: '2026-12-01T10:00:00.000Z',
      modifie_le: '2026-12-01T10:00:00.000Z',
      est_exemple: false,
      est_formation: false,
    });
    expect(stocke.op_uuid).not.toBe(stocke.id);
    expect(await lire(ARTISTES, stocke.id)).toEqual(stocke);
    expect(await journal()).toEqual([['chef', 'CREATION', `${ARTISTES}:${stocke.id}`, 'version=1']]);
  });

  it('keeps the given id and op_uuid, and treats an empty id as absent', async () => {
    const donne = await enregistrer(ARTISTES, { ...artiste, id: 'id-1', op_uuid: 'op-1' }, 'chef');
    expect([donne.id, donne.op_uuid]).toEqual(['id-1', 'op-1']);
    const vide = await enregistrer(ARTISTES, { ...artiste, id: '', op_uuid: '' }, 'chef');
    expect(vide.id).toMatch(UUID_V4);
    expect(vide.op_uuid).toMatch(UUID_V4);
  });

  it('stores a repeated operation once and returns the first result', async () => {
    const record = { ...artiste, id: 'id-1', op_uuid: 'op-rejoue' };
    const premier = await enregistrer(ARTISTES, record, 'chef');
    const second = await enregistrer(ARTISTES, { ...record, nom_artiste: 'Autre nom' }, 'collab_wifi');
    expect(second).toEqual(premier);
    expect((await lire(ARTISTES, 'id-1'))?.version_enregistrement).toBe(1);
    expect(await journal()).toEqual([['chef', 'CREATION', `${ARTISTES}:id-1`, 'version=1']]);
  });

  it('saves an edit of version 3 without op_uuid as version 4 with a fresh op_uuid', async () => {
    horloge('2026-11-01T08:00:00.000Z');
    let courant = await enregistrer(ARTISTES, { ...artiste, id: 'id-1' }, 'chef');
    for (const nom of ['B', 'C']) {
      courant = await enregistrer(ARTISTES, { ...courant, op_uuid: undefined, nom_artiste: nom }, 'chef');
    }
    expect(courant.version_enregistrement).toBe(3);

    horloge('2026-12-24T18:30:00.250Z');
    const { op_uuid: ancienOp, ...sansOp } = courant;
    const edite = await enregistrer(ARTISTES, { ...sansOp, nom_artiste: 'D' }, 'gestion');
    expect(edite.version_enregistrement).toBe(4);
    expect(edite.op_uuid).toMatch(UUID_V4);
    expect(edite.op_uuid).not.toBe(ancienOp);
    expect(edite.cree_le).toBe('2026-11-01T08:00:00.000Z');
    expect(edite.modifie_le).toBe('2026-12-24T18:30:00.250Z');
    expect((await journal()).at(-1)).toEqual(['gestion', 'MODIFICATION', `${ARTISTES}:id-1`, 'version=4']);
  });

  it('lays the given fields over the stored ones and keeps unknown keys', async () => {
    await db.table(ARTISTES).put({
      ...artiste,
      id: 'id-1',
      op_uuid: 'op-ancien',
      version_enregistrement: 2,
      cree_le: '2026-01-01T00:00:00.000Z',
      champ_autre_appareil: 'gardé',
      statut: 'Bénévole actif',
    });
    const stocke = await enregistrer(ARTISTES, { id: 'id-1', statut: 'En congé', cle_nouvelle: 7 }, 'chef');
    expect(stocke).toMatchObject({
      ...artiste,
      champ_autre_appareil: 'gardé',
      statut: 'En congé',
      cle_nouvelle: 7,
      version_enregistrement: 3,
      cree_le: '2026-01-01T00:00:00.000Z',
    });
  });

  it('stamps the bookkeeping fields itself, whatever the given record says', async () => {
    horloge('2026-12-01T10:00:00.000Z');
    const stocke = await enregistrer(
      ARTISTES,
      { ...artiste, version_enregistrement: 41, cree_le: '2000-01-01T00:00:00.000Z', modifie_le: 'x', est_formation: true },
      'chef',
    );
    expect(stocke).toMatchObject({
      version_enregistrement: 1,
      cree_le: '2026-12-01T10:00:00.000Z',
      modifie_le: '2026-12-01T10:00:00.000Z',
      est_formation: false,
    });
  });

  it.each([
    ['given true', true, undefined, true],
    ['given false over a stored example', false, true, false],
    ['absent, stored example', undefined, true, true],
    ['absent, stored ordinary record', undefined, false, false],
    ['absent, no stored record', undefined, undefined, false],
  ])('est_exemple %s', async (_cas, donne, stocke, attendu) => {
    if (stocke !== undefined) {
      await db.table(ARTISTES).put({ ...artiste, id: 'id-1', op_uuid: 'op-0', version_enregistrement: 1, est_exemple: stocke });
    }
    const record = donne === undefined ? { ...artiste, id: 'id-1' } : { ...artiste, id: 'id-1', est_exemple: donne };
    expect((await enregistrer(ARTISTES, record, 'chef')).est_exemple).toBe(attendu);
  });

  it('removes the tombstone of a record saved again, keeping the others', async () => {
    await stockerTombstones([tombstone(ARTISTES, 'a'), tombstone(ARTISTES, 'id-1'), tombstone(CAISSE, 'id-1')]);
    await enregistrer(ARTISTES, { ...artiste, id: 'id-1' }, 'chef');
    expect(await lireTombstones()).toEqual([tombstone(ARTISTES, 'a'), tombstone(CAISSE, 'id-1')]);
  });

  it('rewrites the tombstone list only when it removed an entry', async () => {
    await stockerTombstones([tombstone(ARTISTES, 'a')]);
    const ecritures = vi.fn();
    db.meta.hook('updating', ecritures);
    db.meta.hook('creating', ecritures);
    try {
      await enregistrer(ARTISTES, { ...artiste, id: 'id-1' }, 'chef');
    } finally {
      db.meta.hook('updating').unsubscribe(ecritures);
      db.meta.hook('creating').unsubscribe(ecritures);
    }
    expect(ecritures).not.toHaveBeenCalled();
  });

  it('in training mode marks the record and writes no journal entry and no tombstone change', async () => {
    await stockerTombstones([tombstone(ARTISTES, 'id-1')]);
    const stocke = await enregistrer(ARTISTES, { ...artiste, id: 'id-1' }, 'chef', true);
    expect(stocke.est_formation).toBe(true);
    expect(await journal()).toEqual([]);
    expect(await lireTombstones()).toEqual([tombstone(ARTISTES, 'id-1')]);

    const ordinaire = await enregistrer(ARTISTES, { ...stocke, op_uuid: undefined }, 'chef');
    expect(ordinaire.est_formation).toBe(false);
    expect(await journal()).toEqual([['chef', 'MODIFICATION', `${ARTISTES}:id-1`, 'version=2']]);
  });

  it.each(['comptes', 'journal', 'meta', 'table_inconnue'])('refuses the non-module table %s', async (table) => {
    await expect(enregistrer(table, { id: 'x' }, 'chef')).rejects.toThrow(`Table de module inconnue : ${table}`);
    expect(await db.table(table === 'table_inconnue' ? 'comptes' : table).count()).toBe(0);
  });
});

describe('enregistrerLot', () => {
  /** Stored state with the random parts set aside: journal entry ids, and op_uuids the store made up. */
  async function etatComparable(opsDonnees: ReadonlySet<string>) {
    const enregistrements = (await db.table<EnregistrementModule, string>(ARTISTES).toArray()).map((e) => ({
      ...e,
      op_uuid: opsDonnees.has(e.op_uuid) ? e.op_uuid : expect.stringMatching(UUID_V4),
    }));
    const entrees = (await db.journal.orderBy('horodatage').toArray()).map(({ id: _id, ...reste }) => reste);
    return { enregistrements, entrees, tombstones: await lireTombstones() };
  }

  /** "a" stored at version 1 with a tombstone, "b" stored with op "op-b", a stale tombstone elsewhere. */
  async function preparer() {
    horloge('2026-12-01T10:00:00.000Z');
    await enregistrer(ARTISTES, { ...artiste, id: 'a' }, 'chef');
    await enregistrer(ARTISTES, { ...artiste, id: 'b', op_uuid: 'op-b' }, 'chef');
    await stockerTombstones([tombstone(ARTISTES, 'a'), tombstone(ARTISTES, 'n1'), tombstone(CAISSE, 'a')]);
    horloge('2026-12-01T11:00:00.000Z');
  }

  // New records, an edit, a replayed operation, an id given twice, a tombstoned id.
  const lot = [
    { ...artiste, id: 'n1', nom_artiste: 'Nouvelle 1' },
    { ...artiste, id: 'a', nom_artiste: 'Modifiée' },
    { ...artiste, id: 'b', op_uuid: 'op-b', nom_artiste: 'Rejouée' },
    { ...artiste, id: 'n2', op_uuid: 'op-n2' },
    { ...artiste, id: 'n2', nom_artiste: 'Deuxième écriture' },
    { ...artiste, id: 'n3', est_exemple: true },
    { ...artiste, id: 'n4' },
  ];
  const opsDonnees = new Set(['op-b', 'op-n2']);

  it.each([1, 2, 3, 500])('in batches of %i writes what one save after another writes', async (taille) => {
    await preparer();
    for (const record of lot) await enregistrer(ARTISTES, record, 'chef');
    const unParUn = await etatComparable(opsDonnees);
    expect(unParUn.entrees.map((e) => [e.action, e.cible, e.details]).slice(2)).toEqual([
      ['CREATION', `${ARTISTES}:n1`, 'version=1'],
      ['MODIFICATION', `${ARTISTES}:a`, 'version=2'],
      ['CREATION', `${ARTISTES}:n2`, 'version=1'],
      ['MODIFICATION', `${ARTISTES}:n2`, 'version=2'],
      ['CREATION', `${ARTISTES}:n3`, 'version=1'],
      ['CREATION', `${ARTISTES}:n4`, 'version=1'],
    ]);

    await viderBase();
    await preparer();
    const progression = vi.fn();
    const stockes = await enregistrerLot(ARTISTES, lot, 'chef', false, { taille, apresLot: progression });
    expect(await etatComparable(opsDonnees)).toEqual(unParUn);
    expect(stockes.map((e) => [e.id, e.version_enregistrement])).toEqual([
      ['n1', 1], ['a', 2], ['b', 1], ['n2', 1], ['n2', 2], ['n3', 1], ['n4', 1],
    ]);
    const bornes = Array.from({ length: Math.ceil(lot.length / taille) }, (_, i) => Math.min(lot.length, (i + 1) * taille));
    expect(progression.mock.calls).toEqual(bornes.map((faits) => [faits, lot.length]));
    expect(await verifierJournal()).toEqual({ intact: true, total: 8 });
  });

  it('chains after the last entry with strictly increasing timestamps even when the clock stands still', async () => {
    horloge('2026-12-01T10:00:00.000Z');
    await enregistrer(ARTISTES, artiste, 'chef');
    await enregistrerLot(ARTISTES, Array.from({ length: 30 }, () => artiste), 'chef', false, { taille: 7 });
    const horodatages = (await db.journal.orderBy('horodatage').toArray()).map((e) => e.horodatage);
    expect(new Set(horodatages).size).toBe(31);
    expect(horodatages.at(-1)).toBe('2026-12-01T10:00:00.030Z');
    expect(await verifierJournal()).toEqual({ intact: true, total: 31 });
  });

  describe('a failure in the third batch', () => {
    const records: Record<string, unknown>[] = Array.from({ length: 12 }, (_, i) => ({ ...artiste, id: `r-${i}` }));
    /** Makes writes of `table` that match `quand` throw; returns the undoing. */
    function panneSur(table: 'journal' | 'meta', quand: (objet: Record<string, unknown>) => boolean) {
      const creation = (_cle: unknown, objet: Record<string, unknown>) => {
        if (quand(objet)) throw new Error('Écriture impossible');
      };
      const modification = (_changes: unknown, _cle: unknown, objet: Record<string, unknown>) => creation(_cle, objet);
      db.table(table).hook('creating', creation);
      db.table(table).hook('updating', modification);
      return () => {
        db.table(table).hook('creating').unsubscribe(creation);
        db.table(table).hook('updating').unsubscribe(modification);
      };
    }

    const pannes: [string, () => Promise<() => void>][] = [
      ['the journal insert of one of its records fails', async () => panneSur('journal', (e) => e.cible === `${ARTISTES}:r-7`)],
      [
        'one of its records cannot be stored',
        async () => {
          const avant = records[7];
          records[7] = { ...avant, observations: () => 'x' };
          return () => {
            records[7] = avant;
          };
        },
      ],
      [
        'its tombstone write fails',
        async () => {
          // Only the third batch holds a tombstoned id, so only it rewrites the list.
          await stockerTombstones([tombstone(ARTISTES, 'r-7')]);
          return panneSur('meta', () => true);
        },
      ],
    ];

    it.each(pannes)('%s: batches before it stay written, nothing of it is, the error reaches the caller', async (_cas, installer) => {
      const retirer = await installer();
      const progression = vi.fn();
      try {
        await expect(enregistrerLot(ARTISTES, records, 'chef', false, { taille: 3, apresLot: progression })).rejects.toThrow();
      } finally {
        retirer();
      }
      expect(progression.mock.calls).toEqual([[3, 12], [6, 12]]);
      const ids = (await db.table(ARTISTES).toCollection().primaryKeys()).sort();
      expect(ids).toEqual(['r-0', 'r-1', 'r-2', 'r-3', 'r-4', 'r-5']);
      expect((await journal()).map((e) => e[2])).toEqual(ids.map((id) => `${ARTISTES}:${id}`));
      expect(await verifierJournal()).toEqual({ intact: true, total: 6 });
    });
  });

  it('in training mode marks the records and writes no journal entry and no tombstone change', async () => {
    await stockerTombstones([tombstone(ARTISTES, 'f1')]);
    const stockes = await enregistrerLot(ARTISTES, [{ ...artiste, id: 'f1' }, { ...artiste, id: 'f2' }], 'chef', true, { taille: 1 });
    expect(stockes.map((e) => [e.id, e.est_formation, e.version_enregistrement])).toEqual([['f1', true, 1], ['f2', true, 1]]);
    expect(await db.table(ARTISTES).count()).toBe(2);
    expect(await journal()).toEqual([]);
    expect(await lireTombstones()).toEqual([tombstone(ARTISTES, 'f1')]);
  });

  it('writes nothing for an empty list and refuses a non-module table', async () => {
    const progression = vi.fn();
    expect(await enregistrerLot(ARTISTES, [], 'chef', false, { apresLot: progression })).toEqual([]);
    expect(progression).not.toHaveBeenCalled();
    expect(await db.journal.count()).toBe(0);
    await expect(enregistrerLot('journal', [{ id: 'x' }], 'chef')).rejects.toThrow('Table de module inconnue : journal');
    expect(await db.journal.count()).toBe(0);
  });
});

describe('supprimer', () => {
  it('returns 0 for an empty list and writes nothing', async () => {
    expect(await supprimer(ARTISTES, [], 'chef')).toBe(0);
    expect(await db.meta.count()).toBe(0);
    expect(await journal()).toEqual([]);
  });

  it('deletes the ids, writes a tombstone for every id given and one journal entry', async () => {
    await enregistrer(ARTISTES, { ...artiste, id: 'a' }, 'chef');
    await enregistrer(ARTISTES, { ...artiste, id: 'garde' }, 'chef');
    horloge('2026-12-02T09:15:00.000Z');
    expect(await supprimer(ARTISTES, ['a', 'absent'], 'gestion')).toBe(2);
    expect(await lire(ARTISTES, 'a')).toBeUndefined();
    expect(await lire(ARTISTES, 'garde')).toBeDefined();
    expect(await lireTombstones()).toEqual([
      { table: ARTISTES, id: 'a', deleted_at: '2026-12-02T09:15:00.000Z', deleted_by: 'gestion' },
      { table: ARTISTES, id: 'absent', deleted_at: '2026-12-02T09:15:00.000Z', deleted_by: 'gestion' },
    ]);
    expect((await journal()).slice(2)).toEqual([['gestion', 'SUPPRESSION_GROUPEE', ARTISTES, 'nb=2']]);
  });

  it('journals a single deletion with the count 1', async () => {
    await enregistrer(ARTISTES, { ...artiste, id: 'a' }, 'chef');
    expect(await supprimer(ARTISTES, ['a'], 'chef')).toBe(1);
    expect((await journal()).at(-1)).toEqual(['chef', 'SUPPRESSION_GROUPEE', ARTISTES, 'nb=1']);
  });

  it('deletes a training record like any other, with tombstone and journal entry', async () => {
    await enregistrer(ARTISTES, { ...artiste, id: 'f' }, 'chef', true);
    await supprimer(ARTISTES, ['f'], 'chef');
    expect(await lire(ARTISTES, 'f')).toBeUndefined();
    expect((await lireTombstones()).map((t) => t.id)).toEqual(['f']);
    expect(await journal()).toEqual([['chef', 'SUPPRESSION_GROUPEE', ARTISTES, 'nb=1']]);
  });

  it('with 2000 tombstones stored drops the oldest for a new id, keeps length and place for a known id', async () => {
    const pleine = Array.from({ length: MAX_TOMBSTONES }, (_, i) => tombstone(CAISSE, `t${i}`));
    await stockerTombstones(pleine);

    horloge('2026-12-03T00:00:00.000Z');
    await supprimer(ARTISTES, ['nouveau'], 'chef');
    let liste = await lireTombstones();
    expect(liste).toHaveLength(MAX_TOMBSTONES);
    expect(liste[0].id).toBe('t1');
    expect(liste.at(-1)).toEqual({ table: ARTISTES, id: 'nouveau', deleted_at: '2026-12-03T00:00:00.000Z', deleted_by: 'chef' });

    horloge('2026-12-04T00:00:00.000Z');
    await supprimer(CAISSE, ['t500'], 'gestion');
    liste = await lireTombstones();
    expect(liste).toHaveLength(MAX_TOMBSTONES);
    expect(liste[499]).toEqual({ table: CAISSE, id: 't500', deleted_at: '2026-12-04T00:00:00.000Z', deleted_by: 'gestion' });
    expect(liste[0].id).toBe('t1');
  });

  it('lets a deleted record come back, clearing its tombstone', async () => {
    await enregistrer(ARTISTES, { ...artiste, id: 'a' }, 'chef');
    await supprimer(ARTISTES, ['a'], 'chef');
    const revenu = await enregistrer(ARTISTES, { ...artiste, id: 'a' }, 'chef');
    expect(revenu.version_enregistrement).toBe(1);
    expect(await lireTombstones()).toEqual([]);
    expect((await journal()).map((e) => e[1])).toEqual(['CREATION', 'SUPPRESSION_GROUPEE', 'CREATION']);
  });
});

describe('atomicity of enregistrer and supprimer', () => {
  type Panne = 'journal' | 'meta';
  /** Makes every insert or update of the given table throw, as a full disk would. */
  async function avecPanne(table: Panne, action: () => Promise<unknown>) {
    const panne = () => {
      throw new Error('Écriture impossible');
    };
    db.table(table).hook('creating', panne);
    db.table(table).hook('updating', panne);
    try {
      await expect(action()).rejects.toThrow('Écriture impossible');
    } finally {
      db.table(table).hook('creating').unsubscribe(panne);
      db.table(table).hook('updating').unsubscribe(panne);
    }
  }

  const etat = async () => ({
    enregistrements: await db.table(ARTISTES).toArray(),
    tombstones: await lireTombstones(),
    journal: await db.journal.toArray(),
  });

  /** A stored record "a" at version 1 with a stale tombstone, and "b" to delete. */
  async function preparer() {
    await enregistrer(ARTISTES, { ...artiste, id: 'a' }, 'chef');
    await enregistrer(ARTISTES, { ...artiste, id: 'b' }, 'chef');
    await stockerTombstones([tombstone(ARTISTES, 'a'), tombstone(CAISSE, 'x')]);
  }

  it.each<[string, Panne, () => Promise<unknown>]>([
    ['a new record, journal insert fails', 'journal', () => enregistrer(ARTISTES, { ...artiste, id: 'nouveau' }, 'chef')],
    ['an edit with a tombstone, journal insert fails', 'journal', () => enregistrer(ARTISTES, { ...artiste, id: 'a', nom_artiste: 'X' }, 'chef')],
    ['an edit with a tombstone, tombstone write fails', 'meta', () => enregistrer(ARTISTES, { ...artiste, id: 'a', nom_artiste: 'X' }, 'chef')],
    ['a deletion, journal insert fails', 'journal', () => supprimer(ARTISTES, ['a', 'b'], 'chef')],
    ['a deletion, tombstone write fails', 'meta', () => supprimer(ARTISTES, ['a', 'b'], 'chef')],
  ])('%s: the error reaches the caller and nothing is written', async (_cas, table, action) => {
    await preparer();
    const avant = await etat();
    await avecPanne(table, action);
    expect(await etat()).toEqual(avant);
    expect(await verifierJournal()).toEqual({ intact: true, total: 2 });
  });
});

describe('tombstone list', () => {
  it.each([
    ['missing', undefined],
    ['a text', 'pas une liste'],
    ['an object', { table: ARTISTES, id: 'a' }],
    ['null', null],
  ])('reads %s as an empty list', async (_cas, valeur) => {
    if (valeur !== undefined) await stockerTombstones(valeur);
    expect(await lireTombstones()).toEqual([]);
  });

  it('skips list items that are not objects', async () => {
    await stockerTombstones([null, tombstone(ARTISTES, 'a'), 'x', 3]);
    expect(await lireTombstones()).toEqual([tombstone(ARTISTES, 'a')]);
  });

  it('merges: a known key takes the new content at its place, a new key goes to the end', async () => {
    await stockerTombstones([tombstone(ARTISTES, 'a'), tombstone(ARTISTES, 'b'), tombstone(CAISSE, 'a')]);
    const recue = { ...tombstone(ARTISTES, 'a', '2026-06-01T00:00:00.000Z'), deleted_by: 'telephone' };
    const fusion = await fusionnerTombstones([tombstone(CAISSE, 'c'), recue]);
    const attendu = [recue, tombstone(ARTISTES, 'b'), tombstone(CAISSE, 'a'), tombstone(CAISSE, 'c')];
    expect(fusion).toEqual(attendu);
    expect(await lireTombstones()).toEqual(attendu);
  });

  it('keeps only the newest 2000 places', async () => {
    await stockerTombstones(Array.from({ length: 1990 }, (_, i) => tombstone(CAISSE, `v${i}`)));
    const fusion = await fusionnerTombstones(Array.from({ length: 15 }, (_, i) => tombstone(ARTISTES, `n${i}`)));
    expect(fusion).toHaveLength(MAX_TOMBSTONES);
    expect(fusion[0].id).toBe('v5');
    expect(fusion.at(-1)?.id).toBe('n14');
  });

  it('starts a list when none is stored', async () => {
    expect(await fusionnerTombstones([tombstone(ARTISTES, 'a')])).toEqual([tombstone(ARTISTES, 'a')]);
  });
});

describe('appliquerTombstones', () => {
  it('returns 0 for an empty list and writes nothing', async () => {
    expect(await appliquerTombstones([], 'chef')).toBe(0);
    expect(await db.meta.count()).toBe(0);
    expect(await journal()).toEqual([]);
  });

  it('deletes the named local records whatever their version, and keeps every entry in the list', async () => {
    await enregistrer(ARTISTES, { ...artiste, id: 'a' }, 'chef');
    for (let i = 0; i < 3; i++) await enregistrer(CAISSE, { id: 'c', montant_attendu: i }, 'chef');
    await enregistrer(ARTISTES, { ...artiste, id: 'garde' }, 'chef');
    const recues = [
      tombstone(ARTISTES, 'a'),
      tombstone(CAISSE, 'c'),
      tombstone(ARTISTES, 'absent'),
      tombstone('comptes', 'garde'),
      tombstone(ARTISTES, ''),
    ];
    expect(await appliquerTombstones(recues, 'chef')).toBe(2);
    expect(await lire(ARTISTES, 'a')).toBeUndefined();
    expect(await lire(CAISSE, 'c')).toBeUndefined();
    expect(await lire(ARTISTES, 'garde')).toBeDefined();
    expect(await lireTombstones()).toEqual(recues);
    expect((await journal()).at(-1)).toEqual(['chef', 'SYNC_TOMBSTONES', 'sync_locale', 'nb=2']);
  });

  it('writes no journal entry when nothing was deleted, but still merges', async () => {
    expect(await appliquerTombstones([tombstone(ARTISTES, 'absent')], 'chef')).toBe(0);
    expect(await journal()).toEqual([]);
    expect(await lireTombstones()).toEqual([tombstone(ARTISTES, 'absent')]);
  });
});

describe('examples', () => {
  it('creates the 15 examples once, with fixed ids and computed fields', async () => {
    horloge('2026-12-01T07:00:00.000Z');
    expect(await genererExemples('chef')).toBe(15);
    for (const module of CATALOGUE) {
      const stockes = await db.table<EnregistrementModule, string>(module.table).toArray();
      expect(stockes.map((r) => r.id)).toEqual([1, 2, 3].map((n) => `ex-${module.id}-${n}`));
      stockes.forEach((r, i) => {
        expect(r).toMatchObject({
          ...module.exemples[i],
          op_uuid: `op-ex-${module.id}-${i + 1}`,
          version_enregistrement: 1,
          cree_le: '2026-12-01T07:00:00.000Z',
          modifie_le: '2026-12-01T07:00:00.000Z',
          est_exemple: true,
          est_formation: false,
        });
      });
    }
    const caisse = await db.table<EnregistrementModule, string>(CAISSE).toArray();
    expect(caisse.map((r) => r.reste_a_payer)).toEqual([0, 0, 175000]);
    expect(await journal()).toEqual([['chef', 'GENERATION_EXEMPLES', 'tous_modules', 'nb=15']]);
    expect(await lireTombstones()).toEqual([]);

    expect(await genererExemples('chef')).toBe(0);
    expect((await journal()).at(-1)).toEqual(['chef', 'GENERATION_EXEMPLES', 'tous_modules', 'nb=0']);
  });

  it('leaves an edited example as it is and recreates only the missing ones', async () => {
    await genererExemples('chef');
    const edite = await enregistrer(ARTISTES, { ...(await lire(ARTISTES, 'ex-module1-2')), op_uuid: undefined, nom_artiste: 'Modifiée', est_exemple: false }, 'chef');
    await db.table(CAISSE).delete('ex-module5-3');
    expect(await genererExemples('chef')).toBe(1);
    expect(await lire(ARTISTES, 'ex-module1-2')).toEqual(edite);
    expect((await lire(CAISSE, 'ex-module5-3'))?.reste_a_payer).toBe(175000);
  });

  it('erases only the records still marked as examples, without tombstones', async () => {
    await genererExemples('chef');
    await enregistrer(ARTISTES, { ...(await lire(ARTISTES, 'ex-module1-1')), op_uuid: undefined, est_exemple: false }, 'chef');
    await enregistrer(ARTISTES, { ...artiste, id: 'ordinaire' }, 'chef');
    expect(await effacerExemples('gestion')).toBe(14);
    expect((await db.table(ARTISTES).toCollection().primaryKeys()).sort()).toEqual(['ex-module1-1', 'ordinaire']);
    for (const module of CATALOGUE.slice(1)) expect(await db.table(module.table).count()).toBe(0);
    expect(await lireTombstones()).toEqual([]);
    expect((await journal()).at(-1)).toEqual(['gestion', 'EFFACEMENT_EXEMPLES', 'tous_modules', 'nb=14']);
  });

  it('journals an erasure with nothing to erase with the count 0', async () => {
    expect(await effacerExemples('chef')).toBe(0);
    expect(await journal()).toEqual([['chef', 'EFFACEMENT_EXEMPLES', 'tous_modules', 'nb=0']]);
  });
});

describe('journal chain across store operations', () => {
  it('stays intact through every kind of write', async () => {
    await genererExemples('chef');
    const a = await enregistrer(ARTISTES, artiste, 'chef');
    await enregistrer(ARTISTES, { ...a, op_uuid: undefined, statut: 'En congé' }, 'gestion');
    await supprimer(ARTISTES, [a.id], 'gestion');
    await appliquerTombstones([tombstone(CAISSE, 'ex-module5-1')], 'chef');
    await effacerExemples('chef');
    expect(await verifierJournal()).toEqual({ intact: true, total: 6 });
  });
});
