// --navigateur: no window, the embedded interface served on 127.0.0.1 only;
// and the start-up failure without a display.
import { spawn, type ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BINAIRE, RACINE_DEPOT } from './pilote';

const DIST = join(RACINE_DEPOT, 'ui/dist');

function sansAffichage(): NodeJS.ProcessEnv {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
}

function connexionPossible(hote: string, port: number): Promise<boolean> {
  return new Promise((ok) => {
    const socket = connect({ host: hote, port, timeout: 2000 });
    socket.once('connect', () => {
      socket.destroy();
      ok(true);
    });
    socket.once('error', () => ok(false));
    socket.once('timeout', () => {
      socket.destroy();
      ok(false);
    });
  });
}

describe('mode --navigateur', () => {
  let processus: ChildProcess;
  let base: string;
  let port: number;

  beforeAll(async () => {
    processus = spawn(BINAIRE, ['--navigateur', '--port', '0'], { env: sansAffichage(), stdio: ['ignore', 'pipe', 'inherit'] });
    const ligne = await new Promise<string>((ok, ko) => {
      let sortie = '';
      const minuterie = setTimeout(() => ko(new Error(`Adresse jamais annoncée : ${sortie}`)), 15_000);
      processus.stdout?.on('data', (morceau: Buffer) => {
        sortie += morceau.toString();
        if (sortie.includes('\n')) {
          clearTimeout(minuterie);
          ok(sortie);
        }
      });
      processus.once('exit', (code) => ko(new Error(`Arrêt prématuré (${code}) : ${sortie}`)));
    });
    const trouve = /Interface servie sur (http:\/\/127\.0\.0\.1:(\d+)\/)/.exec(ligne);
    expect(trouve).not.toBeNull();
    base = trouve?.[1] ?? '';
    port = Number(trouve?.[2]);
  });

  afterAll(async () => {
    if (!processus || processus.exitCode !== null) return;
    const fin = new Promise((ok) => processus.once('exit', ok));
    processus.kill('SIGTERM');
    await Promise.race([fin, new Promise((ok) => setTimeout(ok, 5000))]);
    if (processus.exitCode === null) processus.kill('SIGKILL');
  });

  const lire = (chemin: string) => fetch(base + chemin.replace(/^\//, ''), { signal: AbortSignal.timeout(10_000) });

  it('serves index.html and the assets it names with their media types and exact bytes', async () => {
    const index = readFileSync(join(DIST, 'index.html'));
    for (const chemin of ['/', '/index.html', '/equipe?invite=123456']) {
      const r = await lire(chemin);
      expect(r.status).toBe(200);
      expect(r.headers.get('content-type')).toBe('text/html; charset=utf-8');
      expect(Buffer.from(await r.arrayBuffer()).equals(index), chemin).toBe(true);
    }
    const html = index.toString('utf8');
    const script = /src="\.\/(assets\/[^"]+\.js)"/.exec(html)?.[1];
    const feuille = /href="\.\/(assets\/[^"]+\.css)"/.exec(html)?.[1];
    expect(script).toBeDefined();
    expect(feuille).toBeDefined();
    const attendus: [string, string][] = [
      [script ?? '', 'application/javascript; charset=utf-8'],
      [feuille ?? '', 'text/css; charset=utf-8'],
      ['favicon.svg', 'image/svg+xml'],
    ];
    for (const [chemin, type] of attendus) {
      const r = await lire(chemin);
      expect(r.status, chemin).toBe(200);
      expect(r.headers.get('content-type'), chemin).toBe(type);
      expect(Buffer.from(await r.arrayBuffer()).equals(readFileSync(join(DIST, chemin))), chemin).toBe(true);
    }
    expect((await fetch(base, { method: 'POST', signal: AbortSignal.timeout(10_000) })).status).toBe(405);
  });

  it('listens on 127.0.0.1 only', async () => {
    expect(await connexionPossible('127.0.0.1', port)).toBe(true);
    // Another loopback address reaches a socket bound to all interfaces, not this one.
    expect(await connexionPossible('127.0.0.2', port)).toBe(false);
    const ecoutes = readFileSync('/proc/net/tcp', 'utf8')
      .split('\n')
      .slice(1)
      .map((l) => l.trim().split(/\s+/))
      .filter((c) => c.length > 3 && c[3] === '0A' && c[1].endsWith(`:${port.toString(16).toUpperCase().padStart(4, '0')}`));
    expect(ecoutes.map((c) => c[1].split(':')[0])).toEqual(['0100007F']);
  });
});

describe('démarrage sans affichage', () => {
  it('stops with the start-up message when no display exists', async () => {
    const processus = spawn(BINAIRE, [], {
      env: { ...sansAffichage(), OKAPIX_DATA_DIR: '/nonexistent-okapix-test' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let erreurs = '';
    processus.stderr?.on('data', (m: Buffer) => (erreurs += m.toString()));
    const code = await new Promise<number | null>((ok) => {
      const minuterie = setTimeout(() => {
        processus.kill('SIGKILL');
        ok(null);
      }, 15_000);
      processus.once('exit', (c) => {
        clearTimeout(minuterie);
        ok(c);
      });
    });
    expect(code).not.toBe(0);
    expect(code).not.toBeNull();
    expect(erreurs).toMatch(/^Erreur au démarrage de l'application OKAPIX : affichage indisponible/);
  });
});
