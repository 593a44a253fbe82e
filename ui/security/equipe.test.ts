import { viderBase } from '../test-setup';
import { beforeEach, describe, expect, it } from 'vitest';
import { db } from '../engine/db';
import { verifierJournal } from '../engine/journal';
import { deriverEmpreinte, type Compte } from './accounts';
import { verifierConnexion } from './connexion';
import {
  MESSAGE_FORMULAIRE_INCOMPLET,
  MESSAGE_IDENTIFIANT_PRIS,
  MESSAGE_PROPRIETAIRE_INTOUCHABLE,
  changerAccesCollaborateur,
  comptesOrdonnes,
  contenuDocumentEquipe,
  creerCollaborateur,
  invitationPourCompte,
  ligneCompte,
  messageNouvelleInvitation,
  nomFichierEquipe,
  refusSaisie,
  telephoneInitial,
  type SaisieCollaborateur,
} from './equipe';
import { CLE_INVITATIONS, MAX_INVITATIONS, creerInvitation, lireInvitations } from './invitations';

// Real PBKDF2 with few iterations: the same derivation, fast enough for many cases.
const deriverRapide = (secret: string, sel: string) => deriverEmpreinte(secret, sel, 1000);

const SAISIE: SaisieCollaborateur = {
  nomComplet: '  Awa Mabiala ',
  identifiant: ' AwaM ',
  pin: '012345',
  motDePasse: 'tam-tam',
  telephone: ' +242 06 123 45 67 ',
  role: 'gestionnaire',
};

const proprietaire: Compte = {
  id: 'id-chef',
  identifiant: 'Chef',
  nom_affiche: 'Chef',
  nom_complet: 'Chef Mampouya',
  role: 'proprietaire',
  sel_hex: '00'.repeat(16),
  pin_hash_hex: 'a'.repeat(64),
  actif: true,
  cree_le: '2026-01-01T00:00:00.000Z',
};

const journal = async () =>
  (await db.journal.orderBy('horodatage').toArray()).map((e) => [e.utilisateur, e.action, e.cible, e.details]);

describe('refusSaisie', () => {
  const existants = [{ identifiant: 'Chef' }, { identifiant: 'awa' }];
  it.each<[string, Partial<SaisieCollaborateur>, string | null]>([
    ['complete', { identifiant: 'koffi' }, null],
    ['empty full name', { identifiant: 'koffi', nomComplet: '   ' }, MESSAGE_FORMULAIRE_INCOMPLET],
    ['empty identifier', { identifiant: ' ' }, MESSAGE_FORMULAIRE_INCOMPLET],
    ['password of 5 characters', { identifiant: 'koffi', motDePasse: 'abcde' }, MESSAGE_FORMULAIRE_INCOMPLET],
    ['password of 6 spaces (not trimmed)', { identifiant: 'koffi', motDePasse: '      ' }, null],
    ['PIN of 5 digits', { identifiant: 'koffi', pin: '12345' }, MESSAGE_FORMULAIRE_INCOMPLET],
    ['PIN of 7 digits', { identifiant: 'koffi', pin: '1234567' }, MESSAGE_FORMULAIRE_INCOMPLET],
    ['PIN with a letter', { identifiant: 'koffi', pin: '12345a' }, MESSAGE_FORMULAIRE_INCOMPLET],
    // The form's completeness comes before the identifier's uniqueness.
    ['taken identifier and short password', { identifiant: 'awa', motDePasse: 'x' }, MESSAGE_FORMULAIRE_INCOMPLET],
    ['identifier taken, other case', { identifiant: 'AWA' }, MESSAGE_IDENTIFIANT_PRIS],
    ['identifier taken, spaces around', { identifiant: '  awa ' }, MESSAGE_IDENTIFIANT_PRIS],
    ["the owner's identifier in lower case", { identifiant: 'chef' }, MESSAGE_IDENTIFIANT_PRIS],
  ])('%s', (_cas, changement, message) => {
    expect(refusSaisie({ ...SAISIE, ...changement }, existants)).toBe(message);
  });
});

