import { viderBase } from '../../test-setup';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Compte } from '../../security/accounts';
import { CATALOGUE, type EnregistrementModule } from '../catalogue';
import { tableModule } from '../db';
import { compterEnregistrements, deciderSession } from './demarrage';

const compte = (id: string, actif = true): Compte => ({
  id,
  identifiant: id,
  nom_affiche: id,
  nom_complet: id,
  role: 'proprietaire',
  sel_hex: '00',
  pin_hash_hex: '00',
  actif,
  cree_le: '2026-01-01T00:00:00.000Z',
});

describe('start-up decision', () => {
  const comptes = [compte('a'), compte('b'), compte('revoque', false)];
  const PIN = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';

  it.each([
    ['no account: the assistant', [], 'a', null, false, ''],
    ['remembered active account: unlocked', comptes, 'b', 'b', false, ''],
    ['nothing remembered: first account, locked', comptes, null, 'a', true, PIN],
    ['remembered revoked account: locked', comptes, 'revoque', 'a', true, PIN],
    ['remembered unknown id: locked', comptes, 'zzz', 'a', true, PIN],
  ])('%s', (_, liste, uid, attendu, verrouille, raison) => {
    const d = deciderSession(liste as Compte[], uid);
    expect([d.compte?.id ?? null, d.verrouille, d.raison]).toEqual([attendu, verrouille, raison]);
  });
});

describe('compterEnregistrements', () => {
  beforeEach(viderBase);

  const enregistrement = (id: string, est_formation: boolean | undefined) =>
    ({ id, est_formation }) as unknown as EnregistrementModule;

  it("counts each module's records, training records left out, empty modules at 0", async () => {
    const [premier, second] = CATALOGUE;
    await tableModule(premier.table).bulkPut([
      enregistrement('a', false),
      enregistrement('b', undefined),
      enregistrement('c', true),
    ]);
    await tableModule(second.table).bulkPut([enregistrement('d', true)]);
    const attendus = Object.fromEntries(CATALOGUE.map((m) => [m.id, m === premier ? 2 : 0]));
    expect(await compterEnregistrements()).toEqual(attendus);
  });

  it('counts past the first read pages, training records spread over them', async () => {
    const [premier] = CATALOGUE;
    // 2,001 records, one in ten a training one: three pages, the last with one record.
    const lot = Array.from({ length: 2001 }, (_, i) => enregistrement(`r${String(i).padStart(5, '0')}`, i % 10 === 0));
    await tableModule(premier.table).bulkPut(lot);
    expect((await compterEnregistrements())[premier.id]).toBe(2001 - 201);
  });
});
