// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  CLE_FILE,
  ajouterALaFile,
  ecrireFile,
  lireFile,
  retirerDeLaFile,
  superposerFile,
  type MutationEnAttente,
} from './fileAttente';

const T = 'membres_troupe_danse';
const maj = (op: string, id: string, nom: string, table = T): MutationEnAttente => ({
  op_uuid: op,
  type: 'upsert',
  table,
  record: { id, nom },
  cree_le: '2026-01-01T00:00:00.000Z',
});
const sup = (op: string, id: string): MutationEnAttente => ({ op_uuid: op, type: 'delete', table: T, id, cree_le: '2026-01-01T00:00:00.000Z' });

beforeEach(() => localStorage.clear());

describe('the offline queue', () => {
  it('appends new entries and replaces one with the same operation id at the end', () => {
    let file = ajouterALaFile([], maj('o1', 'a', 'A'));
    file = ajouterALaFile(file, maj('o2', 'b', 'B'));
    file = ajouterALaFile(file, maj('o1', 'a', 'A bis'));
    expect(file.map((m) => m.op_uuid)).toEqual(['o2', 'o1']);
    expect(file[1]).toMatchObject({ record: { nom: 'A bis' } });
  });

  it('drops the operations of one record, upserts and deletes alike', () => {
    const file = [maj('o1', 'a', 'A'), sup('o2', 'a'), maj('o3', 'b', 'B'), maj('o4', 'a', 'A', 'autre_table')];
    expect(retirerDeLaFile(file, T, 'a').map((m) => m.op_uuid)).toEqual(['o3', 'o4']);
  });

  it('survives in local storage; unreadable values give the empty list, bad entries are skipped', () => {
    ecrireFile([maj('o1', 'a', 'A'), sup('o2', 'b')]);
    expect(lireFile().map((m) => m.op_uuid)).toEqual(['o1', 'o2']);
    localStorage.setItem(CLE_FILE, '{pas du json');
    expect(lireFile()).toEqual([]);
    localStorage.setItem(CLE_FILE, '{"op_uuid":"o1"}');
    expect(lireFile()).toEqual([]);
    localStorage.setItem(CLE_FILE, JSON.stringify([{ op_uuid: 'x', type: 'upsert', table: T, cree_le: '' }, sup('o2', 'b')]));
    expect(lireFile().map((m) => m.op_uuid)).toEqual(['o2']);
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
