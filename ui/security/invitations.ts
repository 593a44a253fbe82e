// Team invitations: a 6-digit code valid 15 minutes, its link and its ready-made message,
// and the list of the 30 newest kept in the database's `meta` table.
import { db } from '../engine/db';
import { ajouterEntreeJournal } from '../engine/journal';
import { deux } from '../engine/dates';

export type StatutInvitation = 'active' | 'reservee' | 'consommee' | 'expiree' | 'annulee';

export interface Invitation {
  code: string;
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
  lien_local: string;
  cree_le: string;
  expire_le: string;
  expire_le_ms: number;
  statut: StatutInvitation;
}

export const CLE_INVITATIONS = 'invitations_equipe';
export const DUREE_INVITATION_MS = 15 * 60 * 1000;
export const MAX_INVITATIONS = 30;
export const CHEMIN_REJOINDRE = '/rejoindre-equipe?invite=';

export const RAISON_ANNULEE = 'Cette invitation a été annulée.';
export const RAISON_UTILISEE = 'Cette invitation a déjà été utilisée.';
export const RAISON_EXPIREE =
  'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.';
export const RAISON_CODE_INCORRECT = "Code d'invitation incorrect.";

export const MESSAGE_CODE_A_SAISIR = "Saisissez le code d'invitation à 6 chiffres.";
export const MESSAGE_CODE_INCONNU =
  "Aucun code d'invitation correspondant trouvé sur cet appareil maître.";
export const MESSAGE_CODE_REFUSE = 'Code refusé.';

/** A fresh code: a 32-bit value from the cryptographic source, modulo 1,000,000, on six digits. */
export function tirerCodeInvitation(): string {
  const valeur = crypto.getRandomValues(new Uint32Array(1))[0];
  return String(valeur % 1_000_000).padStart(6, '0');
}

/** The join address on a base URL (trailing "/" dropped). */
export function lienInvitation(urlBase: string, code: string): string {
  return `${urlBase.replace(/\/+$/, '')}${CHEMIN_REJOINDRE}${code}`;
}

export function creerInvitation(
  collaborateur_id: string,
  identifiant: string,
  nom_complet: string,
  telephone_whatsapp: string,
  urlBase: string,
  maintenantMs: number = Date.now(),
  code: string = tirerCodeInvitation(),
): Invitation {
  const expireMs = maintenantMs + DUREE_INVITATION_MS;
  return {
    code,
    collaborateur_id,
    identifiant,
    nom_complet,
    telephone_whatsapp,
    lien_local: lienInvitation(urlBase, code),
    cree_le: new Date(maintenantMs).toISOString(),
    expire_le: new Date(expireMs).toISOString(),
    expire_le_ms: expireMs,
    statut: 'active',
  };
}

export type Validation = { readonly valide: true } | { readonly valide: false; readonly raison: string };

/**
 * Expiry in milliseconds: `expire_le`, else `expire_le_ms`. An invitation with neither
 * readable counts as expired, so that a damaged record never opens the door for ever.
 */
function expirationMs(invitation: Pick<Invitation, 'expire_le' | 'expire_le_ms'>): number {
  const lue = Date.parse(String(invitation.expire_le ?? ''));
  if (Number.isFinite(lue)) return lue;
  return Number.isFinite(invitation.expire_le_ms) ? invitation.expire_le_ms : Number.NEGATIVE_INFINITY;
}

/** The checks in their order; the first that applies gives the reason. */
export function validerInvitation(
  invitation: Pick<Invitation, 'statut' | 'expire_le' | 'expire_le_ms' | 'code'>,
  codeSaisi: string,
  maintenantMs: number = Date.now(),
): Validation {
  if (invitation.statut === 'annulee') return { valide: false, raison: RAISON_ANNULEE };
  if (invitation.statut === 'consommee') return { valide: false, raison: RAISON_UTILISEE };
  if (maintenantMs > expirationMs(invitation)) return { valide: false, raison: RAISON_EXPIREE };
  if (String(invitation.code) !== codeSaisi.trim()) return { valide: false, raison: RAISON_CODE_INCORRECT };
  return { valide: true };
}


/** "HH:MM" in local time, as French writes hours. */
export function heureLocale(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? '--:--' : `${deux(d.getHours())}:${deux(d.getMinutes())}`;
}

