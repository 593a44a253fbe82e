// The server-only LAN program for tests: started on a free loopback port with a snapshot
// file and a state folder, driven through its standard input (one command per line, one
// JSON line per answer), stopped with "arreter" (SIGKILL when it does not leave in time).
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

/** The project's build of the program, unless OKAPIX_LAN_SERVEUR names another one. */
export const PROGRAMME_SERVEUR =
  process.env.OKAPIX_LAN_SERVEUR ??
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/host/okapix-lan-serveur');
export const DELAI_SERVEUR_MS = 5000;

export class ServeurLan {
  private lignes: string[] = [];
  private attente: ((ligne: string) => void) | null = null;
  constructor(private readonly processus: ChildProcessWithoutNullStreams) {
    createInterface({ input: processus.stdout }).on('line', (l) => {
      if (this.attente) {
        const f = this.attente;
        this.attente = null;
        f(l);
      } else this.lignes.push(l);
    });
  }
  ligne(): Promise<string> {
    const deja = this.lignes.shift();
    if (deja !== undefined) return Promise.resolve(deja);
    return new Promise((resolve, reject) => {
      const minuteur = setTimeout(
        () => reject(new Error('le programme serveur ne répond pas')),
        DELAI_SERVEUR_MS,
      );
      this.attente = (l) => {
        clearTimeout(minuteur);
        resolve(l);
      };
    });
  }
  commande(texte: string): Promise<string> {
    this.processus.stdin.write(`${texte}\n`);
    return this.ligne();
  }
  fin(): Promise<void> {
    return new Promise((resolve) => {
      const minuteur = setTimeout(() => {
        this.processus.kill('SIGKILL');
        resolve();
      }, DELAI_SERVEUR_MS);
      this.processus.once('exit', () => {
        clearTimeout(minuteur);
        resolve();
      });
      this.processus.stdin.end('arreter\n');
    });
  }
}

export function portLibre(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const adresse = s.address();
      s.close(() => resolve(typeof adresse === 'object' && adresse ? adresse.port : 0));
    });
  });
}

/**
 * Starts the program in `dossier` with `instantane` as its first snapshot; answers the
 * running server and its first status line (parsed). `env` adds variables (for example
 * OKAPIX_UI_DEV_DIR, the folder of interface files it serves).
 */
export async function demarrerServeurLan(
  dossier: string,
  instantane: unknown,
  env: Readonly<Record<string, string>> = {},
): Promise<{ serveur: ServeurLan; statut: unknown }> {
  if (!existsSync(PROGRAMME_SERVEUR)) {
    throw new Error(`Programme serveur absent : ${PROGRAMME_SERVEUR} (construire l'hôte d'abord).`);
  }
  const fichier = path.join(dossier, 'instantane.json');
  writeFileSync(fichier, JSON.stringify(instantane));
  const processus = spawn(
    PROGRAMME_SERVEUR,
    [
      '--port',
      String(await portLibre()),
      '--instantane',
      fichier,
      '--etat',
      path.join(dossier, 'etat'),
      '--boucle-locale',
    ],
    { cwd: dossier, env: { PATH: process.env.PATH ?? '', ...env } },
  );
  const serveur = new ServeurLan(processus);
  return { serveur, statut: JSON.parse(await serveur.ligne()) };
}

/** The built interface the program hands to browsers (OKAPIX_E2E_DIST names another build). */
const INTERFACE_CONSTRUITE =
  process.env.OKAPIX_E2E_DIST ??
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../dist');

export interface InterfaceLan {
  readonly serveur: ServeurLan;
  /** The page's origin, on loopback. */
  readonly base: string;
  /** The program's own folder (snapshot and state files). */
  readonly dossier: string;
  fin(): Promise<void>;
}

/** The program in a fresh folder, serving the built interface to a browser test. */
export async function servirInterfaceLan(
  prefixe: string,
  instantane: unknown,
): Promise<InterfaceLan> {
  const dossier = mkdtempSync(path.join(tmpdir(), prefixe));
  const effacer = () => rmSync(dossier, { recursive: true, force: true });
  try {
    const { serveur, statut } = await demarrerServeurLan(dossier, instantane, {
      OKAPIX_UI_DEV_DIR: INTERFACE_CONSTRUITE,
    });
    return {
      serveur,
      base: `http://127.0.0.1:${(statut as { port: number }).port}`,
      dossier,
      async fin() {
        await serveur.fin();
        effacer();
      },
    };
  } catch (e) {
    effacer();
    throw e;
  }
}
