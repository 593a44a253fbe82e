import { describe, expect, it } from 'vitest';
import { CATALOGUE, moduleParId, type DefinitionChamp, type DefinitionModule } from '../catalogue';
import { sujetModule, sujetsModules } from './sujets';

const module5 = moduleParId('module5') as DefinitionModule;

const champ = (libelle: string, obligatoire: boolean): DefinitionChamp => ({
  cle: libelle.toLowerCase(),
  libelle,
  type: 'texte',
  obligatoire,
  court: true,
});

describe('help topics from the catalogue', () => {
  it('module 5 lists exactly its eight required fields, not the computed balance nor the notes', () => {
    expect(sujetModule(module5).champsASaisir).toEqual([
      'N° reçu / bordereau',
      'Date opération',
      'Famille cliente, Institution ou Équipe',
      'Nature financière',
      'Mode de règlement',
      'Montant convenu',
      'Somme encaissée/versée',
      'Statut',
    ]);
  });

  it.each(CATALOGUE.map((m) => [m.id, m] as const))('%s: required fields, document, names', (_id, m) => {
    const sujet = sujetModule(m);
    expect(sujet.champsASaisir).toEqual(m.champs.filter((c) => c.obligatoire).map((c) => c.libelle));
    expect(sujet.champsASaisir).not.toContain(m.champs.find((c) => c.cle === 'observations')?.libelle);
    expect(sujet).toMatchObject({ nom: m.nom, nomCourt: m.nomCourt, icone: m.icone, document: m.documents[0].nom });
  });

  it('falls back to the first four fields and "Document A4" when nothing is declared', () => {
    const libre: DefinitionModule = {
      ...module5,
      champs: ['A', 'B', 'C', 'D', 'E'].map((l) => champ(l, false)),
      documents: [],
    };
    expect(sujetModule(libre)).toMatchObject({ champsASaisir: ['A', 'B', 'C', 'D'], document: 'Document A4' });
  });

  it('keeps catalogue order', () => {
    expect(sujetsModules(CATALOGUE).map((s) => s.id)).toEqual(['module1', 'module2', 'module3', 'module4', 'module5']);
  });
});
