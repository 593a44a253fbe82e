// A network namespace of the test's own, with one non-loopback address, so a browser can
// reach a server the way a phone on the Wi-Fi does (plain http, not a secure context)
// without touching the machine's own network. Needs root and iproute2; any failure is an
// error, never a silent skip.
import { execFileSync } from 'node:child_process';
import { chmodSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { CHROMIUM } from './collaborateur';

function ip(...args: string[]): void {
  execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'], timeout: 10_000 });
}

export interface EspaceReseau {
  readonly nom: string;
  readonly adresse: string;
  /** Words that run a program inside the namespace. */
  readonly prefixe: readonly string[];
  supprimer(): void;
}

/**
 * Creates namespace `nom` holding a veth pair whose first end carries `adresse`/24; both
 * ends and the loopback are up. The pair lives and dies with the namespace.
 */
export function creerEspaceReseau(nom: string, adresse: string): EspaceReseau {
  ip('netns', 'add', nom);
  const supprimer = () => {
    try {
      ip('netns', 'del', nom);
    } catch {
      // already gone
    }
  };
  try {
    ip(
      '-n',
      nom,
      'link',
      'add',
      `${nom.slice(0, 8)}a`,
      'type',
      'veth',
      'peer',
      'name',
      `${nom.slice(0, 8)}b`,
    );
    ip('-n', nom, 'addr', 'add', `${adresse}/24`, 'dev', `${nom.slice(0, 8)}a`);
    for (const lien of ['lo', `${nom.slice(0, 8)}a`, `${nom.slice(0, 8)}b`])
      ip('-n', nom, 'link', 'set', lien, 'up');
  } catch (e) {
    supprimer();
    throw e;
  }
  return { nom, adresse, prefixe: ['ip', 'netns', 'exec', nom], supprimer };
}

/** A launcher script that starts Debian's Chromium inside the namespace (for `executablePath`). */
export function chromiumDansEspace(espace: EspaceReseau, dossier: string): string {
  const chemin = join(dossier, 'chromium-espace');
  writeFileSync(chemin, `#!/bin/sh\nexec ${espace.prefixe.join(' ')} ${CHROMIUM} "$@"\n`);
  chmodSync(chemin, 0o755);
  return chemin;
}
