// The wire types against the host's real server program on loopback: every answer the
// collaborator client and the main device will parse must pass its guard.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  ERREURS_NATIVES,
  GARDES_REPONSES,
  REFUS,
  estConflit,
  estMutationEnFile,
  estRaisonRefus,
  estRefus,
  estReponsePublication,
  estSessionWifi,
  estStatutServeur,
  estTirage,
  lireJson,
  type CheminApi,
  type Instantane,
  type StatutServeur,
  type Tirage,
} from './protocol';

import { DELAI_SERVEUR_MS as DELAI_MS, demarrerServeurLan, type ServeurLan } from './serveurLan.test-utils';

const compte = (
  id: string,
  identifiant: string,
  role: 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur',
  autres: Partial<Instantane['comptes'][number]> = {},
): Instantane['comptes'][number] => ({
  id,
  identifiant,
  nom_affiche: identifiant,
  nom_complet: `Nom ${identifiant}`,
  role,
  sel_hex: `sel-${id}`,
  pin_hash_hex: `pin-${id}`,
  mot_de_passe_hash_hex: `mdp-${id}`,
  actif: true,
  premier_acces: false,
  cree_le: '2025-01-01T00:00:00.000Z',
  ...autres,
});

// Typed as the main device builds it: the fixture itself checks the snapshot type.
function instantane(maintenantMs: number): Instantane {
  return {
    app_nom: 'OKAPIX Folkora Pro',
    app_version: '2.1.0',
    identifiant_paquet: 'com.okapix.folkora',
    structure: { nomOrganisme: 'Troupe Lokolé' },
    comptes: [
      compte('c-prop', 'chef', 'proprietaire', { mot_de_passe_hash_hex: '' }),
      compte('c-oper', 'bakary', 'operateur'),
      compte('c-lect', 'lecteur', 'lecteur'),
      compte('c-neuf', 'nouveau', 'gestionnaire', { premier_acces: true }),
      compte('c-ancien', 'ancien', 'operateur', { actif: false }),
    ],
    invitations: [
      {
        code: '111111',
        collaborateur_id: 'c-neuf',
        identifiant: 'nouveau',
        nom_complet: 'Nom nouveau',
        telephone_whatsapp: '',
        lien_local: 'okapix://localhost/rejoindre-equipe?invite=111111',
        cree_le: new Date(maintenantMs).toISOString(),
        expire_le: new Date(maintenantMs + 900_000).toISOString(),
        expire_le_ms: maintenantMs + 900_000,
        statut: 'active',
      },
      {
        code: '222222',
        collaborateur_id: 'c-oper',
        identifiant: 'bakary',
        nom_complet: 'Nom bakary',
        telephone_whatsapp: '',
        lien_local: 'okapix://localhost/rejoindre-equipe?invite=222222',
        cree_le: new Date(maintenantMs).toISOString(),
        expire_le: new Date(maintenantMs + 900_000).toISOString(),
        expire_le_ms: maintenantMs + 900_000,
        statut: 'consommee',
      },
    ],
    tables: {
      membres_troupe_danse: [
        {
          id: 'a-1',
          op_uuid: 'op-a-1',
          version_enregistrement: 3,
          cree_le: '2025-01-01T00:00:00.000Z',
          modifie_le: '2025-01-02T00:00:00.000Z',
          est_exemple: false,
          est_formation: false,
          nom: 'Awa',
        },
      ],
    },
    tombstones: [],
  };
}

interface Reponse {
  statut: number;
  corps: unknown;
}

let dossier = '';
let serveur: ServeurLan;
let statutDepart: unknown;
let base = '';

async function appeler(methode: 'GET' | 'POST', chemin: string, corps?: unknown, jeton?: string): Promise<Reponse> {
  const r = await fetch(`${base}${chemin}`, {
    method: methode,
    headers: jeton ? { Authorization: `Bearer ${jeton}` } : {},
    body: corps === undefined ? undefined : JSON.stringify(corps),
    signal: AbortSignal.timeout(DELAI_MS),
  });
  expect(r.headers.get('content-type')).toBe('application/json; charset=utf-8');
  return { statut: r.status, corps: await r.json() };
}

/** A 200 answer that passes the guard of its endpoint. */
async function succes<C extends CheminApi>(
  chemin: C,
  methode: 'GET' | 'POST',
  corps?: unknown,
  jeton?: string,
  requete = '',
) {
  const r = await appeler(methode, chemin + requete, corps, jeton);
  expect(r.statut, JSON.stringify(r.corps)).toBe(200);
  const garde = GARDES_REPONSES[chemin];
  expect(garde(r.corps), `${chemin} : ${JSON.stringify(r.corps)}`).toBe(true);
  return r.corps as Parameters<typeof garde>[0] & object;
}

