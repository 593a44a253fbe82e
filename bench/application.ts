// Shared set-up of the benchmarks that drive the whole application in Chromium: production
// build served on 127.0.0.1, Debian's Chromium, an owner account created, and a few
// in-page measuring helpers. The benchmark passes in Vite and Playwright: packages resolve
// from ui/ only for the entry file that vite-node runs from there.
import { createReadStream, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { loadavg, tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import type { Browser, BrowserType, Page } from 'playwright-core';
import type { build } from 'vite';

export interface Application {
  readonly navigateur: Browser;
  readonly page: Page;
  readonly dossier: string;
  fermer(): Promise<void>;
}

const TYPES: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

export const charge = () => loadavg().map((l) => l.toFixed(1)).join(' ');
export const ms = (n: number) => `${n.toFixed(0)} ms`;

/** Serves the files of `dossier` on 127.0.0.1, on a free port, nothing outside it. */
export async function servirDossier(dossier: string): Promise<{ port: number; fermer: () => void }> {
  const serveur = createServer((req, res) => {
    const chemin = normalize(join(dossier, decodeURIComponent((req.url ?? '/').split('?')[0])));
    if (!chemin.startsWith(dossier) || !existsSync(chemin) || chemin === dossier) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[extname(chemin)] ?? 'application/octet-stream' });
    createReadStream(chemin).pipe(res);
  });
  await new Promise<void>((r) => serveur.listen(0, '127.0.0.1', r));
  return { port: (serveur.address() as AddressInfo).port, fermer: () => serveur.close() };
}

export interface Outils {
  readonly build: typeof build;
  readonly chromium: BrowserType;
}

/** Builds the application, serves it, opens it in Chromium and creates the owner account. */
export async function ouvrirApplication(prefixe: string, { build, chromium }: Outils): Promise<Application> {
  const ui = resolve(import.meta.dirname, '../ui');
  const dossier = mkdtempSync(join(tmpdir(), prefixe));
  // vite-node runs in development mode: the page under test must be the production build.
  process.env.NODE_ENV = 'production';
  await build({
    root: ui,
    mode: 'production',
    configFile: join(ui, 'vite.config.ts'),
    logLevel: 'warn',
    build: { outDir: dossier, emptyOutDir: true },
  });
  const { port, fermer: fermerServeur } = await servirDossier(dossier);
  const navigateur = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--enable-precise-memory-info', '--js-flags=--expose-gc'],
  });
  const fermer = async () => {
    await navigateur.close();
    fermerServeur();
    rmSync(dossier, { recursive: true, force: true });
  };
  try {
    const page = await navigateur.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(`http://127.0.0.1:${port}/index.html`, { timeout: 60_000 });
    await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('246810');
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await page.getByRole('heading', { level: 1, name: /^Tableau de bord — / }).waitFor({ timeout: 60_000 });
    return { navigateur, page, dossier, fermer };
  } catch (e) {
    await fermer();
    throw e;
  }
}

/** Starts recording, in the page, the longest gap between painted frames. */
export function suivreImages(page: Page): Promise<void> {
  return page.evaluate(() => {
    const w = window as unknown as { pireImage: number; suivi: boolean };
    w.pireImage = 0;
    w.suivi = true;
    let precedent = performance.now();
    const image = (t: number) => {
      w.pireImage = Math.max(w.pireImage, t - precedent);
      precedent = t;
      if (w.suivi) requestAnimationFrame(image);
    };
    requestAnimationFrame(image);
  });
}

/** Stops the recording started by `suivreImages` and returns the longest gap in ms. */
export function pireImage(page: Page): Promise<number> {
  return page.evaluate(() => {
    const w = window as unknown as { pireImage: number; suivi: boolean };
    w.suivi = false;
    return w.pireImage;
  });
}

/** Opens a screen from the main navigation by the start of its button's text. */
export function boutonNavigation(page: Page, texte: RegExp) {
  return page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: texte });
}

/**
 * On a freshly opened journal screen, clicks the verification and returns the time until its
 * result shows and its text. With `retenu`, every painted frame first runs a full garbage
 * collection, so `tasMo` is the growth of the memory the page still holds (slower walk);
 * without it, `tasMo` is the growth of the heap, garbage included.
 */
export async function verifierParEcran(page: Page, retenu = false): Promise<{ ms: number; texte: string; tasMo: number }> {
  return page.evaluate(
    (collecter) =>
      new Promise<{ ms: number; texte: string; tasMo: number }>((resoudre, rejeter) => {
        const memoire = () => (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory?.usedJSHeapSize ?? 0;
        const bouton = [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) =>
          (b.textContent ?? '').includes("Vérifier l'intégrité SHA-256"),
        );
        if (!bouton) {
          rejeter(new Error('bouton de vérification introuvable'));
          return;
        }
        // Garbage left by earlier steps would hide the walk's own growth.
        (window as unknown as { gc?: () => void }).gc?.();
        const base = memoire();
        let pic = base;
        const debut = performance.now();
        bouton.click();
        const suivre = () => {
          if (collecter) (window as unknown as { gc?: () => void }).gc?.();
          pic = Math.max(pic, memoire());
          const resultat = document.querySelector('.journal-verification p');
          if (resultat) resoudre({ ms: performance.now() - debut, texte: resultat.textContent ?? '', tasMo: (pic - base) / 2 ** 20 });
          else if (performance.now() - debut > 600_000) rejeter(new Error('vérification sans résultat'));
          else requestAnimationFrame(suivre);
        };
        requestAnimationFrame(suivre);
      }),
    retenu,
  );
}

/** Opens the journal screen and returns the time from the click to its rows painted. */
export async function ouvrirJournal(page: Page): Promise<{ ms: number; lignes: number }> {
  await boutonNavigation(page, /^Accueil/).click();
  await page.getByRole('heading', { level: 1, name: /^Tableau de bord — / }).waitFor();
  return page.evaluate(
    () =>
      new Promise<{ ms: number; lignes: number }>((resoudre, rejeter) => {
        const bouton = [...document.querySelectorAll<HTMLButtonElement>('nav[aria-label="Navigation principale"] button')].find(
          (b) => (b.textContent ?? '').trim() === 'Audit',
        );
        if (!bouton) {
          rejeter(new Error('entrée du journal introuvable'));
          return;
        }
        const debut = performance.now();
        bouton.click();
        const lignes = () => document.querySelectorAll('.journal-table tbody tr:not(.journal-ligne-info)').length;
        const suivre = () => {
          if (lignes() > 0) requestAnimationFrame(() => resoudre({ ms: performance.now() - debut, lignes: lignes() }));
          else if (performance.now() - debut > 60_000) rejeter(new Error('journal non affiché'));
          else requestAnimationFrame(suivre);
        };
        requestAnimationFrame(suivre);
      }),
  );
}
