// Which half of the product this page is: the main device, or a collaborator's
// browser served by the Wi-Fi sharing server.

export interface FaitsMode {
  /** The "invite" query parameter, trimmed. */
  readonly invitation: string;
  readonly cheminRejoindre: boolean;
  /** The page carries the marker the LAN server inserts. */
  readonly marqueur: boolean;
  /** The desktop shell's command bridge is present. */
  readonly hoteNatif: boolean;
}

export function lireFaitsMode(): FaitsMode {
  const adresse = new URL(window.location.href);
  const globales = window as unknown as Record<string, unknown>;
  return {
    invitation: (adresse.searchParams.get('invite') ?? '').trim(),
    cheminRejoindre: adresse.pathname.includes('/rejoindre-equipe'),
    marqueur: document.querySelector('meta[name="okapix-wifi-host"]') !== null,
    hoteNatif: typeof globales.__OKAPIX__ === 'object' && globales.__OKAPIX__ !== null,
  };
}

export type Mode = 'principal' | 'collaborateur-possible';

/**
 * The checks that need no network. "collaborateur-possible" is settled by the
 * collaborator client, which asks the server (it takes over this decision).
 */
export function modeSansReseau(f: FaitsMode): Mode {
  const rejoindre = f.cheminRejoindre || f.invitation !== '';
  if (f.hoteNatif && !rejoindre) return 'principal';
  if (!f.marqueur && !rejoindre) return 'principal';
  return 'collaborateur-possible';
}
