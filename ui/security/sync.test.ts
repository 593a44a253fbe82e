import { viderBase } from '../test-setup';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CATALOGUE, type EnregistrementModule } from '../engine/catalogue';
import { db } from '../engine/db';
import { verifierJournal } from '../engine/journal';
import { enregistrer, lireTombstones, supprimer } from '../engine/store';
import { fiche, instantane } from './sauvegarde.test-utils';
import {
  ecrireConflitsConserves,
  lireConflits,
  lireConflitsConserves,
  poserConflitsConserves,
  reporterConflits,
  type Conflit,
} from './conflits';
import {
  MESSAGE_PAQUET_INVALIDE,
  definirResolutionWifi,
  exporterPaquetSync,
  fusionnerPaquet,
  importerPaquetSync,
  resoudreConflit,
  type PaquetSync,
} from './sync';

const ARTISTES = 'membres_troupe_danse';
const MATERIEL = 'instruments_tenues_raphia';
const CAISSE = 'caisse_defraiements_troupe_danse';
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;



/** Exports this device's package with a saver that keeps it; returns the text and the result. */
async function exporter(maintenant = new Date('2026-12-02T09:00:00.000Z')) {
  const enregistrer = vi.fn(async (nom: string) => ({ ok: true, chemin: `/docs/${nom}`, message: `Fichier enregistré dans : /docs/${nom}` }));
  const resultat = await exporterPaquetSync(enregistrer, maintenant);
  const [nom, type, base64, ouvrir] = enregistrer.mock.calls[0] as unknown as [string, string, string, boolean];
  return { resultat, nom, type, ouvrir, texte: Buffer.from(base64, 'base64').toString('utf8') };
}

const message = (a: number, r: number, s: number, c: number) =>
  `Synchronisation : ${a} ajouté(s), ${r} mis à jour, ${s} supprimé(s), ${c} conflit(s) à arbitrer.`;

const supprimeA1 = { table: ARTISTES, id: 'a1', deleted_at: '2026-12-01T00:00:00.000Z', deleted_by: 'autre' };

const journal = async () => (await db.journal.orderBy('horodatage').toArray()).map((e) => [e.action, e.cible, e.details]);
const lire = (table: string, id: string) => db.table<EnregistrementModule, string>(table).get(id);

beforeEach(async () => {
  await viderBase();
  reporterConflits();
  definirResolutionWifi(null);
});
afterEach(() => vi.restoreAllMocks());

describe('fusionnerPaquet', () => {
  const local = fiche('r1');
  it.each<[string, EnregistrementModule, 'ajoutes' | 'remplaces' | 'conflits' | null]>([
    ['unknown id: added', fiche('r2'), 'ajoutes'],
    ['higher version: replaces, even with older content', fiche('r1', { version_enregistrement: 3, nom_artiste: 'x' }), 'remplaces'],
    ['same version, same content', fiche('r1'), null],
    ['same version, only modifie_le and op_uuid differ', fiche('r1', { modifie_le: '2027-01-01T00:00:00.000Z', op_uuid: 'autre' }), null],
    ['same version, same members in another order', Object.fromEntries(Object.entries(local).reverse()) as EnregistrementModule, null],
    ['same version, one value differs', fiche('r1', { defraiement_sortie: 6000 }), 'conflits'],
    ['same version, a member only on one side', fiche('r1', { observations: 'ajoutée' }), 'conflits'],
    ['same version, a number against its text', fiche('r1', { defraiement_sortie: '5000' }), 'conflits'],
    ['lower version with other content: ignored', fiche('r1', { version_enregistrement: 1, nom_artiste: 'x' }), null],
  ])('%s', (_cas, distant, attendu) => {
    const resultat = fusionnerPaquet([local, fiche('autre')], [distant], ARTISTES);
    const sorte = (['ajoutes', 'remplaces', 'conflits'] as const).filter((k) => resultat[k].length > 0);
    expect(sorte).toEqual(attendu ? [attendu] : []);
    if (attendu === 'conflits') {
      expect(resultat.conflits).toEqual([{ table: ARTISTES, id: 'r1', local, distant, source: 'paquet' }]);
    } else if (attendu) {
      expect(resultat[attendu]).toEqual([distant]);
    }
  });

  it('counts a missing version as 1', () => {
    const sansVersion = { ...fiche('r1'), version_enregistrement: undefined } as unknown as EnregistrementModule;
    expect(fusionnerPaquet([fiche('r1', { version_enregistrement: 1 })], [sansVersion], ARTISTES).conflits).toHaveLength(1);
    expect(fusionnerPaquet([sansVersion], [fiche('r1', { version_enregistrement: 2 })], ARTISTES).remplaces).toHaveLength(1);
  });
});

