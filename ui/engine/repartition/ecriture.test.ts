import { describe, expect, it } from 'vitest';
import { MODULE5 } from '../catalogue/caisse';
import { sourceCollaborateur, type Mutation, type ReponseMutation } from '../workspace/source';
import { ecrireRepartition } from './ecriture';

const valeurs = [1, 2, 3, 4].map((n) => ({ tiers_concerne: `Artiste ${n}`, montant_attendu: n * 1000 }));

/** A collaborator link that answers each mutation with the next answer of the list. */
function collaborateur(reponses: (ReponseMutation | Error)[]) {
  const envoyees: Mutation[] = [];
  const source = sourceCollaborateur({
    tables: () => ({}),
    envoyerMutation: async (m) => {
      envoyees.push(m);
      const r = reponses.shift() ?? { ok: true };
      if (r instanceof Error) throw r;
      return r;
    },
  });
  return { source, envoyees };
}

describe('ecrireRepartition without a batch path', () => {
  it('sends one new record per line and reports them all', async () => {
    const { source, envoyees } = collaborateur([]);
    const issue = await ecrireRepartition(source, MODULE5, valeurs);
    expect(issue).toMatchObject({ ok: true, ecrits: 4 });
    expect(issue.message).toMatch(/^Répartition enregistrée : 4 fiches de caisse .*\(3 artistes et la part de la troupe\)/);
    expect(envoyees.map((m) => m.type === 'upsert' && [m.table, m.record.tiers_concerne, m.base_version])).toEqual(
      valeurs.map((v) => [MODULE5.table, v.tiers_concerne, undefined]),
    );
  });

  it.each<[string, ReponseMutation | Error, string]>([
    ['a refusal', { ok: false, message: 'Rôle insuffisant.' }, 'Rôle insuffisant.'],
    ['a failure', new Error('Réseau coupé'), 'Réseau coupé.'],
    ['a refusal without words', { ok: false }, 'Enregistrement refusé par l\'appareil maître.'],
  ])('stops at %s and says how many were written before it', async (_, troisieme, texte) => {
    const { source, envoyees } = collaborateur([{ ok: true }, { ok: true }, troisieme]);
    const issue = await ecrireRepartition(source, MODULE5, valeurs);
    expect(issue).toEqual({
      ok: false,
      ecrits: 2,
      message: `Répartition interrompue : ${texte} 2 fiches de caisse sur 4 écrite(s) avant le refus ; les fiches manquantes restent à écrire depuis cet écran.`,
    });
    expect(envoyees).toHaveLength(3);
  });

  it.each([
    [1, 'Répartition complétée : 1 fiche de caisse écrite, en attente de solde.'],
    [3, 'Répartition complétée : 3 fiches de caisse écrites, en attente de solde.'],
  ])('words the writing of %i missing record(s) as a completion', async (n, message) => {
    const { source, envoyees } = collaborateur([]);
    expect(await ecrireRepartition(source, MODULE5, valeurs.slice(0, n), { complement: true })).toEqual({
      ok: true,
      ecrits: n,
      message,
    });
    expect(envoyees).toHaveLength(n);
  });
});
