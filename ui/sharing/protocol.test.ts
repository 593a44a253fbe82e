// The wire types against the host's real server program on loopback: every answer the
// collaborator client and the main device will parse must pass its guard.
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  ERREURS_NATIVES,
  GARDES_REPONSES,
  REFUS,
  REFUS_SESSION,
  estConflit,
  estMajCompte,
  estMajInvitation,
  estMutationEnFile,
  estRaisonRefus,
  estRefus,
  estReponseConfirmation,
  estReponsePublication,
  estSessionWifi,
  estStatutServeur,
  estTirage,
  lireJson,
  type CheminApi,
  type Instantane,
  type RaisonRefus,
  type StatutServeur,
  type Tirage,
} from './protocol';

import type { Invitation } from '../security/invitations';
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

const TABLE = 'membres_troupe_danse';
let dossier = '';
let serveur: ServeurLan;
let statutDepart: unknown;
let base = '';

async function appeler(methode: 'GET' | 'POST', chemin: string, corps?: unknown, jeton?: string): Promise<Reponse> {
  const r = await fetch(`${base}${chemin}`, {
    method: methode,
    headers: {
      ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}),
      ...(methode === 'POST' ? { 'Content-Type': 'application/json' } : {}),
    },
    body: corps === undefined ? undefined : JSON.stringify(corps),
    signal: AbortSignal.timeout(DELAI_MS),
  });
  expect(r.headers.get('content-type')).toBe('application/json; charset=utf-8');
  return { statut: r.status, corps: await r.json() };
}

/** Publishes a snapshot as the main device does (through a file for the server-only program). */
async function publier(donnees: Instantane): Promise<void> {
  const fichier = path.join(dossier, `publie-${Date.now()}-${Math.random()}.json`);
  writeFileSync(fichier, JSON.stringify(donnees));
  expect(estReponsePublication(JSON.parse(await serveur.commande(`publier ${fichier}`)))).toBe(true);
}