describe('exporterPaquetSync', () => {
  it('writes every table in catalogue order without training records, and the whole deletion list', async () => {
    await enregistrer(ARTISTES, { id: 'a1', nom_artiste: 'Mlle Flore Mabiala' }, 'chef');
    await enregistrer(ARTISTES, { id: 'a2', nom_artiste: 'Exercice' }, 'chef', true);
    await db.table(CAISSE).put(fiche('ex-module5-1', { est_exemple: true }));
    await supprimer(MATERIEL, ['m1', 'm2'], 'chef');
    await supprimer(ARTISTES, ['a9'], 'chef');

    const { resultat, nom, type, ouvrir, texte } = await exporter();
    const ms = Date.parse('2026-12-02T09:00:00.000Z');
    expect(resultat).toEqual({
      ok: true,
      chemin: `/docs/sync-fkr-${ms}.json`,
      message: `Paquet de synchronisation exporté (incluant 3 suppression(s)). Fichier enregistré dans : /docs/sync-fkr-${ms}.json`,
    });
    expect([nom, type, ouvrir]).toEqual([`sync-fkr-${ms}.json`, 'application/json', false]);

    const paquet = JSON.parse(texte) as PaquetSync;
    expect(texte).toBe(JSON.stringify(paquet, null, 2));
    expect(Object.keys(paquet)).toEqual(['version_format', 'appareil_emetteur', 'genere_le', 'tables', 'tombstones']);
    expect(paquet.version_format).toBe(1);
    expect(paquet.appareil_emetteur).toEqual(expect.any(String));
    expect(paquet.genere_le).toBe('2026-12-02T09:00:00.000Z');
    expect(Object.keys(paquet.tables)).toEqual(CATALOGUE.map((m) => m.table));
    expect(paquet.tables[ARTISTES]).toEqual([await lire(ARTISTES, 'a1')]);
    expect(paquet.tables[CAISSE]).toEqual([fiche('ex-module5-1', { est_exemple: true })]);
    expect(paquet.tombstones).toEqual(await lireTombstones());
    expect(paquet.tombstones.map((t) => t.id)).toEqual(['m1', 'm2', 'a9']);
  });

  it('returns the file-saving failure alone', async () => {
    const enregistrer = vi.fn(async () => ({ ok: false, message: 'Échec du téléchargement : refusé' }));
    expect(await exporterPaquetSync(enregistrer)).toEqual({ ok: false, message: 'Échec du téléchargement : refusé' });
  });
});