describe('creerCollaborateur', () => {
  beforeEach(async () => {
    await viderBase();
    await db.comptes.put(proprietaire);
  });

  it('stores the account, the invitation at the head of the list and the journal entry', async () => {
    const ancienne = creerInvitation('x', 'x', 'X', '', 'http://h', Date.now(), '999999');
    await db.meta.put({ cle: CLE_INVITATIONS, valeur: [ancienne] });

    const r = await creerCollaborateur(SAISIE, 'http://192.168.1.20:47820/', 'Chef', deriverRapide);
    if (!r.ok) throw new Error(r.message);
    expect(r.message).toBe(
      `Collaborateur créé (premier accès protégé). Invitation ${r.invitation.code} valable 15 minutes prête.`,
    );
    const stocke = await db.comptes.get(r.compte.id);
    expect(stocke).toEqual(r.compte);
    expect(stocke).toMatchObject({
      identifiant: 'awam',
      nom_affiche: 'awam',
      nom_complet: 'Awa Mabiala',
      role: 'gestionnaire',
      actif: true,
      premier_acces: true,
      telephone_whatsapp: '+242 06 123 45 67',
    });
    expect(stocke?.sel_hex).toMatch(/^[0-9a-f]{32}$/);
    // One salt for both hashes; no secret kept in clear anywhere in the record.
    expect(stocke?.pin_hash_hex).toBe(await deriverRapide('012345', stocke!.sel_hex));
    expect(stocke?.mot_de_passe_hash_hex).toBe(await deriverRapide('tam-tam', stocke!.sel_hex));
    expect(JSON.stringify(stocke)).not.toMatch(/012345|tam-tam/);

    expect(await lireInvitations()).toEqual([r.invitation, ancienne]);
    expect(r.invitation).toMatchObject({
      collaborateur_id: r.compte.id,
      identifiant: 'awam',
      nom_complet: 'Awa Mabiala',
      telephone_whatsapp: '+242 06 123 45 67',
      lien_local: `http://192.168.1.20:47820/rejoindre-equipe?invite=${r.invitation.code}`,
      statut: 'active',
    });
    expect(await journal()).toEqual([['Chef', 'AJOUT_COLLABORATEUR', 'awam', 'gestionnaire']]);
    expect((await verifierJournal()).intact).toBe(true);
  });

  it('keeps only the 30 newest invitations when it adds one', async () => {
    const pleines = Array.from({ length: MAX_INVITATIONS }, (_, i) =>
      creerInvitation('x', 'x', 'X', '', 'http://h', Date.now(), String(i).padStart(6, '0')),
    );
    await db.meta.put({ cle: CLE_INVITATIONS, valeur: pleines });
    const r = await creerCollaborateur(SAISIE, 'http://h', 'Chef', deriverRapide);
    const liste = await lireInvitations();
    expect(liste).toHaveLength(MAX_INVITATIONS);
    expect(liste[0].code).toBe(r.ok ? r.invitation.code : '');
    expect(liste.at(-1)?.code).toBe('000028');
  });

  it.each([
    ['a refused form', { pin: '123' }, MESSAGE_FORMULAIRE_INCOMPLET],
    ['an identifier that differs from an existing one only by case', { identifiant: 'CHEF' }, MESSAGE_IDENTIFIANT_PRIS],
  ])('stores nothing on %s', async (_cas, changement, message) => {
    expect(await creerCollaborateur({ ...SAISIE, ...changement }, 'http://h', 'Chef', deriverRapide)).toEqual({
      ok: false,
      message,
    });
    expect(await db.comptes.count()).toBe(1);
    expect(await lireInvitations()).toEqual([]);
    expect(await journal()).toEqual([]);
  });

  it('two creations of the same identifier at once store one account', async () => {
    const [a, b] = await Promise.all([
      creerCollaborateur(SAISIE, 'http://h', 'Chef', deriverRapide),
      creerCollaborateur({ ...SAISIE, identifiant: 'awam' }, 'http://h', 'Chef', deriverRapide),
    ]);
    expect([a.ok, b.ok].sort()).toEqual([false, true]);
    expect([a, b].find((r) => !r.ok)?.message).toBe(MESSAGE_IDENTIFIANT_PRIS);
    expect(await db.comptes.where('identifiant').equals('awam').count()).toBe(1);
    expect(await lireInvitations()).toHaveLength(1);
  });

  it.each([
    ['operateur', 'operateur'],
    ['lecteur', 'lecteur'],
    ['proprietaire', 'lecteur'],
  ] as const)('a role "%s" from the form is stored as "%s"', async (role, attendu) => {
    const r = await creerCollaborateur(
      { ...SAISIE, role: role as SaisieCollaborateur['role'] },
      'http://h',
      'Chef',
      deriverRapide,
    );
    expect(r.ok && r.compte.role).toBe(attendu);
  });
});