/** The message sent to the collaborator; asterisks are the messaging service's bold markers. */
export function messageInvitation(
  nomApplication: string,
  invitation: Pick<Invitation, 'nom_complet' | 'lien_local' | 'code' | 'expire_le' | 'identifiant'>,
  nomWifi: string,
  nomProprietaire: string,
): string {
  const reseau = nomWifi.trim() === '' ? "le réseau Wi-Fi de l'équipe" : nomWifi;
  return [
    "*OKAPIX | Invitation à rejoindre l'équipe*",
    '',
    `Bonjour *${invitation.nom_complet}*,`,
    '',
    `Votre accès collaborateur à *${nomApplication}* est prêt.`,
    '',
    "*1. Rejoignez le Wi-Fi de l'équipe*",
    `Connectez votre appareil à ${reseau}. L'appareil maître doit être allumé et le partage local actif.`,
    '',
    '*2. Ouvrez votre invitation*',
    invitation.lien_local,
    `Code d'invitation : *${invitation.code}*`,
    `Valable jusqu'à *${heureLocale(invitation.expire_le)}*, soit 15 minutes après sa génération.`,
    '',
    '*3. Connectez-vous à votre compte*',
    `Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *${invitation.identifiant}*, votre mot de passe et votre PIN personnel à six chiffres.`,
    '',
    `Si votre invitation a expiré, demandez-en une nouvelle à ${nomProprietaire}.`,
  ].join('\n');
}

/** The new invitation at the head, the oldest beyond 30 dropped. */
export function ajouterInvitation(liste: readonly Invitation[], invitation: Invitation): Invitation[] {
  return [invitation, ...liste].slice(0, MAX_INVITATIONS);
}

const estObjet = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

/** The stored list; anything that is not a list reads as empty, items that are not records are skipped. */
export async function lireInvitations(): Promise<Invitation[]> {
  const entree = await db.meta.get(CLE_INVITATIONS);
  return Array.isArray(entree?.valeur) ? (entree.valeur.filter(estObjet) as unknown as Invitation[]) : [];
}

/** Rewrites the whole list (joins the caller's transaction when it includes `meta`). */
export async function ecrireInvitations(liste: readonly Invitation[]): Promise<void> {
  await db.meta.put({ cle: CLE_INVITATIONS, valeur: [...liste] });
}

/** Adds an invitation to the stored list and returns the list as stored. */
export function enregistrerNouvelleInvitation(invitation: Invitation): Promise<Invitation[]> {
  return db.transaction('rw', db.meta, async () => {
    const liste = ajouterInvitation(await lireInvitations(), invitation);
    await ecrireInvitations(liste);
    return liste;
  });
}

export type ResultatValidationCode =
  | { readonly ok: true; readonly invitation: Invitation; readonly message: string }
  | { readonly ok: false; readonly message: string };

/**
 * The owner checks a code by hand: the first invitation of the list with that code must be
 * valid; then every invitation with that code is marked used, and the journal says so.
 * Nothing is stored on a refusal.
 */
export function validerCodeManuel(
  saisie: string,
  maintenantMs: number = Date.now(),
): Promise<ResultatValidationCode> {
  const code = saisie.trim();
  if (!/^\d{6}$/.test(code)) return Promise.resolve({ ok: false, message: MESSAGE_CODE_A_SAISIR });
  return db.transaction('rw', db.meta, db.journal, async (): Promise<ResultatValidationCode> => {
    const liste = await lireInvitations();
    const invitation = liste.find((i) => String(i.code) === code);
    if (!invitation) return { ok: false, message: MESSAGE_CODE_INCONNU };
    const verdict = validerInvitation(invitation, code, maintenantMs);
    if (!verdict.valide) return { ok: false, message: verdict.raison || MESSAGE_CODE_REFUSE };
    await ecrireInvitations(
      liste.map((i) => (String(i.code) === code ? { ...i, statut: 'consommee' as const } : i)),
    );
    await ajouterEntreeJournal(String(invitation.identifiant), 'INVITATION_VALIDEE', code, '15min_ok');
    return {
      ok: true,
      invitation: { ...invitation, statut: 'consommee' },
      message: `Invitation ${code} vérifiée et validée pour ${invitation.nom_complet} (${invitation.identifiant}). Ce collaborateur peut se connecter.`,
    };
  });
}
