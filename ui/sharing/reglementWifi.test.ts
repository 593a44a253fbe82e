import { viderBase } from '../test-setup';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { EnregistrementModule } from '../engine/catalogue';
import { db } from '../engine/db';
import { enregistrer, lireTombstones } from '../engine/store';
import type { Compte } from '../security/accounts';
import { CLE_CONFLITS_WIFI, lireConflitsConserves } from '../security/conflits';
import { CLE_INVITATIONS, lireInvitations, type Invitation } from '../security/invitations';
import { instantane } from '../security/sauvegarde.test-utils';
import type { MajCompte, MajInvitation } from './protocol';
import {
  ACTION_NON_APPLIQUEE,
  CLE_OPS_WIFI_REGLEES,
  CLE_WIFI_NON_APPLIQUEES,
  MAX_OPS_WIFI_REGLEES,
  PREFIXE_RAISON_ECRITURE,
  RAISON_ILLISIBLE,
  RAISON_TABLE_INCONNUE,
  lireNonAppliquees,
  reglerTirage,
} from './reglementWifi';

const ARTISTES = 'membres_troupe_danse';
const REPETITIONS = 'repetitions_repertoire_danse';

const upsert = (
  op: string,
  record: Record<string, unknown>,
  autres: Record<string, unknown> = {},
) => ({
  op_uuid: op,
  type: 'upsert',
  table: ARTISTES,
  record,
  utilisateur: 'awa',
  version_base: 0,
  ...autres,
});
const suppression = (op: string, id: string, autres: Record<string, unknown> = {}) => ({
  op_uuid: op,
  type: 'delete',
  table: ARTISTES,
  id,
  utilisateur: 'bakary',
  ...autres,
});

const regler = (
  mutations: unknown[],
  equipe: { comptes_maj?: MajCompte[]; invitations_maj?: MajInvitation[] } = {},
) =>
  reglerTirage({
    mutations,
    comptes_maj: equipe.comptes_maj ?? null,
    invitations_maj: equipe.invitations_maj ?? null,
  });

const journal = async () =>
  (await db.journal.toArray()).sort((a, b) => a.horodatage.localeCompare(b.horodatage));
const artiste = (id: string) => db.table<EnregistrementModule, string>(ARTISTES).get(id);

const retraits: (() => void)[] = [];
/** Makes the store refuse to create the record `id` (a write that fails inside the transaction). */
function refuserCreation(id: string) {
  const table = db.table(ARTISTES);
  const crochet = (_cle: unknown, objet: { id?: unknown }) => {
    if (objet.id === id) throw new Error('disque plein');
  };
  table.hook('creating', crochet);
  retraits.push(() => table.hook('creating').unsubscribe(crochet));
}
/** Makes every write of one `meta` key fail. */
function refuserMeta(cle: string) {
  const creation = (_c: unknown, objet: { cle?: unknown }) => {
    if (objet.cle === cle) throw new Error('meta refusée');
  };
  const maj = (_m: unknown, cleEntree: unknown) => {
    if (cleEntree === cle) throw new Error('meta refusée');
  };
  db.meta.hook('creating', creation);
  db.meta.hook('updating', maj);
  retraits.push(() => {
    db.meta.hook('creating').unsubscribe(creation);
    db.meta.hook('updating').unsubscribe(maj);
  });
}

/** Counts the writes of one `meta` key: one per settling transaction that registers op_uuids. */
function compterEcritures(cle: string): () => number {
  let n = 0;
  const creation = (_c: unknown, objet: { cle?: unknown }) => {
    if (objet.cle === cle) n += 1;
  };
  const maj = (_m: unknown, cleEntree: unknown) => {
    if (cleEntree === cle) n += 1;
  };
  db.meta.hook('creating', creation);
  db.meta.hook('updating', maj);
  retraits.push(() => {
    db.meta.hook('creating').unsubscribe(creation);
    db.meta.hook('updating').unsubscribe(maj);
  });
  return () => n;
}

beforeEach(viderBase);
afterEach(() => retraits.splice(0).forEach((f) => f()));

