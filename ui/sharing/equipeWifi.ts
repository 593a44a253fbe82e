// What the team screen needs from Wi-Fi sharing, read from the main device's sharing
// controller: the server's state, the invitation address, and the publications that team
// changes call for.
import { partagePrincipal } from './partagePrincipal';
import type { StatutServeur } from './protocol';
import { lienInvitation, type Invitation } from '../security/invitations';

export interface EtatServeurEquipe {
  /** The Wi-Fi server runs. */
  readonly actif: boolean;
  /** Its base address (`url_base`), empty when it has none. */
  readonly urlBase: string;
}

// One object per status, so that React sees an unchanged state as unchanged.
let dernierStatut: StatutServeur | null = null;
let dernierEtat: EtatServeurEquipe = { actif: false, urlBase: '' };

/** The server's state as the team screen shows it. */
export function etatServeurEquipe(): EtatServeurEquipe {
  const statut = partagePrincipal().statut;
  if (statut !== dernierStatut) {
    dernierStatut = statut;
    dernierEtat = { actif: statut.actif, urlBase: statut.url_base };
  }
  return dernierEtat;
}

/** Calls `f` whenever the server's status changes (started, stopped, pulled). */
export function abonnerEtatServeur(f: () => void): () => void {
  return partagePrincipal().abonnerStatut(f);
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

/** After a collaborator was created or invited again: publish a fresh snapshot while the server runs. */
export function publierApresChangementEquipe(): Promise<void> {
  return partagePrincipal().publierApresChangementEquipe();
}

/**
 * After an account was revoked or made active again: while the server runs, publish the
 * snapshot (the server then ends the revoked account's sessions), then pull.
 */
export function terminerSessionsWifiDuCompte(_compteId: string, _actif: boolean): Promise<void> {
  return partagePrincipal().apresChangementAccesCompte();
}

// The sharing side stores accounts and invitations it pulls from the server; the team
// screen then reloads what it shows.
const abonnes = new Set<() => void>();

export function abonnerChangementEquipe(f: () => void): () => void {
  abonnes.add(f);
  const desabonnerPartage = partagePrincipal().abonnerEquipe(f);
  return () => {
    abonnes.delete(f);
    desabonnerPartage();
  };
}

/** Tells an open team screen that accounts or invitations changed in the database. */
export function signalerChangementEquipe(): void {
  abonnes.forEach((f) => f());
}
