// Encrypted backups from the settings screen in Chromium: the downloaded file is checked
// with Node's own crypto, restored with a wrong then the right phrase, and a file written
// by Node's crypto is restored too.
import { expect, test, type Page } from '@playwright/test';
import { createDecipheriv, pbkdf2Sync } from 'node:crypto';
import { mkdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chargerExemples, MODULES } from './espace-outils';
import { TAILLES, creerProprietaire, lireTable } from './outils';

const CAPTURES = process.env.OKAPIX_CAPTURES ?? join(tmpdir(), 'okapix-captures');
const FIXTURES = join(import.meta.dirname, '..', 'security', 'fixtures');
const PHRASE = 'Tambours de Makélékélé';
const INVALIDE = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';
const TABLES = Object.values(MODULES).map((m) => m.table);

interface Fichier {
  iterations: number;
  sel: number[];
  iv: number[];
  donnees: number[];
}

/** PBKDF2-HMAC-SHA-256 and AES-256-GCM with Node's crypto, independent of the application. */
function dechiffrer(fichier: Fichier, phrase: string): Record<string, unknown> {
  const cle = pbkdf2Sync(phrase, Buffer.from(fichier.sel), fichier.iterations, 32, 'sha256');
  const donnees = Buffer.from(fichier.donnees);
  const d = createDecipheriv('aes-256-gcm', cle, Buffer.from(fichier.iv));
  d.setAuthTag(donnees.subarray(-16));
  return JSON.parse(Buffer.concat([d.update(donnees.subarray(0, -16)), d.final()]).toString('utf8'));
}

const dialogue = (page: Page) => page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
const choisirFichier = (page: Page, chemin: string) =>
  page.locator('input[type=file][accept="application/json,.json"]').setInputFiles(chemin);

async function toutesLesFiches(page: Page): Promise<Record<string, unknown[]>> {
  const tables: Record<string, unknown[]> = {};
  for (const t of TABLES) tables[t] = await lireTable(page, t);
  return tables;
}

async function restaurer(page: Page, chemin: string, phrase: string): Promise<void> {
  await choisirFichier(page, chemin);
  await expect(dialogue(page).getByRole('heading')).toHaveText('Restaurer une sauvegarde chiffrée');
  await dialogue(page).getByLabel('Phrase secrète *').fill(phrase);
  await dialogue(page).getByRole('button', { name: 'Déchiffrer et restaurer' }).click();
}

test.use({ viewport: TAILLES.bureau });

