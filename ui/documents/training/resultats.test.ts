import { viderBase } from '../../test-setup';
import { beforeEach, describe, expect, it } from 'vitest';
import { CATALOGUE } from '../../engine/catalogue';
import { db } from '../../engine/db';
import { enregistrer } from '../../engine/store';
import { genererQuestionsModule } from './questions';
import {
  apprenantDuCompte,
  compterFichesFormation,
  corrigerEvaluation,
  diplomeAcquis,
  lireResultats,
  MESSAGE_REPONSES_INCOMPLETES,
  type Reponses,
} from './resultats';

const module1 = CATALOGUE[0];

/** Answers with `bonnes` right ones (the first questions), the others wrong. */
function reponses(module = module1, bonnes: number): Record<string, number> {
  return Object.fromEntries(
    genererQuestionsModule(module).map((q, i) => [q.id, i < bonnes ? q.bonneIndex : (q.bonneIndex + 1) % 3]),
  );
}

const jour = (j: number, ms = 0) => new Date(2026, 2, j, 10, 0, 0, ms);

beforeEach(viderBase);

describe('corrigerEvaluation', () => {
  it.each<[string, Reponses]>([
    ['four answers', (() => { const r = reponses(module1, 5); delete r.q5; return r; })()],
    ['an index outside the options', { ...reponses(module1, 5), q3: 3 }],
    ['no answer at all', {}],
  ])('refuses %s and writes nothing', async (_cas, r) => {
    const resultat = await corrigerEvaluation('Awa', module1, r);
    expect(resultat).toEqual({ ok: false, message: MESSAGE_REPONSES_INCOMPLETES });
    expect(await db.formation.count()).toBe(0);
  });

  it('8 then 16 then 4: the best mark, its dates and the first reference are kept', async () => {
    const premier = await corrigerEvaluation('Awa', module1, reponses(module1, 2), jour(2, 1744));
    expect(premier.message).toBe(
      "Note obtenue : 8/20 (2/5). Le seuil requis est de 14/20 — relisez le sujet ou le guide et réessayez.",
    );
    expect(await db.formation.get('Awa::module1')).toEqual({
      id: 'Awa::module1',
      apprenant_id: 'Awa',
      module_id: 'module1',
      etat: 'en_cours',
      note: 8,
      reference: `CERT-FKR-MODULE1-${String(jour(2, 1744).getTime()).slice(-4)}`,
    });
    const reference = (await db.formation.get('Awa::module1'))?.reference;

    const second = await corrigerEvaluation('Awa', module1, reponses(module1, 4), jour(5));
    expect(second.message).toBe(
      `Évaluation réussie pour « ${module1.nom} » : 16/20 (4/5 bonnes réponses). Certificat et corrigé officiels débloqués !`,
    );
    const apresReussite = {
      id: 'Awa::module1',
      apprenant_id: 'Awa',
      module_id: 'module1',
      etat: 'reussi',
      note: 16,
      reference,
      date_reussite: '05/03/2026',
      date_delivrance: '05/03/2026',
    };
    expect(await db.formation.get('Awa::module1')).toEqual(apresReussite);

    const troisieme = await corrigerEvaluation('Awa', module1, reponses(module1, 1), jour(9));
    expect(troisieme.ok).toBe(true);
    expect(troisieme.message).toMatch(/^Note obtenue : 4\/20 \(1\/5\)\./);
    expect(await db.formation.get('Awa::module1')).toEqual(apresReussite);

    // A later, better attempt raises the mark but keeps the first pass dates.
    await corrigerEvaluation('Awa', module1, reponses(module1, 5), jour(12));
    expect(await db.formation.get('Awa::module1')).toEqual({ ...apresReussite, note: 20 });
  });

  it.each([
    [3, 12, 'en_cours'],
    [4, 16, 'reussi'],
  ])('%i right answers give %i/20, %s', async (bonnes, note, etat) => {
    await corrigerEvaluation('Awa', module1, reponses(module1, bonnes), jour(2));
    expect(await db.formation.get('Awa::module1')).toMatchObject({ note, etat });
  });
});

describe('results by learner', () => {
  it('two accounts with the same full name share their results; another name does not see them', async () => {
    const compteA = { identifiant: 'awa', nom_complet: ' Awa Mabiala ' };
    const compteB = { identifiant: 'awa.tablette', nom_complet: 'Awa Mabiala' };
    expect(apprenantDuCompte(compteA)).toBe(apprenantDuCompte(compteB));
    await corrigerEvaluation(apprenantDuCompte(compteA), module1, reponses(module1, 4), jour(2));
    expect((await lireResultats(apprenantDuCompte(compteB))).module1).toMatchObject({ note: 16 });
    // The second account's failed attempt does not lower the shared mark.
    await corrigerEvaluation(apprenantDuCompte(compteB), module1, reponses(module1, 0), jour(3));
    expect((await lireResultats('Awa Mabiala')).module1?.note).toBe(16);
    expect(await lireResultats('Paul Mabiala')).toEqual({});
    expect(apprenantDuCompte({ identifiant: 'paul', nom_complet: '  ' })).toBe('paul');
  });

  it('records without a module id are ignored', async () => {
    await db.formation.put({ id: 'x', apprenant_id: 'Awa', module_id: 7 as unknown as string, etat: 'reussi' });
    await corrigerEvaluation('Awa', module1, reponses(module1, 4), jour(2));
    expect(Object.keys(await lireResultats('Awa'))).toEqual(['module1']);
  });

  it('the diploma only when all five modules reach the pass mark', async () => {
    for (const m of CATALOGUE.slice(0, 4)) await corrigerEvaluation('Awa', m, reponses(m, 4), jour(2));
    await corrigerEvaluation('Awa', CATALOGUE[4], reponses(CATALOGUE[4], 3), jour(2));
    expect(diplomeAcquis(await lireResultats('Awa'))).toBe(false);
    await corrigerEvaluation('Awa', CATALOGUE[4], reponses(CATALOGUE[4], 4), jour(3));
    expect(diplomeAcquis(await lireResultats('Awa'))).toBe(true);
  });

  it('counts training records per module, not the real ones', async () => {
    const table = module1.table;
    await enregistrer(table, { ...module1.exemples[0], id: 'a' }, 'chef', true);
    await enregistrer(table, { ...module1.exemples[1], id: 'b' }, 'chef', true);
    await enregistrer(table, { ...module1.exemples[2], id: 'c' }, 'chef', false);
    const nombres = await compterFichesFormation();
    expect(nombres.module1).toBe(2);
    expect(nombres.module2).toBe(0);
    // Training saves leave no journal entry; the real one does.
    expect(await db.journal.count()).toBe(1);
  });
});
