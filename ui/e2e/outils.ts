// Helpers of the end-to-end tests: set-up through the screens, and direct reads
// and writes of the application's IndexedDB database from inside the page.
import { expect, type Page } from '@playwright/test';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const NOM_BASE = 'okapix_com_okapix_folkora';
export const PIN = '246810';

export const TAILLES = {
  telephone: { width: 360, height: 780 },
  tablette: { width: 800, height: 1000 },
  bureau: { width: 1280, height: 800 },
} as const;

/** Every record of one table, read with the plain IndexedDB API. */
export function lireTable<T = Record<string, unknown>>(page: Page, table: string): Promise<T[]> {
  return page.evaluate(
    ([nom, t]) =>
      new Promise<T[]>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const base = ouverture.result;
          const lecture = base.transaction(t, 'readonly').objectStore(t).getAll();
          lecture.onsuccess = () => {
            base.close();
            resoudre(lecture.result as T[]);
          };
          lecture.onerror = () => rejeter(lecture.error);
        };
      }),
    [NOM_BASE, table] as const,
  );
}

/** Stores an account the way the team screen does: own salt, PBKDF2 hash of its PIN. */
export function ajouterCompte(
  page: Page,
  compte: { identifiant: string; role: string; pin: string; nom_complet?: string; actif?: boolean },
): Promise<void> {
  return page.evaluate(
    async ([nom, c]) => {
      const sel = crypto.getRandomValues(new Uint8Array(16));
      const hex = (o: Uint8Array) => [...o].map((b) => b.toString(16).padStart(2, '0')).join('');
      const cle = await crypto.subtle.importKey('raw', new TextEncoder().encode(c.pin), 'PBKDF2', false, [
        'deriveBits',
      ]);
      const bits = await crypto.subtle.deriveBits(
        { name: 'PBKDF2', hash: 'SHA-256', salt: sel, iterations: 600000 },
        cle,
        256,
      );
      const enregistrement = {
        id: crypto.randomUUID(),
        identifiant: c.identifiant,
        nom_affiche: c.identifiant,
        nom_complet: c.nom_complet ?? c.identifiant,
        role: c.role,
        sel_hex: hex(sel),
        pin_hash_hex: hex(new Uint8Array(bits)),
        mot_de_passe_hash_hex: '',
        actif: c.actif ?? true,
        premier_acces: false,
        telephone_whatsapp: '',
        cree_le: new Date().toISOString(),
      };
      await new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const base = ouverture.result;
          const tx = base.transaction('comptes', 'readwrite');
          tx.objectStore('comptes').put(enregistrement);
          tx.oncomplete = () => {
            base.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      });
    },
    [NOM_BASE, compte] as const,
  );
}

/** First start: the assistant's step 1 with the PIN only, then the dashboard. */
export async function creerProprietaire(page: Page, pin = PIN): Promise<void> {
  await page.goto('./');
  await page.getByLabel('Code PIN personnel (6 chiffres) *').fill(pin);
  await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
  await expect(page.getByRole('heading', { level: 1, name: /^Tableau de bord — / })).toBeVisible();
}

/** Types a PIN on the on-screen keypad. */
export async function taperPin(page: Page, pin: string): Promise<void> {
  const pave = page.getByRole('group', { name: 'Clavier PIN' });
  for (const chiffre of pin) await pave.getByRole('button', { name: chiffre, exact: true }).click();
}

export const ecranConnexion = (page: Page) => page.getByLabel('Code PIN (6 chiffres) *');

const CAPTURES = process.env.OKAPIX_CAPTURES ?? join(tmpdir(), 'okapix-captures');

/**
 * Saves `<nom>.png` in the captures folder for review. Transitions are run to their end
 * first (a theme switch fades the buttons' colours), and Playwright waits for the web
 * fonts, so the picture shows the settled screen.
 */
export async function capturer(page: Page, nom: string, pleinePage = false): Promise<void> {
  mkdirSync(CAPTURES, { recursive: true });
  await page.screenshot({ path: join(CAPTURES, `${nom}.png`), fullPage: pleinePage, animations: 'disabled' });
}

/** The page itself does not scroll sideways at `largeur`, measured once its fonts and pictures are in. */
export async function largeurTenue(page: Page, largeur: number): Promise<void> {
  await page.waitForFunction(() => document.fonts.status === 'loaded' && [...document.images].every((i) => i.complete));
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(largeur);
}

/** Switches the theme with the header button and waits until the page wears the new one. */
export async function changerTheme(page: Page, theme: 'clair' | 'sombre'): Promise<void> {
  await page.getByRole('button', { name: 'Changer de thème' }).click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
}

/**
 * Holds the page's clock (put in place by `page.clock.install()` before the page opened):
 * from here on the page's timers fire only through `page.clock.runFor`, so what the page
 * shows "for a moment" stays until the test moves time on. The jump ahead leaves room for a
 * slow machine between the two calls; timers due within it fire once.
 */
export async function tenirHorloge(page: Page): Promise<void> {
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 60_000);
}