test.describe('encrypted backup', () => {
  test('exported as a download, refused with a wrong phrase, restored with the right one', async ({ page }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await page.getByRole('button', { name: 'Paramètres' }).click();

    await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
    await expect(dialogue(page).getByRole('heading')).toHaveText('Exporter une sauvegarde chiffrée');
    await dialogue(page).getByLabel('Phrase secrète *').fill('court');
    await dialogue(page).getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
    await expect(dialogue(page).getByRole('alert')).toHaveText('La phrase secrète doit contenir au moins 6 caractères.');

    await dialogue(page).getByLabel('Phrase secrète *').fill(PHRASE);
    await expect(dialogue(page).getByRole('alert')).toHaveCount(0);
    const telechargement = page.waitForEvent('download');
    await dialogue(page).getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
    const fichierTelecharge = await telechargement;
    const nom = fichierTelecharge.suggestedFilename();
    expect(nom).toMatch(/^fkr-sauvegarde-\d+\.okapix\.json$/);
    await expect(dialogue(page)).toHaveCount(0);
    await expect(
      page.getByText(`Sauvegarde chiffrée AES-256-GCM créée. Fichier « ${nom} » téléchargé.`, { exact: true }),
    ).toBeVisible();

    const chemin = await fichierTelecharge.path();
    const texte = readFileSync(chemin, 'utf8');
    const fichier = JSON.parse(texte) as Fichier;
    expect(texte).toBe(JSON.stringify(fichier, null, 2));
    expect(fichier.iterations).toBe(600000);
    const contenu = dechiffrer(fichier, PHRASE);
    expect(Object.keys(contenu)).toEqual(['application', 'exporte_le', 'structure', ...TABLES]);
    const avant = await toutesLesFiches(page);
    for (const t of TABLES) expect(contenu[t]).toEqual(avant[t]);
    expect(Object.values(avant).flat()).toHaveLength(15);

    // Work after the backup: the examples are erased.
    await page.getByRole('button', { name: 'Effacer les exemples' }).click();
    await expect(page.getByText('15 exemples supprimés (vos fiches réelles sont préservées).')).toBeVisible();
    const journalAvant = await lireTable(page, 'journal');

    await restaurer(page, chemin, `${PHRASE}!`);
    await expect(dialogue(page).getByRole('alert')).toHaveText(INVALIDE);
    expect(Object.values(await toutesLesFiches(page)).flat()).toHaveLength(0);
    await dialogue(page).getByRole('button', { name: 'Annuler' }).click();
    await expect(dialogue(page)).toHaveCount(0);

    // The chooser was reset: the same file opens the dialog again.
    await restaurer(page, chemin, PHRASE);
    await expect(dialogue(page)).toHaveCount(0);
    await expect(page.getByText('Sauvegarde restaurée : 5 module(s), 15 fiche(s).')).toBeVisible();
    expect(await toutesLesFiches(page)).toEqual(avant);
    const journal = await lireTable<{ action: string; horodatage: string; details: string }>(page, 'journal');
    expect(journal).toHaveLength(journalAvant.length + 1);
    const derniere = journal.sort((a, b) => (a.horodatage < b.horodatage ? -1 : 1)).at(-1);
    expect(derniere).toMatchObject({ action: 'RESTAURATION_SAUVEGARDE', details: 'tables=5;lignes=15' });

    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' }).click();
    await expect(page.locator('.kpi').filter({ hasText: 'Total enregistrements' })).toContainText('15');
  });

  test('a file written by Node crypto restores, and its organisation name is in use at once', async ({ page }) => {
    await creerProprietaire(page);
    await page.getByRole('button', { name: 'Paramètres' }).click();
    await restaurer(page, join(FIXTURES, 'sauvegarde-node.okapix.json'), 'Ngoma à Bacongo — 2026');
    await expect(page.getByText('Sauvegarde restaurée : 3 module(s), 3 fiche(s).')).toBeVisible();
    const attendu = JSON.parse(readFileSync(join(FIXTURES, 'sauvegarde-node.contenu.json'), 'utf8'));
    expect(await lireTable(page, MODULES.module1.table)).toEqual(attendu[MODULES.module1.table]);

    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' }).click();
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('Tableau de bord — Ballet Likembé de Poto-Poto');
  });

  test('a file that is not a backup leaves the dialog open with the invalid-file message', async ({ page }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await page.getByRole('button', { name: 'Paramètres' }).click();
    const avant = await toutesLesFiches(page);
    await restaurer(page, join(FIXTURES, 'sauvegarde-node.contenu.json'), PHRASE);
    await expect(dialogue(page).getByRole('alert')).toHaveText(INVALIDE);
    expect(await toutesLesFiches(page)).toEqual(avant);
  });

  for (const [largeur, theme] of [
    ['telephone', 'sombre'],
    ['bureau', 'clair'],
  ] as const) {
    test(`the dialog fits a ${largeur} screen in the ${theme} theme`, async ({ page }) => {
      await page.setViewportSize(TAILLES[largeur]);
      // A device whose theme is dark opens dark for every account.
      if (theme === 'sombre') await page.addInitScript(() => localStorage.setItem('okapix-theme', 'sombre'));
      await creerProprietaire(page);
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      if (largeur === 'telephone') {
        await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
        await page.getByRole('dialog', { name: 'Menu Plus' }).getByRole('button', { name: 'Paramètres' }).click();
      } else {
        await page.getByRole('button', { name: 'Paramètres' }).click();
      }
      await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
      await dialogue(page).getByRole('button', { name: 'Chiffrer et enregistrer' }).click();
      await expect(dialogue(page).getByRole('alert')).toBeVisible();
      const boite = await dialogue(page).boundingBox();
      expect(boite).not.toBeNull();
      expect(boite!.x).toBeGreaterThanOrEqual(0);
      expect(boite!.x + boite!.width).toBeLessThanOrEqual(TAILLES[largeur].width);
      expect(boite!.width).toBeLessThanOrEqual(460);
      mkdirSync(CAPTURES, { recursive: true });
      await page.screenshot({ path: join(CAPTURES, `sauvegarde-dialogue-${largeur}-${theme}.png`) });
    });
  }
});
