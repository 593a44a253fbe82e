// Team accounts on the main device: creating a collaborator with an initial password and
// PIN, revoking and reactivating, and the texts of the accounts table.
import { aujourdhui } from '../engine/dates';
import { db } from '../engine/db';
import { maintenantIso, nouvelUuid } from '../engine/ids';
import { ajouterEntreeJournal } from '../engine/journal';
import { paysParCode } from '../engine/money';
import { deriverEmpreinte, genererSelHex, libelleRole, type CodeRole, type Compte } from './accounts';
import { ajouterInvitation, creerInvitation, ecrireInvitations, lireInvitations, type Invitation } from './invitations';
import { estPinValide } from './pin';

export type RoleCollaborateur = Exclude<CodeRole, 'proprietaire'>;

export const ROLE_INITIAL: RoleCollaborateur = 'operateur';
export const NOM_WIFI_INITIAL = 'Wi-Fi Équipe';
export const LONGUEUR_MOT_DE_PASSE_MIN = 6;

export const MESSAGE_FORMULAIRE_INCOMPLET =
  "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.";
export const MESSAGE_IDENTIFIANT_PRIS = 'Cet identifiant existe déjà sur cet appareil.';

/** Initial messaging number: the organisation country's dialling code and a space. */
export function telephoneInitial(paysCode: string): string {
  return `${paysParCode(paysCode).indicatif} `;
}

export interface SaisieCollaborateur {
  nomComplet: string;
  identifiant: string;
  pin: string;
  motDePasse: string;
  telephone: string;
  role: RoleCollaborateur;
}

const cleIdentifiant = (identifiant: unknown): string => String(identifiant ?? '').trim().toLowerCase();

/** The form's checks in their order: the first refusal's message, or null when it may be stored. */
export function refusSaisie(saisie: SaisieCollaborateur, comptes: readonly Pick<Compte, 'identifiant'>[]): string | null {
  if (
    saisie.nomComplet.trim() === '' ||
    saisie.identifiant.trim() === '' ||
    saisie.motDePasse.length < LONGUEUR_MOT_DE_PASSE_MIN ||
    !estPinValide(saisie.pin)
  ) {
    return MESSAGE_FORMULAIRE_INCOMPLET;
  }
  const cle = cleIdentifiant(saisie.identifiant);
  if (comptes.some((c) => cleIdentifiant(c.identifiant) === cle)) return MESSAGE_IDENTIFIANT_PRIS;
  return null;
}

/** Only the three collaborator roles can be given; anything else counts as "lecteur". */
function roleCollaborateur(role: unknown): RoleCollaborateur {
  return role === 'gestionnaire' || role === 'operateur' ? role : 'lecteur';
}

export type ResultatCreation =
  | { readonly ok: true; readonly compte: Compte; readonly invitation: Invitation; readonly message: string }
  | { readonly ok: false; readonly message: string };

/**
 * Stores the new account, its invitation at the head of the list and the journal entry
 * together: a refusal (or a failure) stores nothing. `utilisateur` is the journal's user.
 */
export async function creerCollaborateur(
  saisie: SaisieCollaborateur,
  urlBase: string,
  utilisateur: string,
  deriver: (secret: string, selHex: string) => Promise<string> = deriverEmpreinte,
): Promise<ResultatCreation> {
  const refus = refusSaisie(saisie, await db.comptes.toArray());
  if (refus) return { ok: false, message: refus };
  const identifiant = cleIdentifiant(saisie.identifiant);
  const sel = genererSelHex();
  // Derived before the transaction: IndexedDB transactions end while awaiting WebCrypto.
  const [pinHash, motDePasseHash] = await Promise.all([deriver(saisie.pin, sel), deriver(saisie.motDePasse, sel)]);
  const role = roleCollaborateur(saisie.role);
  const compte: Compte = {
    id: nouvelUuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: saisie.nomComplet.trim(),
    role,
    sel_hex: sel,
    pin_hash_hex: pinHash,
    mot_de_passe_hash_hex: motDePasseHash,
    actif: true,
    premier_acces: true,
    telephone_whatsapp: saisie.telephone.trim(),
    cree_le: maintenantIso(),
  };
  const invitation = creerInvitation(compte.id, identifiant, compte.nom_complet, compte.telephone_whatsapp ?? '', urlBase);
  return db.transaction('rw', db.comptes, db.meta, db.journal, async (): Promise<ResultatCreation> => {
    // Checked again here: another creation may have finished while the hashes were derived.
    const doublon = refusSaisie(saisie, await db.comptes.toArray());
    if (doublon) return { ok: false, message: doublon };
    await db.comptes.add(compte);
    await ecrireInvitations(ajouterInvitation(await lireInvitations(), invitation));
    await ajouterEntreeJournal(utilisateur, 'AJOUT_COLLABORATEUR', identifiant, role);
    return {
      ok: true,
      compte,
      invitation,
      message: `Collaborateur créé (premier accès protégé). Invitation ${invitation.code} valable 15 minutes prête.`,
    };
  });
}

/** "Inviter (15 min)": a new code for an existing account, which itself is not changed. */
export function invitationPourCompte(compte: Compte, urlBase: string, maintenantMs: number = Date.now()): Invitation {
  return creerInvitation(
    compte.id,
    compte.identifiant,
    compte.nom_complet,
    compte.telephone_whatsapp ?? '',
    urlBase,
    maintenantMs,
  );
}

export const messageNouvelleInvitation = (invitation: Invitation): string =>
  `Nouvelle invitation 15 minutes générée pour ${invitation.nom_complet} : code ${invitation.code}.`;

