// Sending a text through the messaging service's click-to-chat address.
import { EDITEUR } from '../engine/catalogue';
import { ponteNatif } from '../native/bridge';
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

/** The chat address: the recipient's digits (the publisher's support number when none). */
export function adresseWhatsApp(texte: string, numero?: string): string {
  const chiffres = (numero ?? '').replace(/\D/g, '');
  const destinataire = chiffres === '' ? EDITEUR.telephoneSupportChiffres : chiffres;
  return `${PREFIXE_WHATSAPP}${destinataire}?text=${encoderTexteUri(texte)}`;
}

export interface ResultatPartage {
  readonly ok: boolean;
  readonly message: string;
}

/** Opens the chat through the desktop host, or in a new browser tab when that fails. */
export async function envoyerWhatsApp(texte: string, numero?: string): Promise<ResultatPartage> {
  const adresse = adresseWhatsApp(texte, numero);
  const pont = ponteNatif();
  let ouvert = false;
  if (pont) {
    try {
      await pont.invoke('ouvrir_url_externe', { url: adresse });
      ouvert = true;
    } catch {
      ouvert = false;
    }
  }
  if (!ouvert) globalThis.open?.(adresse, '_blank', 'noopener,noreferrer');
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
