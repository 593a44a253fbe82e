// Sign-in screen rules: which accounts are offered, the status line and the check.
import { deriverEmpreinte, type Compte } from './accounts';
import { estPinValide, LONGUEUR_PIN } from './pin';

export const SOUS_TITRE_VERROU = 'Session verrouillée — Déverrouillage local par PIN';

/** Active accounts, the owner first, the others in the collation order of their identifiers. */
export function comptesProposes(comptes: readonly Compte[]): Compte[] {
  const actifs = comptes.filter((c) => c.actif);
  const proprietaires = actifs.filter((c) => c.role === 'proprietaire');
  const autres = actifs
    .filter((c) => c.role !== 'proprietaire')
    .sort((a, b) => a.identifiant.localeCompare(b.identifiant, 'fr'));
  return [...proprietaires, ...autres];
}

/** The account the selection starts on: the first offered, else the first of the table. */
export function compteInitial(comptes: readonly Compte[]): Compte | undefined {
  return comptesProposes(comptes)[0] ?? comptes[0];
}

export function libelleCompte(c: Pick<Compte, 'nom_complet' | 'identifiant'>): string {
  return `${c.nom_complet} (${c.identifiant})`;
}

export interface EtatSaisie {
  readonly enCours: boolean;
  readonly erreur: boolean;
  readonly chiffres: number;
}

export function ligneStatut({ enCours, erreur, chiffres }: EtatSaisie): string {
  if (enCours) return 'Vérification sécurisée…';
  if (erreur) return 'Code PIN erroné — saisissez vos 6 chiffres';
  if (chiffres === 0) return 'Saisissez vos 6 chiffres';
  if (chiffres < LONGUEUR_PIN) return `Saisie en cours : ${chiffres} / 6 chiffres`;
  return '6 / 6 chiffres saisis — prêt à déverrouiller';
}

export type ResultatConnexion =
  | { readonly ok: true; readonly compte: Compte }
  | { readonly ok: false; readonly message: string; readonly pinErrone: boolean };

const refus = (message: string, pinErrone = false): ResultatConnexion => ({
  ok: false,
  message,
  pinErrone,
});

/** Finds the account an identifier names, without regard to case (an exact match wins). */
export function trouverCompte(comptes: readonly Compte[], identifiant: string): Compte | undefined {
  const cherche = identifiant.trim().toLowerCase();
  const candidats = comptes.filter((c) => c.identifiant.trim().toLowerCase() === cherche);
  return (
    candidats.find((c) => c.identifiant === identifiant.trim()) ??
    candidats.find((c) => c.actif) ??
    candidats[0]
  );
}

/** The sign-in check, in the order the screen reports its messages. */
export async function verifierConnexion(
  identifiant: string,
  pin: string,
  comptes: readonly Compte[],
  deriver: (secret: string, selHex: string) => Promise<string> = deriverEmpreinte,
): Promise<ResultatConnexion> {
  if (identifiant.trim().toLowerCase() === '') {
    return refus('Sélectionnez ou saisissez votre identifiant.');
  }
  if (!estPinValide(pin)) return refus('Saisissez votre code PIN personnel à 6 chiffres.');
  const compte = trouverCompte(comptes, identifiant);
  if (!compte) return refus('Identifiant introuvable sur cet appareil.');
  if (!compte.actif) return refus('Ce compte a été révoqué par le Propriétaire.');
  const empreinte = await deriver(pin, compte.sel_hex);
  if (empreinte !== compte.pin_hash_hex) return refus('Code PIN incorrect. Veuillez réessayer.', true);
  return { ok: true, compte };
}
