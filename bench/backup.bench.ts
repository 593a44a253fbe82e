// Encrypted backup figures in Chromium with 5 modules × 10,000 records: the settings
// screen's export (read, derive 600,000 PBKDF2 iterations, encrypt, file text and Base64)
// and restore of that file (parse, derive, decrypt, one transaction), each phase timed in
// the page with the longest gap between painted frames while it ran.
// Run: cd ui && npx vite-node ../bench/backup.bench.ts
// Bundles bench/backup.page.ts (the application's backup code) in production mode, serves
// it on 127.0.0.1 and drives Debian's Chromium.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { charge, servirDossier } from './application';
import type { Mesure, Phase, Preparation } from './backup.page';

const PAR_MODULE = 10_000;
const ici = resolve(import.meta.dirname);
const sortie = mkdtempSync(join(tmpdir(), 'fkr-bench-sauvegarde-'));
const chargeDebut = charge();

// vite-node runs in development mode: the page under test must be a production bundle.
process.env.NODE_ENV = 'production';
writeFileSync(
  join(ici, 'backup.index.html'),
  '<!doctype html><meta charset="utf-8"><script type="module" src="./backup.page.ts"></script>',
);
try {
  await build({
    root: ici,
    base: './',
    mode: 'production',
    configFile: false,
    logLevel: 'warn',
    build: {
      outDir: sortie,
      emptyOutDir: true,
      target: 'es2020',
      rollupOptions: { input: join(ici, 'backup.index.html') },
    },
  });
} finally {
  rmSync(join(ici, 'backup.index.html'), { force: true });
}

const { port, fermer: fermerServeur } = await servirDossier(sortie);

const navigateur = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
try {
  const page = await navigateur.newPage();
  await page.goto(`http://127.0.0.1:${port}/backup.index.html`, { timeout: 30_000 });
  await page.waitForFunction(() => document.title === 'pret', undefined, { timeout: 30_000 });
  type Fenetre = {
    preparerSauvegarde(n: number): Promise<Preparation>;
    exporterSauvegardeBanc(): Promise<Mesure & { octetsFichier: number; message: string }>;
    decomposerExportBanc(): Promise<Mesure>;
    restaurerSauvegardeBanc(): Promise<Mesure & { message: string; lignes: number; journal: number }>;
  };
  const preparation = await page.evaluate(
    (n) => (globalThis as unknown as Fenetre).preparerSauvegarde(n),
    PAR_MODULE,
  );
  const exportation = await page.evaluate(() => (globalThis as unknown as Fenetre).exporterSauvegardeBanc());
  const restauration = await page.evaluate(() => (globalThis as unknown as Fenetre).restaurerSauvegardeBanc());
  // After the restore, which put the same records back: the export's steps one by one.
  const etapes = await page.evaluate(() => (globalThis as unknown as Fenetre).decomposerExportBanc());
  if (restauration.lignes !== preparation.enregistrements || restauration.journal !== 1) {
    throw new Error(`restauration incomplète : ${restauration.lignes} fiches, ${restauration.journal} entrée(s) de journal`);
  }

  const s = (x: number) => (x >= 1000 ? `${(x / 1000).toFixed(2)} s` : `${x.toFixed(0)} ms`);
  const mio = (o: number) => `${(o / 1024 / 1024).toFixed(1)} MiB`;
  const NOMS: Record<string, string> = {
    derivation: 'key derivation, PBKDF2-SHA-256 600,000 iterations',
    chiffrement: 'AES-256-GCM encryption + bytes to an array of integers',
    enregistrement: 'file text (indented JSON) + Base64',
    remis: 'handing the Base64 to the saving step',
    dechiffrement: 'AES-256-GCM decryption + UTF-8 + JSON parse of the content',
    restauration: 'the one transaction: clear + bulkPut of 5 tables, settings, journal',
  };
  const ligne = (p: Phase, nom = NOMS[p.nom]) =>
    console.log(`|   ${nom} | ${s(p.ms)} | ${s(p.pireImageMs)} |`);

  console.log(
    `Backup of ${preparation.enregistrements / PAR_MODULE} modules × ${PAR_MODULE} records (${mio(preparation.octetsJson)} of record JSON), ` +
      `Chromium ${navigateur.version()}, production bundle`,
  );
  console.log(`load average: ${chargeDebut} at the start, ${charge()} at the end (${cpus().length} cores)`);
  console.log(`| Step | Time | Longest frame gap |`);
  console.log(`|---|---|---|`);
  console.log(`| **export** (exporterSauvegarde, file of ${mio(exportation.octetsFichier)}) | ${s(exportation.totalMs)} | ${s(exportation.pireImageMs)} (${exportation.pireImagePhases}) |`);
  for (const p of exportation.phases) {
    if (p.nom === 'lecture') ligne(p, 'building the content: reading the 5 tables + JSON text + UTF-8');
    else ligne(p);
  }
  const SEPARES: Record<string, string> = {
    'lecture des tables': 'of which reading the 5 tables (steps run one by one)',
    'texte du fichier': 'of which the file text, texteFichierSauvegarde (same)',
    base64: 'of which the Base64, texteEnBase64 (same)',
  };
  for (const p of etapes.phases) if (SEPARES[p.nom]) ligne(p, SEPARES[p.nom]);
  console.log(`| **restore** (restaurerFichierSauvegarde, ${restauration.lignes} records) | ${s(restauration.totalMs)} | ${s(restauration.pireImageMs)} (${restauration.pireImagePhases}) |`);
  for (const p of restauration.phases) {
    if (p.nom === 'lecture') ligne(p, 'parsing the file text + checking the byte arrays');
    else ligne(p);
  }
  console.log(`(${restauration.message})`);
} finally {
  await navigateur.close();
  fermerServeur();
  rmSync(sortie, { recursive: true, force: true });
}