describe('application des changements tirés', () => {
  it('sous leur auteur, sans prendre les membres que le magasin tient, op_uuid de l’entrée', async () => {
    const exemple = await enregistrer(
      ARTISTES,
      { id: 'ex-1', nom_artiste: 'Exemple', est_exemple: true },
      'chef',
    );
    await enregistrer(ARTISTES, { id: 'a-vieux', nom_artiste: 'Vieux' }, 'chef');
    const avant = (await journal()).length;
    const ecritures = compterEcritures(CLE_OPS_WIFI_REGLEES);
    const magasin = {
      est_exemple: true,
      est_formation: true,
      version_enregistrement: 99,
      cree_le: '2000-01-01T00:00:00.000Z',
      modifie_le: '2000-01-02T00:00:00.000Z',
      op_uuid: 'op-du-navigateur',
    };

    const r = await regler([
      upsert('op-1', { id: 'a-1', nom_artiste: 'Awa', ...magasin }),
      upsert('op-2', { id: 'a-2', nom_artiste: 'Sans auteur' }, { utilisateur: undefined }),
      upsert(
        'op-3',
        { ...exemple, nom_artiste: 'Exemple modifié', est_exemple: false },
        { version_base: 1 },
      ),
      suppression('op-4', 'a-vieux'),
    ]);

    expect(r).toMatchObject({
      confirmees: ['op-1', 'op-2', 'op-3', 'op-4'],
      appliquees: 4,
      nonAppliquees: 0,
    });
    const a1 = await artiste('a-1');
    expect(a1).toMatchObject({
      nom_artiste: 'Awa',
      op_uuid: 'op-1',
      version_enregistrement: 1,
      est_exemple: false,
      est_formation: false,
    });
    expect(a1?.cree_le).not.toBe(magasin.cree_le);
    expect(a1?.modifie_le).not.toBe(magasin.modifie_le);
    expect(await artiste('ex-1')).toMatchObject({
      nom_artiste: 'Exemple modifié',
      est_exemple: true,
      version_enregistrement: 2,
      cree_le: exemple.cree_le,
      op_uuid: 'op-3',
    });
    expect(await artiste('a-vieux')).toBeUndefined();
    expect((await lireTombstones()).map((t) => [t.id, t.deleted_by])).toEqual([
      ['a-vieux', 'bakary'],
    ]);
    expect((await journal()).slice(avant).map((e) => [e.utilisateur, e.action, e.cible])).toEqual([
      ['awa', 'CREATION', `${ARTISTES}:a-1`],
      ['collab_wifi', 'CREATION', `${ARTISTES}:a-2`],
      ['awa', 'MODIFICATION', `${ARTISTES}:ex-1`],
      ['bakary', 'SUPPRESSION_GROUPEE', ARTISTES],
    ]);
    expect((await db.meta.get(CLE_OPS_WIFI_REGLEES))?.valeur).toEqual([
      'op-1',
      'op-2',
      'op-3',
      'op-4',
    ]);
    // All of it in one transaction, not change by change.
    expect(ecritures()).toBe(1);
  });

  it('dans l’ordre livré : deux changements d’une même fiche, puis sa suppression et sa recréation', async () => {
    const ecritures = compterEcritures(CLE_OPS_WIFI_REGLEES);
    const r = await regler([
      upsert('op-1', { id: 'a-1', nom_artiste: 'Awa' }),
      upsert('op-2', { id: 'a-1', nom_artiste: 'Awa D.' }, { version_base: 1 }),
      upsert('op-3', { id: 'r-1', nom_repetition: 'Lundi' }, { table: REPETITIONS }),
      suppression('op-4', 'a-1'),
      upsert('op-5', { id: 'a-1', nom_artiste: 'De retour' }, { utilisateur: 'bakary' }),
    ]);
    expect(r.appliquees).toBe(5);
    expect(ecritures()).toBe(1);
    expect(await artiste('a-1')).toMatchObject({
      nom_artiste: 'De retour',
      version_enregistrement: 1,
      op_uuid: 'op-5',
    });
    expect(await db.table(REPETITIONS).get('r-1')).toMatchObject({ op_uuid: 'op-3' });
    expect(await lireTombstones()).toEqual([]);
    expect((await journal()).map((e) => [e.utilisateur, e.action, e.details])).toEqual([
      ['awa', 'CREATION', 'version=1'],
      ['awa', 'MODIFICATION', 'version=2'],
      ['awa', 'CREATION', 'version=1'],
      ['bakary', 'SUPPRESSION_GROUPEE', 'nb=1'],
      ['bakary', 'CREATION', 'version=1'],
    ]);
  });

  it('livrés à nouveau : rien n’est réécrit ni journalisé, tout est confirmé encore', async () => {
    await enregistrer(ARTISTES, { id: 'a-2', nom_artiste: 'Bintou' }, 'chef');
    const livraison = [
      upsert('op-1', { id: 'a-1', nom_artiste: 'Awa' }),
      upsert('op-2', { id: 'a-2', nom_artiste: 'Conflit' }, { version_base: 0 }),
      upsert('op-3', { id: 'x' }, { table: 'comptes' }),
      suppression('op-4', 'a-absent'),
    ];
    const premier = await regler(livraison);
    // The owner edits the applied record afterwards: the old change must not come back over it.
    await enregistrer(ARTISTES, { id: 'a-1', nom_artiste: 'Awa corrigée' }, 'chef');
    const avant = await instantane();

    const second = await regler(livraison);

    expect(second.confirmees).toEqual(premier.confirmees);
    expect(second).toMatchObject({ appliquees: 0, conflits: [], nonAppliquees: 1 });
    expect(await instantane()).toEqual(avant);
  });

  it('le registre des op_uuid réglés garde les plus récents', async () => {
    const anciens = Array.from({ length: MAX_OPS_WIFI_REGLEES }, (_, i) => `ancien-${i}`);
    await db.meta.put({ cle: CLE_OPS_WIFI_REGLEES, valeur: anciens });
    await regler([upsert('op-1', { id: 'a-1' }), upsert('op-2', { id: 'a-2' })]);
    const gardes = (await db.meta.get(CLE_OPS_WIFI_REGLEES))?.valeur as string[];
    expect(gardes).toHaveLength(MAX_OPS_WIFI_REGLEES);
    expect(gardes.slice(0, 1)).toEqual(['ancien-2']);
    expect(gardes.slice(-2)).toEqual(['op-1', 'op-2']);
  });
});

