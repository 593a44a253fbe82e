// Who is signed in on this device, and whether the session is locked.
// One store for the whole interface; the shell renders from it.
import type { Compte } from './accounts';
import { ecrireSession, lireSession, supprimerSession } from '../kit/stockage';

export const CLE_SESSION_UID = 'okapix-session-uid';

export const RAISON_DEMARRAGE =
  'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';
export const RAISON_MANUELLE = 'Session verrouillée manuellement.';

export interface EtatSession {
  readonly compte: Compte | null;
  readonly verrouille: boolean;
  readonly raison: string;
  /** Bumped by every successful sign-in: the shell then opens "accueil". */
  readonly connexions: number;
}

let etat: EtatSession = { compte: null, verrouille: false, raison: '', connexions: 0 };
const abonnes = new Set<() => void>();

function changer(suite: EtatSession): void {
  etat = suite;
  abonnes.forEach((f) => f());
}

export const lireEtatSession = (): EtatSession => etat;

export function abonnerSession(f: () => void): () => void {
  abonnes.add(f);
  return () => abonnes.delete(f);
}

/** The id remembered for this window (survives a reload, not a restart). */
export const uidSession = (): string | null => lireSession(CLE_SESSION_UID);

/** Start-up: the account in memory and whether it still has to sign in. */
export function initialiserSession(compte: Compte | null, verrouille: boolean, raison = ''): void {
  changer({ ...etat, compte, verrouille, raison: verrouille ? raison : '' });
}

export function connecterCompte(compte: Compte): void {
  ecrireSession(CLE_SESSION_UID, compte.id);
  changer({ compte, verrouille: false, raison: '', connexions: etat.connexions + 1 });
}

export function verrouillerSession(raison: string): void {
  supprimerSession(CLE_SESSION_UID);
  changer({ ...etat, verrouille: true, raison });
}

/** Replaces the account in memory (for instance after its record changed), lock state kept. */
export function remplacerCompteCourant(compte: Compte): void {
  changer({ ...etat, compte });
}

/** User name written in the journal: the signed-in account, else "proprietaire". */
export function identifiantJournal(): string {
  return etat.compte && !etat.verrouille ? etat.compte.identifiant : 'proprietaire';
}
