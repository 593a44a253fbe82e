// The collaborator's sign-in checks (first access included) and the hashes it sends: the
// clear PIN and passwords never leave the browser.
import { deriverEmpreinte, genererSelHex } from '../security/accounts';
import { estPinValide } from '../security/pin';
import type { DemandeConnexion } from './protocol';

export const LONGUEUR_MDP_MIN = 6;

export interface SaisieConnexion {
  readonly identifiant: string;
  readonly pin: string;
  readonly motDePasse: string;
  readonly nouveauMdp: string;
  readonly confirmationMdp: string;
  readonly nouveauPin: string;
  readonly confirmationPin: string;
}

/** Checks that come before the salt request. */
export function verifierIdentite(s: Pick<SaisieConnexion, 'identifiant' | 'pin'>): string | null {
  if (s.identifiant.trim().toLowerCase() === '') return 'Saisissez votre identifiant collaborateur.';
  if (!estPinValide(s.pin)) return 'Saisissez votre code PIN à 6 chiffres.';
  return null;
}

/**
 * Checks after the salt is known. `premierAccesAppris`: the first-access state came from
 * the salt request just now, so the new credentials may not have been asked for yet.
 */
export function verifierAcces(
  s: SaisieConnexion,
  compte: { readonly aMotDePasse: boolean; readonly premierAcces: boolean; readonly premierAccesAppris: boolean },
): string | null {
  if (compte.premierAccesAppris && (s.nouveauMdp === '' || s.nouveauPin === '')) {
    return 'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.';
  }
  if (compte.aMotDePasse && s.motDePasse === '') return 'Saisissez votre mot de passe.';
  if (!compte.premierAcces) return null;
  if (s.nouveauMdp.length < LONGUEUR_MDP_MIN) {
    return 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.';
  }
  if (s.confirmationMdp !== s.nouveauMdp) return 'La confirmation du nouveau mot de passe ne correspond pas.';
  if (s.nouveauMdp === s.motDePasse) return 'Choisissez un mot de passe différent du mot de passe initial.';
  if (!estPinValide(s.nouveauPin)) return 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.';
  if (s.confirmationPin !== s.nouveauPin) return 'La confirmation du nouveau PIN ne correspond pas.';
  if (s.nouveauPin === s.pin) return 'Choisissez un PIN personnel différent du PIN initial.';
  return null;
}

export interface OutilsEmpreinte {
  readonly deriver: (secret: string, selHex: string) => Promise<string>;
  readonly nouveauSel: () => string;
}

const OUTILS_PAR_DEFAUT: OutilsEmpreinte = { deriver: (s, sel) => deriverEmpreinte(s, sel), nouveauSel: () => genererSelHex() };

/** The sign-in request: hashes with the account's salt, and at first access the new ones with a new salt. */
export async function construireDemandeConnexion(
  s: SaisieConnexion,
  compte: { readonly sel: string; readonly aMotDePasse: boolean; readonly premierAcces: boolean },
  codeInvite: string,
  libelle: string,
  outils: OutilsEmpreinte = OUTILS_PAR_DEFAUT,
): Promise<DemandeConnexion> {
  const pin_hash_hex = await outils.deriver(s.pin, compte.sel);
  const mot_de_passe_hash_hex = compte.aMotDePasse ? await outils.deriver(s.motDePasse, compte.sel) : '';
  let nouveau_sel_hex = '';
  let nouveau_pin_hash_hex = '';
  let nouveau_mdp_hash_hex = '';
  if (compte.premierAcces && estPinValide(s.nouveauPin)) {
    nouveau_sel_hex = outils.nouveauSel();
    nouveau_pin_hash_hex = await outils.deriver(s.nouveauPin, nouveau_sel_hex);
    if (s.nouveauMdp.length >= LONGUEUR_MDP_MIN) nouveau_mdp_hash_hex = await outils.deriver(s.nouveauMdp, nouveau_sel_hex);
  }
  return {
    identifiant: s.identifiant.trim().toLowerCase(),
    pin_hash_hex,
    mot_de_passe_hash_hex,
    code_invite: codeInvite,
    nouveau_sel_hex,
    nouveau_pin_hash_hex,
    nouveau_mdp_hash_hex,
    device_label: libelle,
  };
}