describe('une modification locale plus récente n’est pas écrasée', () => {
  const local = async () => {
    await enregistrer(ARTISTES, { id: 'a-1', nom_artiste: 'Awa' }, 'chef');
    return enregistrer(
      ARTISTES,
      { id: 'a-1', nom_artiste: 'Awa Diop', telephone_membre: '0600' },
      'chef',
    );
  };

  it.each<[string, number | undefined, 'conflit' | 'appliquee']>([
    ['base plus ancienne que la fiche locale', 1, 'conflit'],
    ['base absente (file d’avant) sur une fiche locale', undefined, 'conflit'],
    ['base égale à la fiche locale', 2, 'appliquee'],
    ['base plus récente que la fiche locale', 5, 'appliquee'],
  ])('%s', async (_nom, base, attendu) => {
    const avant = await local();
    const element = {
      ...upsert('op-c', { id: 'a-1', nom_artiste: 'Awa collaboratrice' }),
      version_base: base,
    };
    const r = await regler([element]);
    expect(r.confirmees).toEqual(['op-c']);
    if (attendu === 'appliquee') {
      expect(r).toMatchObject({ appliquees: 1, conflits: [] });
      expect(await artiste('a-1')).toMatchObject({
        nom_artiste: 'Awa collaboratrice',
        version_enregistrement: 3,
      });
      expect(await lireConflitsConserves()).toEqual([]);
      return;
    }
    expect(r.appliquees).toBe(0);
    expect(await artiste('a-1')).toEqual(avant);
    const conflit = {
      table: ARTISTES,
      id: 'a-1',
      local: avant,
      distant: {
        id: 'a-1',
        nom_artiste: 'Awa collaboratrice',
        op_uuid: 'op-c',
        version_enregistrement: (base ?? 0) + 1,
        cree_le: avant.cree_le,
        modifie_le: expect.any(String),
        est_exemple: false,
        est_formation: false,
      },
      source: 'wifi',
      opWifi: 'op-c',
    };
    expect(r.conflits).toEqual([conflit]);
    expect(await lireConflitsConserves()).toEqual([conflit]);
  });

  it('la même op_uuid que la fiche locale : déjà tenue, rien n’est écrit', async () => {
    const avant = await enregistrer(
      ARTISTES,
      { id: 'a-1', nom_artiste: 'Awa', op_uuid: 'op-c' },
      'chef',
    );
    await enregistrer(ARTISTES, { id: 'a-0' }, 'chef');
    const r = await regler([
      upsert('op-c', { id: 'a-1', nom_artiste: 'Autre' }, { version_base: 0 }),
    ]);
    expect(r).toMatchObject({ confirmees: ['op-c'], appliquees: 0, conflits: [] });
    expect(await artiste('a-1')).toEqual(avant);
  });

  it('un nouveau changement de la même fiche remplace le conflit gardé, les autres restent', async () => {
    await local();
    await enregistrer(ARTISTES, { id: 'a-2', nom_artiste: 'Bintou' }, 'chef');
    await enregistrer(ARTISTES, { id: 'a-2', nom_artiste: 'Bintou K.' }, 'chef');
    await regler([
      upsert('op-1', { id: 'a-1', nom_artiste: 'Première' }, { version_base: 1 }),
      upsert('op-2', { id: 'a-2', nom_artiste: 'Autre' }, { version_base: 1 }),
    ]);
    const r = await regler([
      upsert('op-3', { id: 'a-1', nom_artiste: 'Seconde' }, { version_base: 1 }),
    ]);
    expect(r.conflits.map((c) => [c.id, c.opWifi, c.distant.nom_artiste])).toEqual([
      ['a-1', 'op-3', 'Seconde'],
    ]);
    expect((await lireConflitsConserves()).map((c) => [c.id, c.opWifi])).toEqual([
      ['a-1', 'op-3'],
      ['a-2', 'op-2'],
    ]);
  });
});

