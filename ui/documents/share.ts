// Sending a text through the messaging service's click-to-chat address.
import { EDITEUR } from '../engine/catalogue';
import { ponteNatif, texteErreurNative } from '../native/bridge';
import { enregistrerFichier } from '../native/files';

export const PREFIXE_WHATSAPP = 'https://wa.me/';
export const MESSAGE_WHATSAPP_OUVERT =
  "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.";

/** Percent-encodes every character outside the URI unreserved set (letters, digits, - . _ ~). */
export function encoderTexteUri(texte: string): string {
  return encodeURIComponent(texte).replace(
    /[!'()*]/g,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`,
  );
}

/** The start of the message shown when the chat could not be opened at all. */
export const MESSAGE_WHATSAPP_IMPOSSIBLE = "WhatsApp n'a pas pu être ouvert";

// The longest country dialling code has 3 digits: a number with no more than that
// ("+242", the field's initial value) names nobody.
const CHIFFRES_INDICATIF_MAX = 3;

/** The chat address: the recipient's digits (the publisher's support number when none). */
export function adresseWhatsApp(texte: string, numero?: string): string {
  const chiffres = (numero ?? '').replace(/\D/g, '');
  const destinataire =
    chiffres.length <= CHIFFRES_INDICATIF_MAX ? EDITEUR.telephoneSupportChiffres : chiffres;
  return `${PREFIXE_WHATSAPP}${destinataire}?text=${encoderTexteUri(texte)}`;
}

export interface ResultatPartage {
  readonly ok: boolean;
  readonly message: string;
}

/** Opens a new tab without opener or referrer; false when the page has no way to. */
function ouvrirOnglet(adresse: string): boolean {
  const ouvrir = globalThis.open;
  if (typeof ouvrir !== 'function') return false;
  try {
    // With "noopener" the browser answers null even when the tab opened: only a throw is a failure.
    ouvrir.call(globalThis, adresse, '_blank', 'noopener,noreferrer');
    return true;
  } catch {
    return false;
  }
}

/**
 * Opens the chat through the desktop host's external-link command, or in a new browser tab
 * without the host. The desktop window opens no tab of its own, so a refusal of the command
 * is reported as it is instead of being hidden behind a tab that never appears.
 */
export async function envoyerWhatsApp(texte: string, numero?: string): Promise<ResultatPartage> {
  const adresse = adresseWhatsApp(texte, numero);
  const pont = ponteNatif();
  if (pont) {
    try {
      await pont.invoke('ouvrir_url_externe', { url: adresse });
      return { ok: true, message: MESSAGE_WHATSAPP_OUVERT };
    } catch (erreur) {
      return {
        ok: false,
        message: `${MESSAGE_WHATSAPP_IMPOSSIBLE} : ${texteErreurNative(erreur)}`,
      };
    }
  }
  if (!ouvrirOnglet(adresse)) {
    return {
      ok: false,
      message: `${MESSAGE_WHATSAPP_IMPOSSIBLE} : ce navigateur ne peut pas ouvrir de nouvel onglet.`,
    };
  }
  return { ok: true, message: MESSAGE_WHATSAPP_OUVERT };
}

/**
 * Makes a file ready to share: saved (not opened) in the application's folder. The title
 * is kept for a system share sheet; the desktop host has none.
 */
export async function partagerFichier(
  nomFichier: string,
  typeMedia: string,
  contenuBase64: string,
  _titre?: string,
): Promise<ResultatPartage> {
  const r = await enregistrerFichier(nomFichier, typeMedia, contenuBase64, false);
  return r.ok
    ? { ok: true, message: `Fichier prêt à partager : ${r.chemin || nomFichier}` }
    : { ok: false, message: r.message };
}
