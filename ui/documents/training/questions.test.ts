import { describe, expect, it } from 'vitest';
import { CATALOGUE, type DefinitionModule } from '../../engine/catalogue';
import { champReference, documentReference, genererQuestionsModule } from './questions';

describe('questions of each module', () => {
  it.each(CATALOGUE.map((m) => [m.id, m] as const))(
    '%s: five questions answerable from the catalogue, exactly one right answer each',
    (_id, module) => {
      const questions = genererQuestionsModule(module);
      expect(questions.map((q) => q.id)).toEqual(['q1', 'q2', 'q3', 'q4', 'q5']);
      for (const q of questions) {
        expect(q.options).toHaveLength(3);
        expect(new Set(q.options).size).toBe(3);
        expect(q.bonneIndex).toBeGreaterThanOrEqual(0);
        expect(q.bonneIndex).toBeLessThan(3);
      }
      const [q1, q2, q3] = questions;
      // The right answers come from the module's own definition.
      expect(q1.options[q1.bonneIndex]).toBe(module.objetCentral);
      const champ = q2.options[q2.bonneIndex];
      expect(module.champs.some((c) => c.libelle === champ && c.obligatoire)).toBe(true);
      expect(module.champs.find((c) => c.obligatoire)?.libelle).toBe(champ);
      expect(q3.options[q3.bonneIndex]).toBe(module.documents[0].nom);
      // The wrong answers of q2 are never one of its fields.
      for (const [i, o] of q2.options.entries()) {
        if (i !== q2.bonneIndex) expect(module.champs.some((c) => c.libelle === o)).toBe(false);
      }
      expect(q1.enonce).toBe(`Quel objet métier principal gère le module « ${module.nom} » ?`);
      expect(q3.explication).toBe(
        `Chaque fiche ou liste permet d'éditer, d'imprimer et d'enregistrer en PDF A4 « ${module.documents[0].nom} ».`,
      );
      expect([questions[3].bonneIndex, questions[4].bonneIndex]).toEqual([0, 1]);
    },
  );

  const base = CATALOGUE[0];
  const champ = (libelle: string, obligatoire: boolean) => ({ ...base.champs[0], libelle, obligatoire });
  it.each<[string, Partial<DefinitionModule>, string, string]>([
    ['a mandatory field after an optional one', { champs: [champ('Surnom', false), champ('Nom', true)] }, 'Nom', base.documents[0].nom],
    ['no mandatory field: the first field', { champs: [champ('Surnom', false), champ('Âge', false)] }, 'Surnom', base.documents[0].nom],
    ['no field and no document', { champs: [], documents: [] }, 'Référence', `Document ${base.nom} A4`],
  ])('fallbacks: %s', (_cas, surcharge, attenduChamp, attenduDocument) => {
    const module = { ...base, ...surcharge } as DefinitionModule;
    expect(champReference(module)).toBe(attenduChamp);
    expect(documentReference(module)).toBe(attenduDocument);
    const [, q2, q3] = genererQuestionsModule(module);
    expect(q2.options[1]).toBe(attenduChamp);
    expect(q3.options[1]).toBe(attenduDocument);
  });
});