describe('ce qui ne peut pas s’appliquer est gardé de côté, jamais tu', () => {
  it.each<[string, unknown, string | null, string, string]>([
    ['pas un objet', 'pas un objet', null, RAISON_ILLISIBLE, 'sans-op:'],
    [
      'type inconnu',
      { op_uuid: 'op-t', type: 'renommer', table: ARTISTES, id: 'a-1' },
      'op-t',
      RAISON_ILLISIBLE,
      `${ARTISTES}:a-1`,
    ],
    ['fiche sans id', upsert('op-s', { nom_artiste: 'x' }), 'op-s', RAISON_ILLISIBLE, 'op-s'],
    [
      'table des comptes',
      upsert('op-c', { id: 'c-pirate', role: 'proprietaire' }, { table: 'comptes' }),
      'op-c',
      RAISON_TABLE_INCONNUE,
      'comptes:c-pirate',
    ],
    [
      'table inconnue (suppression)',
      suppression('op-i', 'z', { table: 'inconnue' }),
      'op-i',
      RAISON_TABLE_INCONNUE,
      'inconnue:z',
    ],
  ])('%s', async (_nom, element, op, raison, cible) => {
    const r = await regler([element, upsert('op-ok', { id: 'a-ok' })]);
    expect(r.confirmees).toEqual(op === null ? ['op-ok'] : [op, 'op-ok']);
    expect(r).toMatchObject({ appliquees: 1, nonAppliquees: 1 });
    expect(await db.comptes.count()).toBe(0);
    const [garde] = await lireNonAppliquees();
    expect(garde).toMatchObject({ op_uuid: op, raison, entree: element });
    expect(garde.cible.startsWith(cible)).toBe(true);
    const entree = (await journal()).find((e) => e.action === ACTION_NON_APPLIQUEE);
    expect(entree).toMatchObject({ cible: garde.cible, details: raison });

    // Delivered again: neither kept nor journalled twice.
    await regler([element]);
    expect(await lireNonAppliquees()).toHaveLength(1);
    expect((await journal()).filter((e) => e.action === ACTION_NON_APPLIQUEE)).toHaveLength(1);
  });

  const livraisonRefusee = () => [
    upsert('op-1', { id: 'a-1' }),
    upsert('op-2', { id: 'a-refusee', nom_artiste: 'Refusée' }, { utilisateur: 'bintou' }),
    upsert('op-3', { id: 'a-3' }),
  ];

  it('une écriture refusée : toute la livraison est défaite, rien à confirmer', async () => {
    refuserCreation('a-refusee');
    const avant = await instantane();
    await expect(regler(livraisonRefusee())).rejects.toThrow();
    expect(await instantane()).toEqual(avant);
  });

  it('une par une ensuite : les autres passent, celle-ci est gardée avec l’erreur et confirmée', async () => {
    refuserCreation('a-refusee');
    const r = await reglerTirage(
      { mutations: livraisonRefusee(), comptes_maj: null, invitations_maj: null },
      { unParUn: true },
    );
    expect(r).toMatchObject({
      confirmees: ['op-1', 'op-2', 'op-3'],
      appliquees: 2,
      nonAppliquees: 1,
    });
    expect(await artiste('a-1')).toBeDefined();
    expect(await artiste('a-3')).toBeDefined();
    expect(await artiste('a-refusee')).toBeUndefined();
    expect(await lireNonAppliquees()).toMatchObject([
      {
        op_uuid: 'op-2',
        cible: `${ARTISTES}:a-refusee`,
        utilisateur: 'bintou',
        raison: `${PREFIXE_RAISON_ECRITURE}disque plein`,
      },
    ]);
    expect((await journal()).map((e) => [e.utilisateur, e.action, e.cible])).toEqual([
      ['awa', 'CREATION', `${ARTISTES}:a-1`],
      ['bintou', ACTION_NON_APPLIQUEE, `${ARTISTES}:a-refusee`],
      ['awa', 'CREATION', `${ARTISTES}:a-3`],
    ]);
  });

  it('une par une, ce qui ne peut être gardé nulle part n’est pas confirmé (le serveur le rendra)', async () => {
    refuserCreation('a-refusee');
    refuserMeta(CLE_WIFI_NON_APPLIQUEES);
    const r = await reglerTirage(
      {
        mutations: [upsert('op-1', { id: 'a-1' }), upsert('op-2', { id: 'a-refusee' })],
        comptes_maj: null,
        invitations_maj: null,
      },
      { unParUn: true },
    );
    expect(r.confirmees).toEqual(['op-1']);
    expect(await artiste('a-1')).toBeDefined();
    expect((await db.meta.get(CLE_OPS_WIFI_REGLEES))?.valeur).toEqual(['op-1']);
  });

  describe('sans le registre des op_uuid, rien de la livraison n’est écrit ni confirmé', () => {
    const equipe = {
      comptes_maj: [
        {
          id: 'c1',
          sel_hex: 's2',
          pin_hash_hex: 'p',
          mot_de_passe_hash_hex: 'm',
          premier_acces: false,
          sel_hex_precedent: 's1',
        } as const,
      ],
      invitations_maj: [{ code: '111111', statut: 'reservee' }],
    };
    const livraison = [
      upsert('op-1', { id: 'a-1' }),
      upsert('op-2', { id: 'a-2', nom_artiste: 'Conflit' }, { version_base: 1 }),
      { op_uuid: 'op-5', type: 'renommer', table: ARTISTES },
      upsert('op-3', { id: 'r-1' }, { table: REPETITIONS }),
      suppression('op-4', 'a-1'),
    ];
    beforeEach(async () => {
      await enregistrer(ARTISTES, { id: 'a-2', nom_artiste: 'Bintou' }, 'chef');
      await enregistrer(ARTISTES, { id: 'a-2', nom_artiste: 'Bintou K.' }, 'chef');
      await db.comptes.put({ id: 'c1', sel_hex: 's1' } as unknown as Compte);
      await db.meta.put({ cle: CLE_INVITATIONS, valeur: [{ code: '111111', statut: 'active' }] });
      refuserMeta(CLE_OPS_WIFI_REGLEES);
    });

    it('d’un coup : les comptes et invitations sont défaits avec le reste', async () => {
      const avant = await instantane();
      await expect(reglerTirage({ mutations: livraison, ...equipe })).rejects.toThrow();
      expect(await instantane()).toEqual(avant);
    });

    it('une par une : seuls les comptes et invitations, qui n’en dépendent pas, sont posés', async () => {
      const avant = await instantane();
      const r = await reglerTirage({ mutations: livraison, ...equipe }, { unParUn: true });
      expect(r).toMatchObject({ confirmees: [], appliquees: 0, equipeChangee: true });
      const apres = await instantane();
      expect({ ...apres, comptes: avant.comptes, meta: avant.meta }).toEqual(avant);
      expect(await db.comptes.get('c1')).toMatchObject({ sel_hex: 's2' });
      expect(await lireInvitations()).toEqual([{ code: '111111', statut: 'reservee' }]);
    });
  });
});