describe('importerPaquetSync', () => {
  it('importing its own package changes nothing', async () => {
    await enregistrer(ARTISTES, { id: 'a1', nom_artiste: 'Mlle Flore Mabiala' }, 'chef');
    await enregistrer(CAISSE, { id: 'c1', montant_attendu: 250000 }, 'chef');
    await supprimer(MATERIEL, ['m1'], 'chef');
    const { texte } = await exporter();
    const avant = await instantane();
    const rafraichir = vi.fn();

    expect(await importerPaquetSync(texte, 'chef', rafraichir)).toEqual({
      ok: true,
      message: message(0, 0, 0, 0),
      ajoutes: 0,
      remplaces: 0,
      supprimes: 0,
      conflits: 0,
    });
    expect(await instantane()).toEqual(avant);
    expect(lireConflits()).toEqual([]);
    expect(rafraichir).toHaveBeenCalledTimes(1);
  });

  it('writes added and newer records exactly as received, without journal entries', async () => {
    await db.table(ARTISTES).put(fiche('a1', { version_enregistrement: 2 }));
    await db.table(ARTISTES).put(fiche('a2', { version_enregistrement: 5, nom_artiste: 'Local plus récent' }));
    const journalAvant = await journal();
    const paquet = {
      tables: {
        [ARTISTES]: [
          fiche('a1', { version_enregistrement: 3, nom_artiste: 'Distant', champ_autre_appareil: 'gardé' }),
          fiche('a2', { version_enregistrement: 4, nom_artiste: 'Distant plus ancien' }),
          fiche('n1', { version_enregistrement: 7 }),
        ],
        [CAISSE]: [fiche('n2')],
      },
    };
    const resultat = await importerPaquetSync(JSON.stringify(paquet), 'chef');
    expect(resultat.message).toBe(message(2, 1, 0, 0));
    expect(await lire(ARTISTES, 'a1')).toEqual(paquet.tables[ARTISTES][0]);
    expect((await lire(ARTISTES, 'a2'))?.nom_artiste).toBe('Local plus récent');
    expect(await lire(ARTISTES, 'n1')).toEqual(paquet.tables[ARTISTES][2]);
    expect(await lire(CAISSE, 'n2')).toEqual(fiche('n2'));
    expect(await journal()).toEqual(journalAvant);
  });

  it('a record deleted here comes back from a device that still has it; its deletion stays listed', async () => {
    await enregistrer(ARTISTES, { id: 'a1', nom_artiste: 'Mlle Flore Mabiala' }, 'chef');
    const { texte } = await exporter();
    await supprimer(ARTISTES, ['a1'], 'chef');

    const resultat = await importerPaquetSync(texte, 'chef');
    expect(resultat.message).toBe(message(1, 0, 0, 0));
    expect(await lire(ARTISTES, 'a1')).toMatchObject({ nom_artiste: 'Mlle Flore Mabiala' });
    expect(await lireTombstones()).toMatchObject([{ table: ARTISTES, id: 'a1' }]);
    const suivant = JSON.parse((await exporter()).texte) as PaquetSync;
    expect(suivant.tombstones).toMatchObject([{ table: ARTISTES, id: 'a1' }]);
  });

  it('a received deletion removes a record modified here, whatever its version', async () => {
    await db.table(ARTISTES).put(fiche('a1', { version_enregistrement: 9 }));
    await db.table(ARTISTES).put(fiche('a2'));
    const recue = { table: ARTISTES, id: 'a1', deleted_at: '2026-12-01T00:00:00.000Z', deleted_by: 'autre' };
    const paquet = { tables: {}, tombstones: [recue, { table: 'comptes', id: 'p1', deleted_at: 'x', deleted_by: 'y' }] };

    const resultat = await importerPaquetSync(JSON.stringify(paquet), 'chef');
    expect(resultat.message).toBe(message(0, 0, 1, 0));
    expect(await lire(ARTISTES, 'a1')).toBeUndefined();
    expect(await lire(ARTISTES, 'a2')).toBeDefined();
    expect(await lireTombstones()).toEqual(paquet.tombstones);
    expect(await journal()).toEqual([['SYNC_TOMBSTONES', 'sync_locale', 'nb=1']]);
  });

  it('applies the deletions before the tables', async () => {
    await db.table(ARTISTES).put(fiche('a1', { version_enregistrement: 4 }));
    const paquet = {
      tables: { [ARTISTES]: [fiche('a1', { version_enregistrement: 2, nom_artiste: 'Recréé ailleurs' })] },
      tombstones: [{ table: ARTISTES, id: 'a1', deleted_at: '2026-12-01T00:00:00.000Z', deleted_by: 'autre' }],
    };
    expect((await importerPaquetSync(JSON.stringify(paquet), 'chef')).message).toBe(message(1, 0, 1, 0));
    expect((await lire(ARTISTES, 'a1'))?.nom_artiste).toBe('Recréé ailleurs');
  });

  it('skips members that are absent or not lists', async () => {
    await db.table(ARTISTES).put(fiche('a1'));
    const avant = await instantane();
    const paquet = { tables: { [ARTISTES]: 'pas une liste', [CAISSE]: null }, tombstones: 'pas une liste' };
    expect((await importerPaquetSync(JSON.stringify(paquet), 'chef')).message).toBe(message(0, 0, 0, 0));
    expect(await instantane()).toEqual(avant);
  });

  it.each([
    ['text that is not JSON', 'pas du JSON'],
    ['a truncated package', '{"version_format": 1, "tables": {"membres_troupe_danse": [{"id": "x"'],
    ['JSON that is not an object', '[]'],
    ['another application\'s JSON', '{"name": "autre-application", "version": "1.0.0"}'],
    ['an encrypted backup', JSON.stringify({ version: 1, algorithme: 'AES-256-GCM', sel: [1], iv: [2], donnees: [3] })],
    // With a deletion of an existing record: a package refused late would already have applied it.
    ['a table holding something other than records', JSON.stringify({ tables: { [ARTISTES]: [fiche('b1'), 'texte'] }, tombstones: [supprimeA1] })],
    ['a record without id', JSON.stringify({ tables: { [CAISSE]: [{ montant_attendu: 1 }] }, tombstones: [supprimeA1] })],
  ])('%s is refused with the invalid-file message and changes nothing', async (_cas, texte) => {
    await db.table(ARTISTES).put(fiche('a1'));
    await supprimer(ARTISTES, ['a0'], 'chef');
    const avant = await instantane();
    const resultat = await importerPaquetSync(texte, 'chef');
    expect(resultat).toMatchObject({ ok: false, message: MESSAGE_PAQUET_INVALIDE });
    expect(await instantane()).toEqual(avant);
  });

  it('a storage failure part-way: the invalid-file message; deletions and earlier tables stay done', async () => {
    await db.table(ARTISTES).put(fiche('a1'));
    const paquet = {
      tables: { [ARTISTES]: [fiche('n1')], [MATERIEL]: [fiche('n2')], [CAISSE]: [fiche('n3')] },
      tombstones: [{ table: ARTISTES, id: 'a1', deleted_at: '2026-12-01T00:00:00.000Z', deleted_by: 'autre' }],
    };
    vi.spyOn(db.table(MATERIEL), 'bulkPut').mockRejectedValue(new Error('QuotaExceededError'));
    const rafraichir = vi.fn();

    const resultat = await importerPaquetSync(JSON.stringify(paquet), 'chef', rafraichir);
    expect(resultat).toMatchObject({ ok: false, message: MESSAGE_PAQUET_INVALIDE });
    expect(await lire(ARTISTES, 'a1')).toBeUndefined();
    expect(await lire(ARTISTES, 'n1')).toBeDefined();
    expect(await lire(MATERIEL, 'n2')).toBeUndefined();
    expect(await lire(CAISSE, 'n3')).toBeUndefined();
    expect(rafraichir).toHaveBeenCalledTimes(1);
  });

  it('a failure part-way keeps the conflicts already met pending', async () => {
    await db.table(ARTISTES).put(fiche('a1', { version_enregistrement: 4, defraiement_sortie: 15000, op_uuid: 'op-local' }));
    const paquet = {
      tables: {
        [ARTISTES]: [fiche('a1', { version_enregistrement: 4, defraiement_sortie: 20000, op_uuid: 'op-distant' })],
        [MATERIEL]: [fiche('n2')],
      },
      tombstones: [],
    };
    vi.spyOn(db.table(MATERIEL), 'bulkPut').mockRejectedValue(new Error('QuotaExceededError'));

    const resultat = await importerPaquetSync(JSON.stringify(paquet), 'chef');
    expect(resultat).toMatchObject({ ok: false, message: MESSAGE_PAQUET_INVALIDE, conflits: 1 });
    expect(lireConflits()).toEqual([
      expect.objectContaining({ table: ARTISTES, id: 'a1', distant: expect.objectContaining({ defraiement_sortie: 20000 }) }),
    ]);
  });
});

