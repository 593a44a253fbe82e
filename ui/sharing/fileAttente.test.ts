// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CLE_FILE,
  ajouterALaFile,
  ecrireFile,
  lireFile,
  marquerConflit,
  prochaineEntree,
  reporterVersion,
  retirerDeLaFile,
  superposerFile,
  versFil,
  type MutationEnAttente,
} from './fileAttente';

const T = 'membres_troupe_danse';
const maj = (op: string, id: string, nom: string, table = T, compte_id = 'c-awa'): MutationEnAttente => ({
  op_uuid: op,
  type: 'upsert',
  table,
  record: { id, nom },
  cree_le: '2026-01-01T00:00:00.000Z',
  compte_id,
});
const sup = (op: string, id: string, compte_id = 'c-awa'): MutationEnAttente => ({
  op_uuid: op,
  type: 'delete',
  table: T,
  id,
  cree_le: '2026-01-01T00:00:00.000Z',
  compte_id,
});
/** An upsert prepared by the form: its record's version is the base + 1 (1 without a base). */
const edition = (op: string, id: string, base?: number, compte_id = 'c-awa'): MutationEnAttente => ({
  op_uuid: op,
  type: 'upsert',
  table: T,
  record: { id, version_enregistrement: (base ?? 0) + 1 },
  ...(base === undefined ? {} : { base_version: base }),
  cree_le: '2026-01-01T00:00:00.000Z',
  compte_id,
});
const ops = (file: readonly MutationEnAttente[]) => file.map((m) => m.op_uuid);

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('the offline queue', () => {
  it('appends new entries and replaces one with the same operation id at the end', () => {
    let file = ajouterALaFile([], maj('o1', 'a', 'A'));
    file = ajouterALaFile(file, maj('o2', 'b', 'B'));
    file = ajouterALaFile(file, maj('o1', 'a', 'A bis'));
    expect(ops(file)).toEqual(['o2', 'o1']);
    expect(file[1]).toMatchObject({ record: { nom: 'A bis' } });
  });

  it("drops one account's operations of one record, upserts and deletes alike", () => {
    const file = [
      maj('o1', 'a', 'A'),
      sup('o2', 'a'),
      maj('o3', 'b', 'B'),
      maj('o4', 'a', 'A', 'autre_table'),
      maj('o5', 'a', 'A', T, 'c-ben'),
      { ...maj('o6', 'a', 'A'), compte_id: undefined },
    ];
    expect(ops(retirerDeLaFile(file, T, 'a', 'c-awa'))).toEqual(['o3', 'o4', 'o5', 'o6']);
  });

  it('survives in local storage with its own members; unreadable values give the empty list, bad entries are skipped', () => {
    const garde = { ...maj('o3', 'c', 'C'), conflit_courant: { id: 'c', nom: 'Maître' } };
    ecrireFile([maj('o1', 'a', 'A'), sup('o2', 'b'), garde]);
    expect(lireFile()).toEqual([maj('o1', 'a', 'A'), sup('o2', 'b'), garde]);
    localStorage.setItem(CLE_FILE, '{pas du json');
    expect(lireFile()).toEqual([]);
    localStorage.setItem(CLE_FILE, '{"op_uuid":"o1"}');
    expect(lireFile()).toEqual([]);
    localStorage.setItem(
      CLE_FILE,
      JSON.stringify([
        { op_uuid: 'x', type: 'upsert', table: T, cree_le: '' },
        { ...maj('y', 'a', 'A'), compte_id: 7 },
        { ...maj('z', 'a', 'A'), conflit_courant: { nom: 'sans id' } },
        sup('o2', 'b'),
      ]),
    );
    expect(ops(lireFile())).toEqual(['o2']);
  });

  it('tells when the storage refuses a write', () => {
    expect(ecrireFile([maj('o1', 'a', 'A')])).toBe(true);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('plein', 'QuotaExceededError');
    });
    expect(ecrireFile([])).toBe(false);
    expect(ops(lireFile())).toEqual(['o1']);
  });

  it('sends only the wire members: not the account, not the kept conflict', () => {
    const garde: MutationEnAttente = { ...edition('o1', 'a', 2), conflit_courant: { id: 'a' } };
    expect(versFil(garde)).toEqual({ op_uuid: 'o1', type: 'upsert', table: T, record: { id: 'a', version_enregistrement: 3 }, base_version: 2, cree_le: garde.cree_le });
    expect(versFil(sup('o2', 'b'))).toEqual({ op_uuid: 'o2', type: 'delete', table: T, id: 'b', cree_le: garde.cree_le });
    expect(versFil(edition('o3', 'n'))).not.toHaveProperty('base_version');
  });
});

