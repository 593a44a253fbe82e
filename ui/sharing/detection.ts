// Which half of the product this page is: the main device, or a collaborator's browser
// served by the Wi-Fi sharing server. The checks without network come first; only a page
// that may be a collaborator's asks the server.
import type { ClientMaitre } from './clientMaitre';

export interface FaitsMode {
  /** The "invite" query parameter, trimmed. */
  readonly invitation: string;
  readonly cheminRejoindre: boolean;
  /** The page carries the marker the LAN server inserts. */
  readonly marqueur: boolean;
  /** The desktop shell's command bridge is present. */
  readonly hoteNatif: boolean;
}

export type Mode = 'principal' | 'collaborateur-possible';

export function modeSansReseau(f: FaitsMode): Mode {
  const rejoindre = f.cheminRejoindre || f.invitation !== '';
  if (f.hoteNatif && !rejoindre) return 'principal';
  if (!f.marqueur && !rejoindre) return 'principal';
  return 'collaborateur-possible';
}

/** What a collaborator's page knows about the main device at start. */
export interface InfoCollaborateur {
  readonly app_nom: string;
  readonly app_version: string;
  readonly structure_nom: string;
  readonly revision: number;
  readonly invitation: string;
}

export type DecisionMode =
  | { readonly collaborateur: false }
  | { readonly collaborateur: true; readonly info: InfoCollaborateur };

const SANS_INFO = { app_nom: '', app_version: '', structure_nom: '', revision: 0 } as const;

export async function detecterModeCollaborateur(
  f: FaitsMode,
  client: Pick<ClientMaitre, 'info'>,
): Promise<DecisionMode> {
  if (modeSansReseau(f) === 'principal') return { collaborateur: false };
  const rejoindre = f.cheminRejoindre || f.invitation !== '';
  const parLien: DecisionMode = rejoindre
    ? { collaborateur: true, info: { ...SANS_INFO, invitation: f.invitation } }
    : { collaborateur: false };
  const r = await client.info();
  if (r.type === 'pas-json') return { collaborateur: false };
  if (r.type === 'reponse' && r.info) {
    const { app_nom, app_version, structure_nom, revision } = r.info;
    return { collaborateur: true, info: { app_nom, app_version, structure_nom, revision, invitation: f.invitation } };
  }
  return parLien;
}