describe('conflicts', () => {
  /** Both devices edited the same record from version n: each now holds n+1 with other content. */
  async function conflit(id = 'a1', n = 3): Promise<Conflit> {
    await db.table(ARTISTES).put(fiche(id, { version_enregistrement: n + 1, defraiement_sortie: 20000, op_uuid: `op-distant-${id}` }));
    const { texte } = await exporter();
    await db.table(ARTISTES).put(fiche(id, { version_enregistrement: n + 1, defraiement_sortie: 15000, op_uuid: `op-local-${id}` }));
    await importerPaquetSync(texte, 'chef');
    return lireConflits().at(-1)!;
  }

  it('the same version with different content gives one pending conflict', async () => {
    const c = await conflit();
    expect(lireConflits()).toHaveLength(1);
    expect(c).toMatchObject({
      table: ARTISTES,
      id: 'a1',
      source: 'paquet',
      local: { defraiement_sortie: 15000, version_enregistrement: 4 },
      distant: { defraiement_sortie: 20000, version_enregistrement: 4 },
    });
    // Nothing is written before the user chooses.
    expect((await lire(ARTISTES, 'a1'))?.defraiement_sortie).toBe(15000);
  });

  it.each([
    ['local', 15000, 'CONFLIT_RESOLU_LOCAL', 'Conflit résolu sur a1b2c3d4e5 (version locale conservée).'],
    ['distant', 20000, 'CONFLIT_RESOLU_DISTANT', 'Conflit résolu sur a1b2c3d4e5 (version distante appliquée).'],
  ] as const)('choosing %s writes version n+2 with a fresh op_uuid and journals it', async (choix, montant, action, texte) => {
    const id = 'a1b2c3d4e5f6-7890';
    const c = await conflit(id, 3);
    const rafraichir = vi.fn();
    const avant = Date.now();

    expect(await resoudreConflit(c, choix, 'chef', rafraichir)).toEqual({ ok: true, message: texte });
    const ecrit = await lire(ARTISTES, id);
    expect(ecrit).toEqual({
      ...fiche(id),
      defraiement_sortie: montant,
      version_enregistrement: 5,
      op_uuid: expect.stringMatching(UUID_V4),
      modifie_le: expect.any(String),
    });
    expect(Date.parse(String(ecrit?.modifie_le))).toBeGreaterThanOrEqual(avant - 1);
    expect((await journal()).at(-1)).toEqual([action, `${ARTISTES}:${id}`, 'version=5']);
    expect(await verifierJournal()).toMatchObject({ intact: true });
    expect(lireConflits()).toEqual([]);
    expect(rafraichir).toHaveBeenCalledTimes(1);
  });

  it('writes above a version saved while the dialog was open', async () => {
    const c = await conflit('a1', 3);
    // A collaborator's change lands meanwhile at version 5, the version the choice would take.
    await db.table(ARTISTES).put(fiche('a1', { version_enregistrement: 5, defraiement_sortie: 30000, op_uuid: 'op-entre-temps' }));
    await resoudreConflit(c, 'local', 'chef');
    expect(await lire(ARTISTES, 'a1')).toMatchObject({ version_enregistrement: 6, defraiement_sortie: 15000 });
    expect((await journal()).at(-1)).toEqual(['CONFLIT_RESOLU_LOCAL', `${ARTISTES}:a1`, 'version=6']);
  });

  it('takes the larger version, 1 where missing', async () => {
    await db.table(ARTISTES).put(fiche('a1'));
    const sansVersion = { ...fiche('a1', { nom_artiste: 'x' }), version_enregistrement: undefined } as unknown as EnregistrementModule;
    const c: Conflit = { table: ARTISTES, id: 'a1', local: sansVersion, distant: fiche('a1', { version_enregistrement: 6 }), source: 'paquet' };
    await resoudreConflit(c, 'local', 'chef');
    expect(await lire(ARTISTES, 'a1')).toMatchObject({ nom_artiste: 'x', version_enregistrement: 7 });
  });

  it('three conflicts: resolving one leaves the next two in order; "Reporter" drops them without writing', async () => {
    for (const id of ['a1', 'a2', 'a3']) {
      await db.table(ARTISTES).put(fiche(id, { version_enregistrement: 2, statut: 'distant' }));
    }
    const { texte } = await exporter();
    for (const id of ['a1', 'a2', 'a3']) {
      await db.table(ARTISTES).put(fiche(id, { version_enregistrement: 2, statut: 'local' }));
    }
    expect((await importerPaquetSync(texte, 'chef')).message).toBe(message(0, 0, 0, 3));
    expect(lireConflits().map((c) => c.id)).toEqual(['a1', 'a2', 'a3']);

    await resoudreConflit(lireConflits()[0], 'distant', 'chef');
    expect(lireConflits().map((c) => c.id)).toEqual(['a2', 'a3']);
    const avant = await instantane();
    reporterConflits();
    expect(lireConflits()).toEqual([]);
    expect(await instantane()).toEqual(avant);
    // A postponed conflict comes back when the same difference is met again.
    await importerPaquetSync(texte, 'chef');
    expect(lireConflits().map((c) => c.id)).toEqual(['a2', 'a3']);
  });

  it('a failed write keeps the conflict pending and says why', async () => {
    const c: Conflit = { table: 'comptes', id: 'p1', local: fiche('p1'), distant: fiche('p1'), source: 'paquet' };
    const autre = await conflit();
    const avant = lireConflits();
    const resultat = await resoudreConflit(c, 'distant', 'chef');
    expect(resultat.ok).toBe(false);
    expect(resultat.message).toMatch(/^Résolution du conflit impossible : /);
    expect(lireConflits()).toBe(avant);
    expect(lireConflits()).toEqual([autre]);
    expect(await db.comptes.count()).toBe(0);
  });

  it('a Wi-Fi conflict goes to the collaborator session while one is registered, else is settled here', async () => {
    await db.table(ARTISTES).put(fiche('a1'));
    const wifi: Conflit = { table: ARTISTES, id: 'a1', local: fiche('a1'), distant: fiche('a1', { statut: 'maître' }), source: 'wifi' };
    const session = vi.fn(async () => ({ ok: true, message: 'envoyé' }));
    definirResolutionWifi(session);
    expect(await resoudreConflit(wifi, 'local', 'chef')).toEqual({ ok: true, message: 'envoyé' });
    expect(session).toHaveBeenCalledWith(wifi, 'local');
    expect(await lire(ARTISTES, 'a1')).toEqual(fiche('a1'));

    definirResolutionWifi(null);
    await resoudreConflit(wifi, 'distant', 'chef');
    expect(await lire(ARTISTES, 'a1')).toMatchObject({ statut: 'maître', version_enregistrement: 3 });
  });
  describe('kept by the main device', () => {
    const garde = (id: string, op: string, statut: string): Conflit => ({
      table: ARTISTES,
      id,
      local: fiche(id, { version_enregistrement: 4 }),
      distant: fiche(id, { statut, version_enregistrement: 2, op_uuid: op }),
      source: 'wifi',
      opWifi: op,
    });

    it.each([
      ['local', undefined, 'CONFLIT_RESOLU_LOCAL'],
      ['distant', 'collaboratrice', 'CONFLIT_RESOLU_DISTANT'],
    ] as const)('choosing %s writes it here and drops it from storage in the same transaction', async (choix, statut, action) => {
      const [a1, a2] = [garde('a1', 'op-1', 'collaboratrice'), garde('a2', 'op-2', 'autre')];
      await db.table(ARTISTES).bulkPut([a1.local, a2.local]);
      await ecrireConflitsConserves([a1, a2]);
      poserConflitsConserves([a1, a2]);
      // Even with a collaborator's session registered on the page, the main device settles its own.
      const session = vi.fn(async () => ({ ok: true, message: 'envoyé' }));
      definirResolutionWifi(session);

      expect((await resoudreConflit(lireConflits()[0], choix, 'chef')).ok).toBe(true);

      expect(session).not.toHaveBeenCalled();
      const ecrit = await lire(ARTISTES, 'a1');
      expect([ecrit?.statut, ecrit?.version_enregistrement]).toEqual([statut, 5]);
      expect((await journal()).at(-1)).toEqual([action, `${ARTISTES}:a1`, 'version=5']);
      expect((await lireConflitsConserves()).map((c) => c.opWifi)).toEqual(['op-2']);
      expect(lireConflits().map((c) => c.opWifi)).toEqual(['op-2']);
    });

    it('a failed write keeps it in storage and shown', async () => {
      const c = { ...garde('a1', 'op-1', 'x'), table: 'comptes' };
      await ecrireConflitsConserves([c]);
      poserConflitsConserves([c]);
      expect((await resoudreConflit(c, 'distant', 'chef')).ok).toBe(false);
      expect(await lireConflitsConserves()).toHaveLength(1);
      expect(lireConflits()).toHaveLength(1);
    });

    it('a newer kept change of the same record takes its place in the list; "Reporter" only hides them', async () => {
      const paquet: Conflit = { ...garde('p1', 'x', 'p'), source: 'paquet', opWifi: undefined };
      poserConflitsConserves([garde('a1', 'op-1', 'premier'), garde('a2', 'op-2', 'autre')]);
      // A package conflict of the same record is another thing: it stays beside.
      poserConflitsConserves([{ ...paquet, id: 'a1' }]);
      poserConflitsConserves([garde('a1', 'op-3', 'second')]);
      expect(lireConflits().map((c) => [c.id, c.source, c.opWifi])).toEqual([
        ['a1', 'wifi', 'op-3'],
        ['a2', 'wifi', 'op-2'],
        ['a1', 'paquet', undefined],
      ]);
      await ecrireConflitsConserves([garde('a1', 'op-3', 'second')]);
      reporterConflits();
      expect(lireConflits()).toEqual([]);
      expect(await lireConflitsConserves()).toHaveLength(1);
    });
  });
});
