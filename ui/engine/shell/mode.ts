// Reads, from the page, the facts that decide whether it runs on the main device or in a
// collaborator's browser (the decision itself belongs to the sharing client).
import type { FaitsMode } from '../../sharing/detection';

export { modeSansReseau, type FaitsMode, type Mode } from '../../sharing/detection';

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
