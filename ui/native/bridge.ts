// The native host's command bridge as the page sees it. The desktop shell
// injects two frozen globals; a plain browser (a collaborator's device) has
// neither, and every caller then falls back to a browser equivalent.

/** Named arguments of a native command (JSON values only). */
export type ArgumentsCommande = Readonly<Record<string, unknown>>;

/** A native command answers a text (often JSON text) or null; failures reject. */
export interface PonteNatif {
  invoke(commande: string, args?: ArgumentsCommande): Promise<string | null>;
}

type FonctionInvoke = (commande: string, args?: ArgumentsCommande) => Promise<unknown>;

interface GlobauxOkapix {
  __OKAPIX__?: { core?: { invoke?: unknown } };
  __OKAPIX_INTERNALS__?: { invoke?: unknown };
}

function trouverInvoke(): FonctionInvoke | undefined {
  const globaux = globalThis as GlobauxOkapix;
  const publique = globaux.__OKAPIX__?.core?.invoke;
  if (typeof publique === 'function') return publique as FonctionInvoke;
  const interne = globaux.__OKAPIX_INTERNALS__?.invoke;
  if (typeof interne === 'function') return interne as FonctionInvoke;
  return undefined;
}

/** The bridge (public object first, then the internal one), or undefined without one. */
export function ponteNatif(): PonteNatif | undefined {
  const invoke = trouverInvoke();
  if (!invoke) return undefined;
  return {
    async invoke(commande, args = {}) {
      const resultat = await invoke(commande, args);
      if (resultat === null || resultat === undefined) return null;
      return typeof resultat === 'string' ? resultat : JSON.stringify(resultat);
    },
  };
}

/** "windows" when the desktop host's bridge is there (any desktop host), else "web". */
export function plateformeExecution(): 'windows' | 'web' {
  return ponteNatif() ? 'windows' : 'web';
}

/** The French text of a rejected native call (an Error's message, or the text itself). */
export function texteErreurNative(erreur: unknown): string {
  if (typeof erreur === 'string') return erreur;
  if (erreur instanceof Error) return erreur.message;
  if (typeof erreur === 'object' && erreur !== null && 'message' in erreur) {
    return String((erreur as { message: unknown }).message);
  }
  return String(erreur);
}
