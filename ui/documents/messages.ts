// Outcome texts shared by every document preview (export, print).

export const MESSAGE_ECHEC_EXPORT = "Échec de l'export PDF.";
export const MESSAGE_IMPRESSION_PRETE = 'Impression prête.';
export const MESSAGE_IMPRESSION_IMPOSSIBLE = 'Impression impossible.';

export interface ResultatAction {
  readonly ok: boolean;
  readonly message?: string;
}

/** An action's own message when it gave one, else the success or failure text. */
export function messageOuDefaut(resultat: ResultatAction | null, succes: string, echec: string): string {
  if (resultat?.message && resultat.message.trim() !== '') return resultat.message;
  return resultat?.ok ? succes : echec;
}
