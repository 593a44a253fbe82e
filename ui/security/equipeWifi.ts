// What the team screen needs from Wi-Fi sharing. Sharing does not exist yet on this
// device's interface: these answer "server stopped" and do nothing, and the sharing side
// fills them in (the screen and its rules already call them at the right moments).
import { lienInvitation, type Invitation } from './invitations';

export interface EtatServeurEquipe {
  /** The Wi-Fi server runs. */
  readonly actif: boolean;
  /** Its base address (`url_base`), empty when it has none. */
  readonly urlBase: string;
}

/** The server's state as the team screen shows it; stopped until sharing exists. */
export function etatServeurEquipe(): EtatServeurEquipe {
  return { actif: false, urlBase: '' };
}

/** The address invitations point to: the server's `url_base` while it runs, else the interface's own. */
export function urlBaseInvitation(
  etat: EtatServeurEquipe,
  adresseInterface: string = adresseDeLInterface(),
): string {
  const base = etat.actif && etat.urlBase.trim() !== '' ? etat.urlBase.trim() : adresseInterface;
  return base.replace(/\/+$/, '');
}

/**
 * The link shown for an invitation: rebuilt on the server's address while it runs (the
 * stored record keeps the link it was created with).
 */
export function lienAffiche(invitation: Pick<Invitation, 'code' | 'lien_local'>, etat: EtatServeurEquipe): string {
  return etat.actif && etat.urlBase.trim() !== ''
    ? lienInvitation(etat.urlBase.trim(), invitation.code)
    : invitation.lien_local;
}

/** Scheme and host the interface is served from (the desktop window's own scheme included). */
export function adresseDeLInterface(href: string = globalThis.location?.href ?? ''): string {
  try {
    const u = new URL(href);
    return `${u.protocol}//${u.host}`;
  } catch {
    return '';
  }
}

/**
 * After a collaborator was created or invited again: publish a fresh snapshot while the
 * server runs. Nothing to do until sharing exists.
 */
export async function publierApresChangementEquipe(): Promise<void> {}

/**
 * After an account was revoked: end its Wi-Fi sessions at once (publish the snapshot, then
 * pull the server's pending changes). Also called after a reactivation, which only
 * publishes. Nothing to do until sharing exists; the account's `actif` flag already
 * refuses any new sign-in.
 */
export async function terminerSessionsWifiDuCompte(_compteId: string, _actif: boolean): Promise<void> {}

// The sharing side stores accounts and invitations it pulls from the server; the team
// screen then reloads what it shows.
const abonnes = new Set<() => void>();

export function abonnerChangementEquipe(f: () => void): () => void {
  abonnes.add(f);
  return () => abonnes.delete(f);
}

/** Tells an open team screen that accounts or invitations changed in the database. */
export function signalerChangementEquipe(): void {
  abonnes.forEach((f) => f());
}
