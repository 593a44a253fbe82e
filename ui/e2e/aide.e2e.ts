import { expect, test, type Page } from '@playwright/test';
import { TAILLES, capturer, changerTheme, creerProprietaire, largeurTenue } from './outils';

/** Opens a secondary screen from the side bar (desktop, tablet) or the modules drawer (phone). */
async function ouvrir(page: Page, cote: string, tiroir: string) {
  const telephone = (page.viewportSize()?.width ?? 1280) < 640;
  if (telephone) {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page.getByRole('dialog', { name: 'Menu principal' }).getByRole('button', { name: tiroir, exact: true }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: cote, exact: true }).click();
  }
}

const titre = (page: Page, texte: string) => page.getByRole('heading', { name: texte, exact: true });

test.use({ viewport: TAILLES.bureau });

test.describe('help screen', () => {
  test('module topics list their required fields and open the module', async ({ page }) => {
    await creerProprietaire(page);
    await ouvrir(page, 'Aide', 'Aide interactive');
    await expect(titre(page, 'Aide interactive hors ligne — OKAPIX Folkora Pro')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Prise en main' })).toHaveAttribute('aria-pressed', 'true');
    await expect(page.getByRole('button', { name: 'Ouvrir Mises à jour & Nouveautés' })).toBeVisible();

    await page.getByRole('group', { name: "Sujets d'aide" }).getByRole('button', { name: 'Caisse Troupe' }).click();
    const carte = page.locator('article', { has: titre(page, 'Module : Cachets, Défraiements & Caisse Troupe') });
    await expect(carte.getByRole('listitem').nth(1)).toHaveText(
      'Renseignez les champs obligatoires : N° reçu / bordereau, Date opération, Famille cliente, Institution ou Équipe, Nature financière, Mode de règlement, Montant convenu, Somme encaissée/versée, Statut.',
    );
    await carte.getByRole('button', { name: 'Ouvrir Cachets, Défraiements & Caisse Troupe' }).click();
    await expect(titre(page, 'Cachets, Défraiements & Caisse Troupe')).toBeVisible();
  });

  test('the guide opens in the preview in portrait and is saved as "Guide-Aide-fkr.pdf"', async ({ page }) => {
    await creerProprietaire(page);
    await ouvrir(page, 'Aide', 'Aide interactive');
    await page.getByRole('button', { name: 'Guide PDF / Imprimer' }).click();
    const visionneuse = page.getByRole('dialog', {
      name: "Visualiseur PDF A4 : Guide d'utilisation hors ligne — OKAPIX Folkora Pro",
    });
    await expect(visionneuse.getByRole('radio', { name: 'Portrait' })).toHaveAttribute('aria-checked', 'true');
    await expect(visionneuse.getByText('Manuel pratique pas-à-pas · Version 2.1.0')).toBeVisible();
    await expect(visionneuse.getByText('Module : Cachets, Défraiements & Caisse Troupe (Opération de caisse)')).toBeVisible();
    await expect(visionneuse.getByText('A4 Portrait · Page 1 sur 1')).toBeVisible();
    await capturer(page, 'guide-apercu-1280');
    const telechargement = page.waitForEvent('download');
    await visionneuse.getByRole('button', { name: 'Enregistrer PDF' }).click();
    expect((await telechargement).suggestedFilename()).toBe('Guide-Aide-fkr.pdf');
    await expect(visionneuse.getByRole('status')).toHaveText('Fichier « Guide-Aide-fkr.pdf » téléchargé.');
    await visionneuse.getByRole('button', { name: 'Fermer le visualiseur documentaire' }).click();
    await expect(visionneuse).toHaveCount(0);
  });
});

test.describe('about screen', () => {
  test('the publisher card stays light in the dark theme and its pictures load', async ({ page }) => {
    await creerProprietaire(page);
    await ouvrir(page, 'À propos', 'À propos');
    await expect(titre(page, 'À propos — OKAPIX Folkora Pro')).toBeVisible();
    await expect(page.getByText('Version publique 2.1.0')).toBeVisible();
    await page.getByRole('button', { name: 'Changer de thème' }).click();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'sombre');
    const carte = page.getByRole('region', { name: 'Éditeur officiel' });
    await expect(carte).toHaveCSS('background-color', 'rgb(255, 255, 255)');
    for (const alt of [
      'Logo officiel OKAPIX',
      'Signature officielle du Manager OKAPIX',
      'Cachet circulaire officiel OKAPIX',
    ]) {
      const image = page.getByAltText(alt);
      await expect(image).toBeVisible();
      // a picture with a fixed box is visible before its file has arrived
      await expect(image).toHaveJSProperty('complete', true);
      expect(await image.evaluate((i: HTMLImageElement) => i.naturalWidth > 0)).toBe(true);
    }
  });
});

test.describe('screenshots', () => {
  for (const [nom, taille] of [
    ['360', TAILLES.telephone],
    ['800', TAILLES.tablette],
    ['1280', TAILLES.bureau],
  ] as const) {
    test(`help and about at ${nom} px`, async ({ page }) => {
      await page.setViewportSize(taille);
      await creerProprietaire(page);
      await ouvrir(page, 'Aide', 'Aide interactive');
      await expect(page.getByRole('button', { name: 'Prise en main' })).toBeVisible();
      await largeurTenue(page, taille.width);
      await capturer(page, `aide-${nom}`, true);
      const sujet = page.getByRole('button', { name: 'Répétitions', exact: true }).last();
      await sujet.click();
      await expect(sujet).toHaveAttribute('aria-pressed', 'true');
      await capturer(page, `aide-module-${nom}`, true);
      if (taille.width >= 640) {
        await changerTheme(page, 'sombre');
        await capturer(page, `aide-module-sombre-${nom}`, true);
        await changerTheme(page, 'clair');
      }

      await ouvrir(page, 'À propos', 'À propos');
      await expect(page.getByRole('region', { name: 'Éditeur officiel' })).toBeVisible();
      await largeurTenue(page, taille.width);
      await capturer(page, `apropos-${nom}`, true);
      if (taille.width >= 640) {
        await changerTheme(page, 'sombre');
        await capturer(page, `apropos-sombre-${nom}`, true);
      }
    });
  }
});
