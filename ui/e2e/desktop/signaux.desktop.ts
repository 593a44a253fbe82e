// SIGINT and SIGTERM close the window and end the process (and its web
// processes) cleanly, with exit code 0.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BINAIRE, arbreProcessus, attendre, processusVivant } from './pilote';

describe('signaux', () => {
  let dossier: string;
  beforeAll(() => {
    dossier = mkdtempSync(join(tmpdir(), 'okapix-signaux-'));
  });
  afterAll(() => {
    if (dossier) rmSync(dossier, { recursive: true, force: true });
  });

  it.each(['SIGTERM', 'SIGINT'] as const)('%s closes the window and ends the process tree', async (signal) => {
    expect(process.env.DISPLAY ?? process.env.WAYLAND_DISPLAY).toBeTruthy();
    const processus = spawn(BINAIRE, [], {
      env: { ...process.env, OKAPIX_DATA_DIR: join(dossier, signal), USERPROFILE: dossier },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const pid = processus.pid ?? 0;
    const fin = new Promise<number | null>((ok) => processus.once('exit', (code) => ok(code)));
    // Up once the web process exists beside the window.
    const limite = Date.now() + 20_000;
    let arbre: number[] = [];
    while (Date.now() < limite) {
      arbre = arbreProcessus(pid);
      if (arbre.length >= 2) break;
      await attendre(100);
    }
    expect(arbre.length).toBeGreaterThanOrEqual(2);
    await attendre(500);
    processus.kill(signal);
    const code = await Promise.race([fin, attendre(10_000).then(() => 'délai dépassé' as const)]);
    if (code === 'délai dépassé') processus.kill('SIGKILL');
    expect(code).toBe(0);
    // The web view's helper processes go with it.
    const fils = arbre.filter((p) => p !== pid);
    const finFils = Date.now() + 10_000;
    while (fils.some(processusVivant) && Date.now() < finFils) await attendre(100);
    expect(fils.filter(processusVivant)).toEqual([]);
  });
});