export type ResultatAcces =
  | { readonly ok: true; readonly compte: Compte; readonly message: string }
  | { readonly ok: false; readonly message: string };

export const MESSAGE_COMPTE_INTROUVABLE = 'Compte introuvable sur cet appareil.';
export const MESSAGE_PROPRIETAIRE_INTOUCHABLE = 'Le compte du propriétaire reste toujours actif.';

/**
 * Revokes (`actif` false) or reactivates a collaborator. Only the flag changes: salt and
 * hashes stay, so a reactivated account signs in with the same credentials. The owner's
 * account is never changed.
 */
export function changerAccesCollaborateur(id: string, actif: boolean, utilisateur: string): Promise<ResultatAcces> {
  return db.transaction('rw', db.comptes, db.journal, async (): Promise<ResultatAcces> => {
    const compte = await db.comptes.get(id);
    if (!compte) return { ok: false, message: MESSAGE_COMPTE_INTROUVABLE };
    if (compte.role === 'proprietaire') return { ok: false, message: MESSAGE_PROPRIETAIRE_INTOUCHABLE };
    const modifie: Compte = { ...compte, actif };
    await db.comptes.put(modifie);
    await ajouterEntreeJournal(
      utilisateur,
      actif ? 'REACTIVATION_COLLAB' : 'REVOCATION_COLLAB',
      compte.identifiant,
      String(compte.role),
    );
    return {
      ok: true,
      compte: modifie,
      message: actif
        ? `Compte ${compte.identifiant} réactivé.`
        : `Accès de ${compte.identifiant} révoqué immédiatement.`,
    };
  });
}

/** Accounts as the table lists them: the owner first, then the others by identifier. */
export function comptesOrdonnes(comptes: readonly Compte[]): Compte[] {
  const proprietaire = (c: Compte) => (c.role === 'proprietaire' ? 0 : 1);
  return [...comptes].sort(
    (a, b) => proprietaire(a) - proprietaire(b) || String(a.identifiant).localeCompare(String(b.identifiant), 'fr'),
  );
}

export type TeinteBadge = 'vert' | 'orange' | 'rouge' | 'gris';

/** One account's texts, shared by the screen's table, its phone cards and the document. */
export interface LigneCompte {
  readonly compte: Compte;
  readonly identifiant: string;
  readonly nom: string;
  readonly role: string;
  readonly premierAcces: string;
  /** Badge colour of "Premier accès"; null for the owner's dash. */
  readonly teintePremierAcces: TeinteBadge | null;
  readonly statut: string;
  readonly teinteStatut: TeinteBadge;
  readonly proprietaire: boolean;
  readonly actif: boolean;
}

export function ligneCompte(compte: Compte): LigneCompte {
  const proprietaire = compte.role === 'proprietaire';
  const actif = compte.actif !== false;
  const aPersonnaliser = compte.premier_acces === true;
  return {
    compte,
    identifiant: String(compte.identifiant ?? ''),
    nom: String(compte.nom_complet ?? ''),
    role: libelleRole(compte.role),
    premierAcces: proprietaire ? '—' : aPersonnaliser ? 'À personnaliser' : 'Personnalisé',
    teintePremierAcces: proprietaire ? null : aPersonnaliser ? 'orange' : 'vert',
    statut: actif ? 'Actif' : 'Révoqué',
    teinteStatut: actif ? 'vert' : 'rouge',
    proprietaire,
    actif,
  };
}

export const COLONNES_COMPTES = ['Identifiant', 'Nom', 'Rôle', 'Premier accès', 'Statut', 'Actions'] as const;

// ---------------------------------------------------------------- access-status document

export const TITRE_DOCUMENT_EQUIPE = "État des accès d'équipe & partage Wi-Fi local";
export const REFERENCE_EQUIPE = 'EQP-FKR';
export const BASE_FICHIER_EQUIPE = 'Equipe-WiFi-fkr';
export const ENTETES_DOCUMENT_EQUIPE = ['Identifiant', 'Nom complet', 'Rôle', 'Premier accès', 'Statut'] as const;
export const ALIGNEMENTS_DOCUMENT_EQUIPE = ['left', 'left', 'center', 'center', 'center'] as const;

export type OrientationEquipe = 'portrait' | 'landscape';

export const nomFichierEquipe = (orientation: OrientationEquipe): string =>
  `${BASE_FICHIER_EQUIPE}-${orientation}.pdf`;

export const sousTitreEquipe = (serveur: { actif: boolean; urlBase: string }): string =>
  serveur.actif ? `Serveur Wi-Fi actif : ${serveur.urlBase}` : 'Serveur Wi-Fi local arrêté';

/**
 * The document's own part (title, reference, date, table); the screen adds the
 * organisation settings and hands it to the list-document builder.
 */
export function contenuDocumentEquipe(
  comptes: readonly Compte[],
  serveur: { actif: boolean; urlBase: string },
  orientation: OrientationEquipe = 'portrait',
  maintenant: Date = new Date(),
) {
  return {
    titre: TITRE_DOCUMENT_EQUIPE,
    sousTitre: sousTitreEquipe(serveur),
    reference: REFERENCE_EQUIPE,
    dateDocument: aujourdhui(maintenant),
    orientation,
    entetes: [...ENTETES_DOCUMENT_EQUIPE],
    lignes: comptesOrdonnes(comptes)
      .map(ligneCompte)
      .map((l) => [l.identifiant, l.nom, l.role, l.premierAcces, l.statut]),
    alignements: [...ALIGNEMENTS_DOCUMENT_EQUIPE],
    signable: true,
  };
}