describe('revoking and reactivating', () => {
  beforeEach(async () => {
    await viderBase();
    await db.comptes.put(proprietaire);
  });

  it('revocation keeps the hashes; reactivation signs in again with the same PIN', async () => {
    // The real derivation, as the sign-in screen uses it.
    const r = await creerCollaborateur({ ...SAISIE, identifiant: 'koffi' }, 'http://h', 'Chef');
    if (!r.ok) throw new Error(r.message);
    const avant = await db.comptes.get(r.compte.id);

    expect(await changerAccesCollaborateur(r.compte.id, false, 'Chef')).toMatchObject({
      ok: true,
      message: 'Accès de koffi révoqué immédiatement.',
    });
    const revoque = await db.comptes.get(r.compte.id);
    expect(revoque).toEqual({ ...avant, actif: false });
    expect(await verifierConnexion('koffi', '012345', await db.comptes.toArray())).toEqual({
      ok: false,
      message: 'Ce compte a été révoqué par le Propriétaire.',
      pinErrone: false,
    });

    expect(await changerAccesCollaborateur(r.compte.id, true, 'Chef')).toMatchObject({
      ok: true,
      message: 'Compte koffi réactivé.',
    });
    expect(await db.comptes.get(r.compte.id)).toEqual(avant);
    expect(await verifierConnexion('KOFFI', '012345', await db.comptes.toArray())).toMatchObject({
      ok: true,
      compte: { id: r.compte.id },
    });

    expect(await journal()).toEqual([
      ['Chef', 'AJOUT_COLLABORATEUR', 'koffi', 'gestionnaire'],
      ['Chef', 'REVOCATION_COLLAB', 'koffi', 'gestionnaire'],
      ['Chef', 'REACTIVATION_COLLAB', 'koffi', 'gestionnaire'],
    ]);
  });

  it.each([
    ['revoke', false],
    ['reactivate', true],
  ])("never changes the owner's account (%s)", async (_cas, actif) => {
    expect(await changerAccesCollaborateur('id-chef', actif, 'Chef')).toEqual({
      ok: false,
      message: MESSAGE_PROPRIETAIRE_INTOUCHABLE,
    });
    expect(await db.comptes.get('id-chef')).toEqual(proprietaire);
    expect(await journal()).toEqual([]);
  });

  it('an unknown id changes nothing', async () => {
    expect((await changerAccesCollaborateur('absent', false, 'Chef')).ok).toBe(false);
    expect(await journal()).toEqual([]);
  });
});

