/** The text of a failure: an Error's message, or the thrown value written out. */
export function texteErreur(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
