// A4 documents figures in Chromium: a 1,000-row landscape list PDF of module 5.
// Run: cd ui && npx vite-node ../bench/documents.bench.ts
// Builds a small page with the real builders (pdfmake loaded as in the application),
// serves it on 127.0.0.1 and drives Debian's Chromium.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { servirDossier } from './application';
import type { Essai } from './documents.page';

const LIGNES = 1000;

/** CPU time (user + system, ms) of the descendants of a process (not itself), from /proc. */
function cpuArbre(racine: number | undefined): number {
  if (racine === undefined) return 0;
  const parents = new Map<number, number>();
  const temps = new Map<number, number>();
  for (const nom of readdirSync('/proc')) {
    if (!/^\d+$/.test(nom)) continue;
    try {
      const stat = readFileSync(`/proc/${nom}/stat`, 'utf8');
      const champs = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(nom), Number(champs[1]));
      temps.set(Number(nom), (Number(champs[11]) + Number(champs[12])) * 10);
    } catch {
      // the process ended meanwhile
    }
  }
  const descend = (pid: number): boolean => {
    for (let p: number | undefined = pid, n = 0; p !== undefined && p > 1 && n < 64; n += 1) {
      if (p === racine) return true;
      p = parents.get(p);
    }
    return false;
  };
  let total = 0;
  for (const [pid, t] of temps) if (pid !== racine && descend(pid)) total += t;
  return total;
}
const REPETITIONS = 3;
const ici = resolve(import.meta.dirname);
const sortie = mkdtempSync(join(tmpdir(), 'fkr-bench-doc-'));

writeFileSync(
  join(ici, 'documents.index.html'),
  '<!doctype html><meta charset="utf-8"><script type="module" src="./documents.page.ts"></script>',
);
try {
  await build({
    root: ici,
    base: './',
    configFile: false,
    logLevel: 'warn',
    build: {
      outDir: sortie,
      emptyOutDir: true,
      target: 'es2020',
      rollupOptions: { input: join(ici, 'documents.index.html') },
    },
  });
} finally {
  rmSync(join(ici, 'documents.index.html'), { force: true });
}

const { port, fermer: fermerServeur } = await servirDossier(sortie);

const navigateur = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
  ],
});
try {
  const page = await navigateur.newPage();
  await page.goto(`http://127.0.0.1:${port}/documents.index.html`, {
    timeout: 30_000,
  });
  await page.waitForFunction(() => document.title === 'pret', undefined, {
    timeout: 30_000,
  });
  type Fenetre = {
    preparerDocuments(n: number): Promise<number>;
    produireDocument(ou: 'page' | 'travailleur'): Promise<Essai>;
  };
  const chargementMs = await page.evaluate(
    (n) => (globalThis as unknown as Fenetre).preparerDocuments(n),
    LIGNES,
  );
  // Chromium and its helpers are this process's descendants.
  const pid = process.pid;
  const essais = async (ou: 'page' | 'travailleur', n: number) => {
    const resultats: (Essai & { cpuMs: number })[] = [];
    for (let i = 0; i < n; i += 1) {
      const avant = cpuArbre(pid);
      const e = await page.evaluate(
        (o) => (globalThis as unknown as Fenetre).produireDocument(o),
        ou,
      );
      resultats.push({ ...e, cpuMs: cpuArbre(pid) - avant });
    }
    return resultats;
  };
  const fil = await essais('page', REPETITIONS);
  await essais('travailleur', 1); // loads the generator inside the worker
  const travailleur = await essais('travailleur', REPETITIONS);

  const ms = (x: number) => `${x.toFixed(0)} ms`;
  const mediane = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const ligne = (nom: string, r: typeof fil) =>
    console.log(
      `  ${nom} : durée ${r.map((e) => ms(e.ms)).join(', ')} (médiane ${ms(mediane(r.map((e) => e.ms)))}) ; ` +
        `CPU de Chromium ${r.map((e) => ms(e.cpuMs)).join(', ')} ; plus long gel de la page ${r.map((e) => ms(e.gelMs)).join(', ')}`,
    );
  console.log(`Liste module 5, ${LIGNES} lignes, A4 paysage, Chromium (${REPETITIONS} essais)`);
  console.log(
    `  charge de la machine (loadavg 1 min) : ${loadavg()[0].toFixed(1)} sur ${cpus().length} cœurs`,
  );
  console.log(`  chargement du générateur et des polices (1re fois) : ${ms(chargementMs)}`);
  ligne('PDF dans la page', fil);
  ligne('PDF dans le worker (application)', travailleur);
  console.log(
    `  fichier : ${(travailleur[0].octets / 1024).toFixed(0)} Kio, ${travailleur[0].pages} pages`,
  );
} finally {
  await navigateur.close();
  fermerServeur();
  rmSync(sortie, { recursive: true, force: true });
}
