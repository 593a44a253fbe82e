import '../test-setup';
import { describe, expect, it } from 'vitest';
import { CATALOGUE } from './catalogue';
import { NOM_BASE, db, indexModule, schemaBase, tableModule } from './db';

const COMMUNS = ['id', 'cree_le', 'est_exemple', 'est_formation'];

describe('indexModule', () => {
  it.each([
    ['the first four columns follow the bookkeeping fields', ['a', 'b', 'c', 'd', 'e', 'f'], [...COMMUNS, 'a', 'b', 'c', 'd']],
    ['fewer than four columns', ['a', 'b'], [...COMMUNS, 'a', 'b']],
    ['no columns', [], COMMUNS],
    ['empty names are dropped, not replaced by the fifth column', ['a', '', 'c', 'd', 'e'], [...COMMUNS, 'a', 'c', 'd']],
    ['a repeated column is kept at its first place', ['a', 'b', 'a', 'c'], [...COMMUNS, 'a', 'b', 'c']],
    ['a column naming a bookkeeping field', ['cree_le', 'b', 'id', 'c'], [...COMMUNS, 'b', 'c']],
  ])('%s', (_cas, colonnes, attendu) => {
    expect(indexModule({ colonnes })).toEqual(attendu);
  });

  it.each([
    ['membres_troupe_danse', ['matricule_membre', 'nom_artiste', 'role_artistique', 'telephone_membre']],
    ['repetitions_repertoire_danse', ['code_repetition', 'date_repetition', 'danse_travaillee', 'famille_rythmique']],
    ['prestations_ceremonies_danse', ['code_prestation', 'date_sortie', 'client_famille', 'nature_ceremonie']],
    ['instruments_tenues_raphia', ['code_equipement', 'designation_patrimoine', 'famille_materiel', 'quantite_stock']],
    ['caisse_defraiements_troupe_danse', ['code_operation', 'date_reglement', 'tiers_concerne', 'montant_attendu']],
  ])('module table %s', (table, colonnes) => {
    const module = CATALOGUE.find((m) => m.table === table);
    expect(module).toBeDefined();
    expect(indexModule(module!)).toEqual([...COMMUNS, ...colonnes]);
  });
});

describe('database', () => {
  it('is named after the package identifier', () => {
    expect(NOM_BASE).toBe('okapix_com_okapix_folkora');
    expect(db.name).toBe('okapix_com_okapix_folkora');
  });

  it('opens version 1 with the fixed tables, then one table per module in catalogue order', async () => {
    await db.open();
    expect(db.verno).toBe(1);
    const schema = Object.fromEntries(
      db.tables.map((t) => [t.name, [t.schema.primKey.name, ...t.schema.indexes.map((i) => i.name)]]),
    );
    expect(schema).toEqual({
      comptes: ['id', 'identifiant', 'role', 'actif'],
      parametres: ['cle'],
      journal: ['id', 'horodatage', 'action', 'cible'],
      meta: ['cle'],
      formation: ['id', 'apprenant_id', 'module_id', 'etat'],
      ...Object.fromEntries(CATALOGUE.map((m) => [m.table, indexModule(m)])),
    });
    expect(Object.keys(schemaBase())).toEqual([
      'comptes',
      'parametres',
      'journal',
      'meta',
      'formation',
      ...CATALOGUE.map((m) => m.table),
    ]);
  });

  it('gives access to module tables only', () => {
    expect(tableModule('membres_troupe_danse').name).toBe('membres_troupe_danse');
    for (const autre of ['comptes', 'journal', 'meta', 'parametres', 'formation', 'inconnue']) {
      expect(() => tableModule(autre)).toThrow(`Table de module inconnue : ${autre}`);
    }
  });
});
