// PIN rules shared by every screen that collects one.

export const LONGUEUR_PIN = 6;

/** What a PIN field keeps of the typed text: digits only, at most six. */
export function filtrerPin(texte: string): string {
  return texte.replace(/\D/g, '').slice(0, LONGUEUR_PIN);
}

export function estPinValide(pin: string): boolean {
  return /^\d{6}$/.test(pin);
}
