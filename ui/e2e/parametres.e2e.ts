import { expect, test } from '@playwright/test';
import { TAILLES, creerProprietaire, lireTable } from './outils';

test.use({ viewport: TAILLES.bureau });

test.describe('settings', () => {
  test('saving the identity writes one "MAJ_PARAMETRES" entry and updates the dashboard', async ({ page }) => {
    await creerProprietaire(page);
    await page.getByRole('button', { name: 'Paramètres' }).click();
    await page.getByLabel('Entreprise *').fill('Ballet Ngoma de Bacongo');
    await page.getByLabel('Pays & devise').selectOption('CD');
    await expect(page.getByLabel('Mentions en-tête A4')).toHaveValue(
      'République démocratique du Congo\nDevise : CDF (CDF)',
    );
    await page.getByLabel('Signataire').fill('Roch Bikindou');
    await page.getByRole('button', { name: "Enregistrer l'identité" }).click();
    await expect(page.getByRole('status').getByText('Identité et préférences documentaires enregistrées.')).toBeVisible();

    const journal = await lireTable(page, 'journal');
    const maj = journal.filter((e) => e.action === 'MAJ_PARAMETRES');
    expect(maj).toHaveLength(1);
    expect(maj[0]).toMatchObject({ cible: 'structure', details: 'Ballet Ngoma de Bacongo', utilisateur: 'proprietaire' });
    const [structure] = await lireTable<{ valeur: Record<string, unknown> }>(page, 'parametres');
    expect(structure.valeur).toMatchObject({ paysCode: 'CD', devise: 'CDF', signataireNom: 'Roch Bikindou' });

    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' }).click();
    await expect(page.getByRole('heading', { name: 'Tableau de bord — Ballet Ngoma de Bacongo' })).toBeVisible();
    await expect(page.getByText('République démocratique du Congo · CDF · Session')).toBeVisible();
  });

  test('tabs show one group; orientation, pictures and display settings take effect at once', async ({ page }) => {
    await creerProprietaire(page);
    await page.getByRole('button', { name: 'Paramètres' }).click();
    const rubriques = page.getByRole('group', { name: 'Rubriques des paramètres' });
    await rubriques.getByRole('button', { name: 'Orientation' }).click();
    await expect(page.getByRole('heading', { level: 2 })).toHaveText([
      'Orientation par défaut des impressions et exports PDF',
    ]);
    const fiches = page.getByRole('radiogroup').first();
    await fiches.getByRole('radio', { name: 'Paysage' }).click();
    await expect(page.getByText('Orientation des fiches individuelles enregistrée : Paysage.')).toBeVisible();
    await expect(fiches.getByRole('radio', { name: 'Paysage' })).toHaveAttribute('aria-checked', 'true');
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('okapix-doc-orientation-v1'))) ?? '{}')).toMatchObject({
      fiche: 'landscape',
      derniere: 'landscape',
    });
    await rubriques.getByRole('button', { name: 'Orientation' }).click();
    await expect(page.getByRole('heading', { level: 2 })).toHaveCount(4);

    await rubriques.getByRole('button', { name: 'Visuels A4' }).click();
    await page.locator('input[type=file]').first().setInputFiles({
      name: 'logo.png',
      mimeType: 'image/png',
      buffer: Buffer.from(
        'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
        'base64',
      ),
    });
    await expect(page.getByText('Visuel importé et activé pour vos documents A4.')).toBeVisible();
    await expect(page.getByRole('checkbox', { name: 'Afficher mon logo sur les PDF' })).toBeChecked();
    await page.getByRole('checkbox', { name: 'Apposer mon cachet' }).check();
    await expect(page.getByRole('checkbox', { name: 'Apposer mon cachet' })).toBeChecked();
    await page.getByRole('button', { name: 'Retour au manuscrit' }).click();
    await expect(
      page.getByText('Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.'),
    ).toBeVisible();
    await expect(page.getByRole('checkbox', { name: 'Apposer mon cachet' })).not.toBeChecked();
    await expect(page.getByRole('checkbox', { name: 'Afficher mon logo sur les PDF' })).toBeChecked();

    await rubriques.getByRole('button', { name: 'Affichage' }).click();
    const hauteur = page.getByRole('slider', { name: /^Hauteur/ });
    await hauteur.focus();
    await page.keyboard.press('End');
    await expect(page.getByText('Hauteur (56 px)')).toBeVisible();
    const exemple = page.getByLabel('Exemple de libellé');
    await expect.poll(() => exemple.evaluate((el) => el.getBoundingClientRect().height)).toBe(56);
    await page.getByRole('button', { name: 'Rétablir les valeurs par défaut' }).click();
    await expect(page.getByText('Hauteur (44 px)')).toBeVisible();
  });

  test('on a phone the display group counts in dp and shows its sample whole at the field height', async ({ page }) => {
    await page.setViewportSize(TAILLES.telephone);
    await creerProprietaire(page);
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('dialog', { name: 'Menu Plus' }).getByRole('button', { name: 'Paramètres' }).click();
    await expect(page.getByText('Hauteur (40 dp)')).toBeVisible();
    await expect(page.getByText('Écart libellé (2 dp)')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Rétablir (40 dp / 2 dp)' })).toBeVisible();
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('okapix-form-affichage-android'))) ?? '{}')).toMatchObject({
      hauteurChampPx: 40,
      espacementLibellePx: 2,
      versionSchema: 2,
    });

    const exemple = page.getByRole('textbox', { name: 'Exemple de libellé' });
    await expect(exemple).toHaveText('Saisie 40 dp / 2 dp — compacte et confortable');
    const boite = await exemple.evaluate((el) => ({
      hauteur: el.getBoundingClientRect().height,
      coupe: el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight,
    }));
    expect(boite).toEqual({ hauteur: 40, coupe: false });
  });

  test('examples: loaded from the empty dashboard, then erased and generated from the settings', async ({ page }) => {
    await creerProprietaire(page);
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await expect(page.getByRole('button', { name: 'Charger des exemples (5 modules)' })).toHaveCount(0);
    await expect(page.locator('.kpi').filter({ hasText: 'Total enregistrements' })).toContainText('15');

    await page.getByRole('button', { name: 'Paramètres' }).click();
    await page.getByRole('button', { name: 'Effacer les exemples' }).click();
    await expect(page.getByText('15 exemples supprimés (vos fiches réelles sont préservées).')).toBeVisible();
    await page.getByRole('button', { name: 'Générer des exemples' }).click();
    await expect(page.getByText('15 exemples créés.')).toBeVisible();
    await page.getByRole('button', { name: 'Générer des exemples' }).click();
    await expect(page.getByText('0 exemples créés.')).toBeVisible();
  });
});
