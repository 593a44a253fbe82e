// Copying a text to the clipboard, in the web view and in plain browsers.

/** The clipboard API when the page may use it, else a selected hidden text area. */
export async function copierTexte(texte: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(texte);
      return true;
    }
  } catch {
    // refused (no permission, not a secure context): try the older route below
  }
  const zone = document.createElement('textarea');
  try {
    zone.value = texte;
    zone.setAttribute('readonly', '');
    Object.assign(zone.style, { position: 'fixed', top: '0', left: '0', opacity: '0' });
    document.body.appendChild(zone);
    zone.select();
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    zone.remove();
  }
}