describe('comptes et invitations changés sur le serveur', () => {
  const compte = (id: string, autres: Partial<Compte> = {}): Compte => ({
    id,
    identifiant: id,
    nom_affiche: id,
    nom_complet: `Nom ${id}`,
    role: 'operateur',
    sel_hex: 'sel-1',
    pin_hash_hex: 'pin-1',
    mot_de_passe_hash_hex: 'mdp-1',
    actif: true,
    premier_acces: true,
    cree_le: '2025-01-01T00:00:00.000Z',
    ...autres,
  });
  const maj = (id: string): MajCompte => ({
    id,
    sel_hex: 'sel-2',
    pin_hash_hex: 'pin-2',
    mot_de_passe_hash_hex: 'mdp-2',
    premier_acces: false,
    sel_hex_precedent: 'sel-1',
  });

  it.each<[string, Partial<Compte>, boolean]>([
    [
      'sel d’avant : les empreintes sont posées, rien d’autre',
      { role: 'gestionnaire', actif: false },
      true,
    ],
    ['déjà le nouveau sel', { sel_hex: 'sel-2', pin_hash_hex: 'pin-x' }, false],
    ['le propriétaire a réinitialisé le compte', { sel_hex: 'sel-owner' }, false],
  ])('%s', async (_nom, local, pose) => {
    const avant = compte('c1', local);
    await db.comptes.put(avant);
    const r = await regler([], { comptes_maj: [maj('c1'), maj('c-absent')] });
    expect(r.equipeChangee).toBe(pose);
    expect(await db.comptes.get('c1')).toEqual(
      pose
        ? {
            ...avant,
            sel_hex: 'sel-2',
            pin_hash_hex: 'pin-2',
            mot_de_passe_hash_hex: 'mdp-2',
            premier_acces: false,
          }
        : avant,
    );
    expect(await db.comptes.get('c-absent')).toBeUndefined();
    // The overlay comes at every pull while pending: a second one changes nothing.
    expect((await regler([], { comptes_maj: [maj('c1')] })).equipeChangee).toBe(false);
  });

  it('statuts d’invitation : seulement vers l’avant, les invitations du seul appareil maître restent', async () => {
    const invitation = (code: string, statut: string) =>
      ({ code, statut, identifiant: `i-${code}` }) as unknown as Invitation;
    const locales = [
      invitation('111111', 'active'),
      invitation('222222', 'consommee'),
      invitation('333333', 'annulee'),
      invitation('444444', 'reservee'),
      invitation('555555', 'active'),
      invitation('666666', 'active'),
    ];
    await db.meta.put({ cle: CLE_INVITATIONS, valeur: locales });
    const r = await regler([], {
      invitations_maj: [
        { code: '111111', statut: 'reservee' },
        { code: '222222', statut: 'reservee' },
        { code: '333333', statut: 'consommee' },
        { code: '444444', statut: 'expiree' },
        { code: '555555', statut: 'inconnu' },
        { code: '999999', statut: 'consommee' },
      ],
    });
    expect(r.equipeChangee).toBe(true);
    expect((await lireInvitations()).map((i) => [i.code, i.statut, i.identifiant])).toEqual([
      ['111111', 'reservee', 'i-111111'],
      ['222222', 'consommee', 'i-222222'],
      ['333333', 'annulee', 'i-333333'],
      ['444444', 'expiree', 'i-444444'],
      ['555555', 'active', 'i-555555'],
      ['666666', 'active', 'i-666666'],
    ]);
    expect(
      (await regler([], { invitations_maj: [{ code: '111111', statut: 'reservee' }] }))
        .equipeChangee,
    ).toBe(false);
  });

  it('rien à poser : ni écriture ni signal', async () => {
    const avant = await instantane();
    expect((await regler([], { comptes_maj: [], invitations_maj: [] })).equipeChangee).toBe(false);
    expect(await instantane()).toEqual(avant);
    expect(await db.meta.get(CLE_CONFLITS_WIFI)).toBeUndefined();
  });
});