beforeAll(async () => {
  dossier = mkdtempSync(path.join(tmpdir(), 'okapix-protocole-'));
  ({ serveur, statut: statutDepart } = await demarrerServeurLan(dossier, instantane(Date.now())));
  const statut = statutDepart as StatutServeur;
  base = `http://127.0.0.1:${statut.port}`;
});

afterAll(async () => {
  await serveur?.fin();
  if (dossier) rmSync(dossier, { recursive: true, force: true });
});

describe('les types du fil face au programme serveur réel', () => {
  it('statut de départ, info, sel et invitation', async () => {
    expect(estStatutServeur(statutDepart)).toBe(true);
    expect(statutDepart).toMatchObject({ actif: true, ip: '127.0.0.1', sessions: [] });
    expect((statutDepart as StatutServeur).url_base).toBe(base);

    expect(await succes('/api/wifi/info', 'GET')).toMatchObject({ structure_nom: 'Troupe Lokolé' });
    expect(await succes('/api/wifi/salt', 'GET', undefined, undefined, '?identifiant=%20Bakary')).toMatchObject({
      sel_hex: 'sel-c-oper',
      a_mot_de_passe: true,
    });
    expect(await succes('/api/wifi/rejoindre', 'POST', { code: '111111', device_label: 'Tecno' })).toMatchObject({
      identifiant: 'nouveau',
      premier_acces: true,
    });
  });

  it('connexion, instantané, mutations, conflit, tirage, publication et révocation', async () => {
    const connexion = (await succes('/api/wifi/login', 'POST', {
      identifiant: 'nouveau',
      pin_hash_hex: 'pin-c-neuf',
      mot_de_passe_hash_hex: 'mdp-c-neuf',
      code_invite: '111111',
      nouveau_sel_hex: 'sel2',
      nouveau_pin_hash_hex: 'pin2',
      nouveau_mdp_hash_hex: 'mdp2',
      device_label: 'Tecno Spark',
    })) as { token: string };
    const jeton = connexion.token;

    const vue = (await succes('/api/wifi/snapshot', 'GET', undefined, jeton)) as {
      tables: Record<string, unknown[]>;
    };
    expect(vue.tables.membres_troupe_danse).toHaveLength(1);

    const upsert = {
      type: 'upsert',
      table: 'membres_troupe_danse',
      op_uuid: 'op-1',
      record: { id: 'a-2', nom: 'Mamadou' },
      base_version: 0,
    };
    expect(await succes('/api/wifi/mutate', 'POST', upsert, jeton)).toMatchObject({
      record: { id: 'a-2', version_enregistrement: 1, op_uuid: 'op-1' },
    });
    expect(await succes('/api/wifi/mutate', 'POST', upsert, jeton)).toMatchObject({
      idempotent: true,
    });
    const suppression = {
      type: 'delete',
      table: 'membres_troupe_danse',
      op_uuid: 'op-2',
      id: 'a-2',
    };
    await succes('/api/wifi/mutate', 'POST', suppression, jeton);

    const conflit = await appeler(
      'POST',
      '/api/wifi/mutate',
      { ...upsert, op_uuid: 'op-3', record: { id: 'a-1', nom: 'Awa B.' }, base_version: 2 },
      jeton,
    );
    expect(conflit.statut).toBe(409);
    expect(estConflit(conflit.corps)).toBe(true);
    expect(conflit.corps).toMatchObject({
      erreur: REFUS.conflitVersion,
      current: { id: 'a-1', nom: 'Awa' },
    });

    const tirage = lireJson(await serveur.commande('tirer'), estTirage) as Tirage;
    expect(tirage).not.toBeNull();
    expect(tirage.mutations).toHaveLength(2);
    expect(tirage.mutations.every(estMutationEnFile)).toBe(true);
    expect(tirage.mutations).toMatchObject([
      { type: 'upsert', utilisateur: 'nouveau' },
      { type: 'delete', id: 'a-2', utilisateur: 'nouveau' },
    ]);
    expect(tirage.comptes_maj?.find((c) => c.id === 'c-neuf')).toMatchObject({
      sel_hex: 'sel2',
      premier_acces: false,
    });
    expect(tirage.invitations_maj?.[0].statut).toBe('consommee');
    expect(tirage.sessions).toHaveLength(1);
    expect(lireJson(await serveur.commande('tirer'), estTirage)).toMatchObject({
      mutations: [],
      comptes_maj: null,
      invitations_maj: null,
    });

    const etat = lireJson(await serveur.commande('etat'), estStatutServeur);
    expect(etat?.sessions.map((s) => s.device_label)).toEqual(['Tecno Spark']);

    const publie = path.join(dossier, 'publie.json');
    writeFileSync(publie, JSON.stringify(instantane(Date.now())));
    expect(estReponsePublication(JSON.parse(await serveur.commande(`publier ${publie}`)))).toBe(true);
    const invalide = path.join(dossier, 'invalide.json');
    writeFileSync(invalide, '{"tables": ');
    const refusPublication = JSON.parse(await serveur.commande(`publier ${invalide}`)) as {
      erreur: string;
    };
    expect(refusPublication.erreur.startsWith(`${ERREURS_NATIVES.instantaneInvalide} `)).toBe(true);

    // The status hands the owner a revocation handle for each session.
    expect(JSON.parse(await serveur.commande(`revoquer ${etat?.sessions[0].token ?? ''}`))).toEqual({ ok: true });
    const apres = await appeler('GET', '/api/wifi/snapshot', undefined, jeton);
    expect([apres.statut, apres.corps]).toEqual([401, { ok: false, erreur: REFUS.sessionRevoquee }]);
    expect(await succes('/api/wifi/logout', 'POST', undefined, jeton)).toEqual({ ok: true });
  });

  it('chaque refus porte un texte connu du protocole', async () => {
    const lecteur = (await succes('/api/wifi/login', 'POST', {
      identifiant: 'lecteur',
      pin_hash_hex: 'pin-c-lect',
      mot_de_passe_hash_hex: 'mdp-c-lect',
      device_label: 'Itel',
    })) as { token: string };
    const operateur = (await succes('/api/wifi/login', 'POST', {
      identifiant: 'bakary',
      pin_hash_hex: 'pin-c-oper',
      mot_de_passe_hash_hex: 'mdp-c-oper',
      device_label: 'Itel',
    })) as { token: string };
    const cas: [string, () => Promise<Reponse>, number, string][] = [
      ['sans jeton', () => appeler('GET', '/api/wifi/snapshot'), 401, REFUS.jetonManquant],
      [
        'jeton inconnu',
        () => appeler('GET', '/api/wifi/snapshot', undefined, 'f'.repeat(64)),
        401,
        REFUS.sessionInconnue,
      ],
      ['sel inconnu', () => appeler('GET', '/api/wifi/salt?identifiant=personne'), 404, REFUS.selIntrouvable],
      ['sel révoqué', () => appeler('GET', '/api/wifi/salt?identifiant=ancien'), 403, REFUS.compteRevoque],
      [
        'invitation inconnue',
        () => appeler('POST', '/api/wifi/rejoindre', { code: '999999' }),
        404,
        REFUS.inviteIntrouvable,
      ],
      [
        'invitation utilisée',
        () => appeler('POST', '/api/wifi/rejoindre', { code: '222222' }),
        400,
        REFUS.inviteUtilisee,
      ],
      [
        'identifiant inconnu',
        () => appeler('POST', '/api/wifi/login', { identifiant: 'x' }),
        401,
        REFUS.connexionIdentifiantInconnu,
      ],
      [
        'compte révoqué',
        () => appeler('POST', '/api/wifi/login', { identifiant: 'ancien' }),
        403,
        REFUS.connexionCompteRevoque,
      ],
      [
        'PIN faux',
        () => appeler('POST', '/api/wifi/login', { identifiant: 'bakary', pin_hash_hex: 'x' }),
        401,
        REFUS.pinIncorrect,
      ],
      [
        'mot de passe faux',
        () => appeler('POST', '/api/wifi/login', { identifiant: 'bakary', pin_hash_hex: 'pin-c-oper' }),
        401,
        REFUS.motDePasseIncorrect,
      ],
      [
        'lecteur',
        () => appeler('POST', '/api/wifi/mutate', { type: 'upsert', table: 't', op_uuid: 'o' }, lecteur.token),
        403,
        REFUS.roleLecteur,
      ],
      [
        'suppression d’un opérateur',
        () =>
          appeler('POST', '/api/wifi/mutate', { type: 'delete', table: 't', op_uuid: 'o', id: 'x' }, operateur.token),
        403,
        REFUS.roleOperateurSuppression,
      ],
      [
        'mutation incomplète',
        () => appeler('POST', '/api/wifi/mutate', { type: 'upsert' }, operateur.token),
        400,
        REFUS.mutationIncomplete,
      ],
      [
        'type inconnu',
        () => appeler('POST', '/api/wifi/mutate', { type: 'x', table: 't', op_uuid: 'o4' }, operateur.token),
        400,
        REFUS.typeInconnu,
      ],
      [
        'sans enregistrement',
        () => appeler('POST', '/api/wifi/mutate', { type: 'upsert', table: 't', op_uuid: 'o5' }, operateur.token),
        400,
        REFUS.enregistrementManquant,
      ],
      [
        'enregistrement sans id',
        () =>
          appeler(
            'POST',
            '/api/wifi/mutate',
            { type: 'upsert', table: 't', op_uuid: 'o6', record: {} },
            operateur.token,
          ),
        400,
        REFUS.identifiantEnregistrementManquant,
      ],
    ];
    for (const [nom, requete, statut, texte] of cas) {
      const r = await requete();
      expect([nom, r.statut, r.corps]).toEqual([nom, statut, { ok: false, erreur: texte }]);
      expect(estRefus(r.corps) && estRaisonRefus(r.corps.erreur), nom).toBe(true);
    }
  });
});