/** The path of the first file named `nom` under `racine`, or null. */
function trouver(racine: string, nom: string): string | null {
  for (const e of readdirSync(racine, { withFileTypes: true })) {
    const chemin = path.join(racine, e.name);
    if (e.isFile() && e.name === nom) return chemin;
    if (e.isDirectory()) {
      const trouve = trouver(chemin, nom);
      if (trouve) return trouve;
    }
  }
  return null;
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

    // Store-owned members sent by the browser are not taken: the stored values stand.
    expect(
      await succes(
        '/api/wifi/mutate',
        'POST',
        {
          ...upsert,
          op_uuid: 'op-4',
          record: {
            id: 'a-1',
            nom: 'Awa B.',
            est_exemple: true,
            est_formation: true,
            version_enregistrement: 50,
            cree_le: '1999-01-01T00:00:00.000Z',
          },
          base_version: 3,
        },
        jeton,
      ),
    ).toMatchObject({
      record: {
        id: 'a-1',
        nom: 'Awa B.',
        op_uuid: 'op-4',
        version_enregistrement: 4,
        est_exemple: false,
        est_formation: false,
        cree_le: '2025-01-01T00:00:00.000Z',
      },
    });

    // The queue is handed over and kept until confirmed: the same entries at every pull.
    const tirage = lireJson(await serveur.commande('tirer'), estTirage) as Tirage;
    expect(tirage).not.toBeNull();
    expect(tirage.mutations.every(estMutationEnFile)).toBe(true);
    expect(tirage.mutations).toMatchObject([
      { op_uuid: 'op-1', type: 'upsert', utilisateur: 'nouveau', version_base: 0 },
      { op_uuid: 'op-2', type: 'delete', id: 'a-2', utilisateur: 'nouveau' },
      { op_uuid: 'op-4', type: 'upsert', utilisateur: 'nouveau', version_base: 3 },
    ]);
    expect(tirage.comptes_maj).toEqual([
      {
        id: 'c-neuf',
        sel_hex: 'sel2',
        pin_hash_hex: 'pin2',
        mot_de_passe_hash_hex: 'mdp2',
        premier_acces: false,
        sel_hex_precedent: 'sel-c-neuf',
      },
    ]);
    expect(tirage.invitations_maj).toEqual([{ code: '111111', statut: 'consommee' }]);
    expect(tirage.sessions).toHaveLength(1);
    expect(tirage.erreur_etat).toBe('');
    expect(lireJson(await serveur.commande('tirer'), estTirage)).toEqual(tirage);

    const confirmation = lireJson(await serveur.commande('confirmer op-1 op-2 op-inconnue'), estReponseConfirmation);
    expect(confirmation).toEqual({ ok: true, restantes: 1, erreur_etat: '' });
    expect(lireJson(await serveur.commande('tirer'), estTirage)?.mutations).toMatchObject([{ op_uuid: 'op-4' }]);
    expect(lireJson(await serveur.commande('confirmer op-4'), estReponseConfirmation)).toEqual({
      ok: true,
      restantes: 0,
      erreur_etat: '',
    });

    // The overlays stay pending until the main device's own lists have taken them.
    expect(lireJson(await serveur.commande('tirer'), estTirage)).toMatchObject({
      mutations: [],
      comptes_maj: [{ id: 'c-neuf' }],
      invitations_maj: [{ code: '111111' }],
    });
    const pris = instantane(Date.now());
    const repris = {
      ...pris,
      comptes: pris.comptes.map((c) =>
        c.id === 'c-neuf'
          ? { ...c, sel_hex: 'sel2', pin_hash_hex: 'pin2', mot_de_passe_hash_hex: 'mdp2', premier_acces: false }
          : c,
      ),
      invitations: pris.invitations.map((i) => (i.code === '111111' ? { ...i, statut: 'consommee' as const } : i)),
    };
    const fichierRepris = path.join(dossier, 'repris.json');
    writeFileSync(fichierRepris, JSON.stringify(repris));
    expect(estReponsePublication(JSON.parse(await serveur.commande(`publier ${fichierRepris}`)))).toBe(true);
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
        () => appeler('POST', '/api/wifi/mutate', { type: 'upsert', table: TABLE, op_uuid: 'o' }, lecteur.token),
        403,
        REFUS.roleLecteur,
      ],
      [
        'suppression d’un opérateur',
        () =>
          appeler('POST', '/api/wifi/mutate', { type: 'delete', table: TABLE, op_uuid: 'o', id: 'x' }, operateur.token),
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
        () => appeler('POST', '/api/wifi/mutate', { type: 'x', table: TABLE, op_uuid: 'o4' }, operateur.token),
        400,
        REFUS.typeInconnu,
      ],
      [
        'sans enregistrement',
        () => appeler('POST', '/api/wifi/mutate', { type: 'upsert', table: TABLE, op_uuid: 'o5' }, operateur.token),
        400,
        REFUS.enregistrementManquant,
      ],
      [
        'enregistrement sans id',
        () =>
          appeler(
            'POST',
            '/api/wifi/mutate',
            { type: 'upsert', table: TABLE, op_uuid: 'o6', record: {} },
            operateur.token,
          ),
        400,
        REFUS.identifiantEnregistrementManquant,
      ],
      [
        'table hors des registres publiés',
        () =>
          appeler(
            'POST',
            '/api/wifi/mutate',
            { type: 'upsert', table: 'comptes', op_uuid: 'o7', record: { id: 'c-pirate', role: 'proprietaire' } },
            operateur.token,
          ),
        400,
        REFUS.tableInconnue,
      ],
      [
        'fiche de plus de 256 Kio',
        () =>
          appeler(
            'POST',
            '/api/wifi/mutate',
            { type: 'upsert', table: TABLE, op_uuid: 'o8', record: { id: 'a-9', notes: 'n'.repeat(256 * 1024) } },
            operateur.token,
          ),
        413,
        REFUS.ficheTropVolumineuse,
      ],
      [
        'propriétaire par le Wi-Fi',
        () =>
          appeler('POST', '/api/wifi/login', {
            identifiant: 'chef',
            pin_hash_hex: 'pin-c-prop',
            mot_de_passe_hash_hex: '',
            device_label: 'Itel',
          }),
        403,
        REFUS.compteSansWifi,
      ],
      ['sel du propriétaire', () => appeler('GET', '/api/wifi/salt?identifiant=chef'), 403, REFUS.compteSansWifi],
    ];
    for (const [nom, requete, statut, texte] of cas) {
      const r = await requete();
      expect([nom, r.statut, r.corps]).toEqual([nom, statut, { ok: false, erreur: texte }]);
      expect(estRefus(r.corps) && estRaisonRefus(r.corps.erreur), nom).toBe(true);
    }
  });
  it('la liste du propriétaire l’emporte : réinitialisation, annulation et désactivation', async () => {
    const depart = instantane(Date.now());
    const invitation = { ...depart.invitations[0], code: '333333', collaborateur_id: 'c-deux', identifiant: 'deux' };
    const avec = (comptes: Instantane['comptes'], statut: Invitation['statut']): Instantane => ({
      ...depart,
      comptes,
      invitations: [...depart.invitations, { ...invitation, statut }],
    });
    const deux = compte('c-deux', 'deux', 'operateur', { premier_acces: true });
    await publier(avec([...depart.comptes, deux], 'active'));

    expect(await succes('/api/wifi/rejoindre', 'POST', { code: '333333', device_label: 'Itel' })).toMatchObject({
      identifiant: 'deux',
    });
    const premier = (await succes('/api/wifi/login', 'POST', {
      identifiant: 'deux',
      pin_hash_hex: 'pin-c-deux',
      mot_de_passe_hash_hex: 'mdp-c-deux',
      nouveau_sel_hex: 'sel-d2',
      nouveau_pin_hash_hex: 'pin-d2',
      nouveau_mdp_hash_hex: 'mdp-d2',
      device_label: 'Itel',
    })) as { token: string };
    const avant = lireJson(await serveur.commande('tirer'), estTirage);
    expect(avant?.comptes_maj).toContainEqual(expect.objectContaining({ id: 'c-deux', sel_hex_precedent: 'sel-c-deux' }));
    expect(avant?.invitations_maj).toContainEqual({ code: '333333', statut: 'reservee' });

    // The owner resets the account and cancels the invitation meanwhile: those decisions stand.
    await publier(avec([...depart.comptes, { ...deux, sel_hex: 'sel-proprietaire' }], 'annulee'));
    const apres = lireJson(await serveur.commande('tirer'), estTirage);
    expect(apres?.comptes_maj ?? []).not.toContainEqual(expect.objectContaining({ id: 'c-deux' }));
    expect(apres?.invitations_maj ?? []).not.toContainEqual(expect.objectContaining({ code: '333333' }));
    expect(await succes('/api/wifi/salt', 'GET', undefined, undefined, '?identifiant=deux')).toMatchObject({
      sel_hex: 'sel-proprietaire',
    });
    const annulee = await appeler('POST', '/api/wifi/rejoindre', { code: '333333', device_label: 'Itel' });
    expect([annulee.statut, annulee.corps]).toEqual([400, { ok: false, erreur: REFUS.inviteAnnulee }]);

    // An account the owner turns off loses its sessions at once.
    expect((await appeler('GET', '/api/wifi/snapshot', undefined, premier.token)).statut).toBe(200);
    await publier(avec([...depart.comptes, { ...deux, sel_hex: 'sel-proprietaire', actif: false }], 'annulee'));
    const coupee = await appeler('GET', '/api/wifi/snapshot', undefined, premier.token);
    expect(coupee.statut).toBe(401);
    expect(estRefus(coupee.corps) && REFUS_SESSION.includes(coupee.corps.erreur as RaisonRefus)).toBe(true);
  });

  it('un fichier d’état qui ne s’écrit plus est dit au tirage, à la confirmation et au statut', async () => {
    const fichier = trouver(path.join(dossier, 'etat'), 'wifi_state.json');
    expect(fichier).not.toBeNull();
    const dossierEtat = path.dirname(fichier ?? '');
    // A plain file where the state folder was: every write fails, whoever runs the test.
    rmSync(dossierEtat, { recursive: true, force: true });
    writeFileSync(dossierEtat, 'pas un dossier');
    try {
      const connexion = (await succes('/api/wifi/login', 'POST', {
        identifiant: 'bakary',
        pin_hash_hex: 'pin-c-oper',
        mot_de_passe_hash_hex: 'mdp-c-oper',
        device_label: 'Itel',
      })) as { token: string };
      await succes(
        '/api/wifi/mutate',
        'POST',
        { type: 'upsert', table: TABLE, op_uuid: 'op-etat', record: { id: 'a-etat' }, base_version: 0 },
        connexion.token,
      );
      const prefixe = `${ERREURS_NATIVES.etatNonEcrit} `;
      const tirage = lireJson(await serveur.commande('tirer'), estTirage);
      expect(tirage?.erreur_etat.startsWith(prefixe)).toBe(true);
      expect(tirage?.mutations).toContainEqual(expect.objectContaining({ op_uuid: 'op-etat' }));
      expect(lireJson(await serveur.commande('etat'), estStatutServeur)?.erreur_etat.startsWith(prefixe)).toBe(true);
      const refusee = lireJson(await serveur.commande('confirmer op-etat'), estReponseConfirmation);
      expect(refusee?.erreur_etat.startsWith(prefixe)).toBe(true);
      // Confirmed entries leave memory even when the file cannot be written.
      expect(lireJson(await serveur.commande('tirer'), estTirage)?.mutations).toEqual([]);
    } finally {
      rmSync(dossierEtat, { force: true });
    }
    // The next write succeeds: the error is gone.
    expect(lireJson(await serveur.commande('confirmer'), estReponseConfirmation)).toEqual({
      ok: true,
      restantes: 0,
      erreur_etat: '',
    });
    expect(lireJson(await serveur.commande('etat'), estStatutServeur)?.erreur_etat).toBe('');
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
    erreur_etat: '',
  };
  const tirage = {
    mutations: [],
    comptes_maj: null,
    invitations_maj: null,
    sessions: [],
    revision: 1,
    erreur_etat: '',
  };
  const majCompte = {
    id: 'c',
    sel_hex: 's2',
    pin_hash_hex: 'p2',
    mot_de_passe_hash_hex: 'm2',
    premier_acces: false,
    sel_hex_precedent: 's1',
  };

  it.each<[string, (v: unknown) => boolean, unknown, boolean]>([
    ['statut valide', estStatutServeur, statut, true],
    ['port en texte', estStatutServeur, { ...statut, port: '47820' }, false],
    ['port hors plage', estStatutServeur, { ...statut, port: 70000 }, false],
    ['session sans jeton', estStatutServeur, { ...statut, sessions: [{ ...session, token: '' }] }, false],
    ['session à l’heure négative', estSessionWifi, { ...session, cree_le_ms: -1 }, false],
    ['statut sans erreur d’état', estStatutServeur, { ...statut, erreur_etat: undefined }, false],
    ['statut avec erreur d’état', estStatutServeur, { ...statut, erreur_etat: 'Écriture…' }, true],
    ['tirage valide', estTirage, tirage, true],
    ['mutations absentes', estTirage, { ...tirage, mutations: undefined }, false],
    ['comptes_maj qui n’est pas une liste', estTirage, { ...tirage, comptes_maj: {} }, false],
    ['compte sans id', estTirage, { ...tirage, comptes_maj: [{ identifiant: 'x' }] }, false],
    ['tirage sans erreur d’état', estTirage, { ...tirage, erreur_etat: null }, false],
    ['mises à jour du serveur', estTirage, { ...tirage, comptes_maj: [majCompte], invitations_maj: [{ code: '1', statut: 'reservee' }] }, true],
    ['compte entier au lieu de sa mise à jour', estTirage, { ...tirage, comptes_maj: [{ id: 'c', identifiant: 'x' }] }, false],
    ['mise à jour sans sel d’avant', estMajCompte, { ...majCompte, sel_hex_precedent: undefined }, false],
    ['mise à jour qui rouvre le premier accès', estMajCompte, { ...majCompte, premier_acces: true }, false],
    ['statut d’invitation sans code', estMajInvitation, { statut: 'reservee' }, false],
    ['confirmation', estReponseConfirmation, { ok: true, restantes: 2, erreur_etat: '' }, true],
    ['confirmation sans restantes', estReponseConfirmation, { ok: true, erreur_etat: '' }, false],
    ['confirmation refusée', estReponseConfirmation, { ok: false, restantes: 0, erreur_etat: '' }, false],
    ['upsert', estMutationEnFile, { op_uuid: 'o', type: 'upsert', table: 't', record: { id: 'r' } }, true],
    ['upsert et sa base', estMutationEnFile, { op_uuid: 'o', type: 'upsert', table: 't', record: { id: 'r' }, version_base: 3 }, true],
    ['base négative', estMutationEnFile, { op_uuid: 'o', type: 'upsert', table: 't', record: { id: 'r' }, version_base: -1 }, false],
    ['base en texte', estMutationEnFile, { op_uuid: 'o', type: 'upsert', table: 't', record: { id: 'r' }, version_base: '3' }, false],
    ['op_uuid vide', estMutationEnFile, { op_uuid: '', type: 'delete', table: 't', id: 'r' }, false],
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
