// PIN rules shared by every screen that collects one.

export const LONGUEUR_PIN = 6;

/**
 * What a PIN field keeps of the typed or pasted text: digits only, then at most six. PIN
 * fields carry no maxLength: the browser would cut a pasted "12 34 56" to "12 34 " before
 * this filter sees it, so the filter alone bounds the length.
 */
export function filtrerPin(texte: string): string {
  return texte.replace(/\D/g, '').slice(0, LONGUEUR_PIN);
}

export function estPinValide(pin: string): boolean {
  return /^\d{6}$/.test(pin);
}