describe('what a replay sends next', () => {
  const garde = (m: MutationEnAttente): MutationEnAttente => ({ ...m, conflit_courant: { id: 'x' } });

  it.each([
    ['the oldest entry of the account', [maj('o1', 'a', 'A'), maj('o2', 'b', 'B')], [], 'o1'],
    ["another account's entries and unstamped ones are never picked", [maj('o1', 'a', 'A', T, 'c-ben'), { ...maj('o2', 'b', 'B'), compte_id: undefined }, maj('o3', 'c', 'C')], [], 'o3'],
    ['entries tried by this replay are skipped', [maj('o1', 'a', 'A'), maj('o2', 'b', 'B')], ['o1'], 'o2'],
    ['a kept conflict holds back the later entries of its record, not the others', [garde(maj('o1', 'a', 'A')), sup('o2', 'a'), maj('o3', 'b', 'B')], [], 'o3'],
    ["an earlier entry of the record's own is not held", [maj('o1', 'a', 'A'), garde(maj('o2', 'a', 'A2'))], [], 'o1'],
    ['nothing left', [garde(maj('o1', 'a', 'A')), sup('o2', 'a')], [], undefined],
  ] as const)('%s', (_, file, tentees, attendu) => {
    expect(prochaineEntree(file, 'c-awa', new Set(tentees))?.op_uuid).toBe(attendu);
  });

  it('an account without an id sends nothing', () => {
    expect(prochaineEntree([{ ...maj('o1', 'a', 'A'), compte_id: '' }], '', new Set())).toBeUndefined();
  });
});

describe('a kept conflict', () => {
  it('takes the newest later edit of its record as the local version; the others stay in place', () => {
    const file = [maj('o1', 'a', 'A1'), maj('o2', 'b', 'B'), maj('o3', 'a', 'A2'), sup('o4', 'a'), maj('o5', 'a', 'A3'), maj('o6', 'a', 'Ben', T, 'c-ben')];
    const suite = marquerConflit(file, file[0] as MutationEnAttente & { type: 'upsert' }, { id: 'a', nom: 'Maître' });
    expect(ops(suite)).toEqual(['o1', 'o2', 'o4', 'o6']);
    expect(suite[0]).toMatchObject({ op_uuid: 'o1', record: { nom: 'A3' }, conflit_courant: { nom: 'Maître' } });
  });

  it('an entry gone meanwhile (another tab settled it) changes nothing', () => {
    const file = [maj('o2', 'b', 'B')];
    expect(marquerConflit(file, maj('o1', 'a', 'A') as MutationEnAttente & { type: 'upsert' }, { id: 'a' })).toEqual(file);
  });
});

describe('the version an accepted change really got', () => {
  it.each([
    // the first edit had no base (predicted 1) but the main device already held the record at 2
    ['edits made on top of it take its version', [edition('o2', 'a', 1), edition('o3', 'b', 1)], 3, [3, 1]],
    ['an edit made on another copy keeps its base', [edition('o2', 'a', 2)], 3, [2]],
    ["another account's edit keeps its base", [edition('o2', 'a', 1, 'c-ben')], 3, [1]],
    ['the predicted version came true: nothing moves', [edition('o2', 'a', 1)], 1, [1]],
  ] as const)('%s', (_, suivantes, version, bases) => {
    const file = reporterVersion(suivantes, edition('o1', 'a'), version);
    expect(file.map((m) => (m.type === 'upsert' ? m.base_version : null))).toEqual(bases);
  });
});

describe('the queue laid over the received tables', () => {
  const recues = {
    [T]: [
      { id: 'a', nom: 'Awa' },
      { id: 'b', nom: 'Bakary' },
    ],
  };

  it('replaces by id, puts new records first, removes deleted ones, in queue order', () => {
    const tables = superposerFile(recues, [maj('o1', 'b', 'Bakary 2'), maj('o2', 'n', 'Nouveau'), sup('o3', 'a')]);
    expect(tables[T].map((e) => [e.id, e.nom])).toEqual([
      ['n', 'Nouveau'],
      ['b', 'Bakary 2'],
    ]);
  });

  it('a delete then an upsert of the same id brings the record back', () => {
    expect(superposerFile(recues, [sup('o1', 'a'), maj('o2', 'a', 'Awa 2')])[T].map((e) => e.nom)).toEqual(['Awa 2', 'Bakary']);
  });

  it('gives every module table, empty when it was not received, and leaves what was received untouched', () => {
    const tables = superposerFile(recues, [maj('o1', 'x', 'X', 'caisse_defraiements_troupe_danse')]);
    expect(tables.instruments_tenues_raphia).toEqual([]);
    expect(tables.caisse_defraiements_troupe_danse.map((e) => e.id)).toEqual(['x']);
    expect(Object.keys(tables)).toHaveLength(5);
    superposerFile(recues, [sup('o1', 'a')]);
    expect(recues[T]).toHaveLength(2);
  });
});