describe('les gardes refusent ce qui ne suit pas le fil', () => {
  const session = {
    token: 'a'.repeat(64),
    compte_id: 'c',
    identifiant: 'i',
    nom_complet: 'n',
    role: 'operateur',
    device_label: 'Tecno',
    cree_le_ms: 1,
    derniere_activite_ms: 2,
    expire_le_ms: 3,
    revoquee: false,
  };
  const statut = {
    actif: true,
    ip: '127.0.0.1',
    port: 47820,
    url_base: 'http://127.0.0.1:47820',
    sessions: [session],
    revision: 2,
  };
  const tirage = {
    mutations: [],
    comptes_maj: null,
    invitations_maj: null,
    sessions: [],
    revision: 1,
  };

  it.each<[string, (v: unknown) => boolean, unknown, boolean]>([
    ['statut valide', estStatutServeur, statut, true],
    ['port en texte', estStatutServeur, { ...statut, port: '47820' }, false],
    ['port hors plage', estStatutServeur, { ...statut, port: 70000 }, false],
    ['session sans jeton', estStatutServeur, { ...statut, sessions: [{ ...session, token: '' }] }, false],
    ['session à l’heure négative', estSessionWifi, { ...session, cree_le_ms: -1 }, false],
    ['tirage valide', estTirage, tirage, true],
    ['mutations absentes', estTirage, { ...tirage, mutations: undefined }, false],
    ['comptes_maj qui n’est pas une liste', estTirage, { ...tirage, comptes_maj: {} }, false],
    ['compte sans id', estTirage, { ...tirage, comptes_maj: [{ identifiant: 'x' }] }, false],
    ['upsert', estMutationEnFile, { op_uuid: 'o', type: 'upsert', table: 't', record: { id: 'r' } }, true],
    ['upsert sans id', estMutationEnFile, { op_uuid: 'o', type: 'upsert', table: 't', record: {} }, false],
    ['delete sans id', estMutationEnFile, { op_uuid: 'o', type: 'delete', table: 't' }, false],
    ['table vide', estMutationEnFile, { op_uuid: 'o', type: 'delete', table: '', id: 'r' }, false],
    ['type inconnu', estMutationEnFile, { op_uuid: 'o', type: 'x', table: 't', id: 'r' }, false],
    [
      'utilisateur non texte',
      estMutationEnFile,
      { op_uuid: 'o', type: 'delete', table: 't', id: 'r', utilisateur: 3 },
      false,
    ],
    ['publication', estReponsePublication, { ok: true, revision: 4 }, true],
    ['publication refusée', estReponsePublication, { ok: false, revision: 0 }, false],
    ['conflit sans fiche', estConflit, { ok: false, erreur: 'x', conflict: true, revision: 1 }, false],
    [
      'instantané avec empreintes',
      GARDES_REPONSES['/api/wifi/snapshot'],
      {
        ok: true,
        revision: 1,
        structure: {},
        tables: {},
        tombstones: [],
        compte: { id: 'c', identifiant: 'i', pin_hash_hex: 'p' },
      },
      false,
    ],
  ])('%s', (_nom, garde, valeur, attendu) => {
    expect(garde(valeur)).toBe(attendu);
  });

  it('lireJson rend null pour un texte illisible ou refusé', () => {
    expect(lireJson('{"ok":true,"revision":3}', estReponsePublication)).toEqual({
      ok: true,
      revision: 3,
    });
    expect(lireJson('{', estReponsePublication)).toBeNull();
    expect(lireJson(null, estReponsePublication)).toBeNull();
    expect(lireJson('[]', estStatutServeur)).toBeNull();
  });
});