describe('inviting again', () => {
  it("uses the account's identifier, name and number (empty when absent) and leaves the account alone", () => {
    const compte: Compte = { ...proprietaire, id: 'id-k', identifiant: 'koffi', nom_complet: 'Koffi B', role: 'lecteur' };
    const gele = Object.freeze({ ...compte });
    const inv = invitationPourCompte(gele, 'http://10.0.0.2:47820', Date.UTC(2026, 0, 1));
    expect(inv).toMatchObject({
      collaborateur_id: 'id-k',
      identifiant: 'koffi',
      nom_complet: 'Koffi B',
      telephone_whatsapp: '',
      lien_local: `http://10.0.0.2:47820/rejoindre-equipe?invite=${inv.code}`,
      expire_le: '2026-01-01T00:15:00.000Z',
    });
    expect(messageNouvelleInvitation(inv)).toBe(`Nouvelle invitation 15 minutes générée pour Koffi B : code ${inv.code}.`);
  });
});

describe('accounts table and document', () => {
  const collab = (identifiant: string, champs: Partial<Compte>): Compte => ({
    ...proprietaire,
    id: `id-${identifiant}`,
    identifiant,
    nom_complet: `Nom ${identifiant}`,
    role: 'operateur',
    premier_acces: true,
    ...champs,
  });
  const comptes = [
    collab('zoe', { actif: false, premier_acces: false, role: 'lecteur' }),
    collab('awa', { role: 'gestionnaire' }),
    proprietaire,
    collab('bema', { role: 'inconnu' as Compte['role'], premier_acces: false }),
  ];

  it('lists the owner first, then by identifier, with the table texts', () => {
    expect(
      comptesOrdonnes(comptes)
        .map(ligneCompte)
        .map((l) => [l.identifiant, l.nom, l.role, l.premierAcces, l.teintePremierAcces, l.statut, l.teinteStatut]),
    ).toEqual([
      ['Chef', 'Chef Mampouya', 'Propriétaire', '—', null, 'Actif', 'vert'],
      ['awa', 'Nom awa', 'Gestionnaire', 'À personnaliser', 'orange', 'Actif', 'vert'],
      ['bema', 'Nom bema', 'Lecteur', 'Personnalisé', 'vert', 'Actif', 'vert'],
      ['zoe', 'Nom zoe', 'Lecteur', 'Personnalisé', 'vert', 'Révoqué', 'rouge'],
    ]);
  });

  it('the access document: portrait, reference, date, five columns and their alignments', () => {
    const doc = contenuDocumentEquipe(comptes, { actif: false, urlBase: '' }, 'portrait', new Date(2026, 4, 3));
    expect(doc).toMatchObject({
      titre: "État des accès d'équipe & partage Wi-Fi local",
      sousTitre: 'Serveur Wi-Fi local arrêté',
      reference: 'EQP-FKR',
      dateDocument: '03/05/2026',
      orientation: 'portrait',
      entetes: ['Identifiant', 'Nom complet', 'Rôle', 'Premier accès', 'Statut'],
      alignements: ['left', 'left', 'center', 'center', 'center'],
      signable: true,
    });
    expect(doc.lignes[0]).toEqual(['Chef', 'Chef Mampouya', 'Propriétaire', '—', 'Actif']);
    expect(doc.lignes[3]).toEqual(['zoe', 'Nom zoe', 'Lecteur', 'Personnalisé', 'Révoqué']);
    expect(contenuDocumentEquipe([], { actif: true, urlBase: 'http://192.168.1.20:47820' }).sousTitre).toBe(
      'Serveur Wi-Fi actif : http://192.168.1.20:47820',
    );
  });

  it.each([
    ['portrait', 'Equipe-WiFi-fkr-portrait.pdf'],
    ['landscape', 'Equipe-WiFi-fkr-landscape.pdf'],
  ] as const)('file name in %s', (o, nom) => {
    expect(nomFichierEquipe(o)).toBe(nom);
  });
});

describe('telephone of a new member', () => {
  it.each([
    ['CG', '+242 '],
    ['CM', '+237 '],
    ['CD', '+243 '],
    ['FR', '+242 '],
  ])('the messaging number of a new member starts with the dialling code of %s', (pays, debut) => {
    expect(telephoneInitial(pays)).toBe(debut);
  });
});
