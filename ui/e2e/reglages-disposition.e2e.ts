// The settings screen and the set-up assistant at the three widths: groups and identity
// fields in their order, nothing wider than the window. Each state is also saved as a
// screenshot in the test output, to be looked at after a change of layout.
import { expect, test, type Page, type TestInfo } from '@playwright/test';
import { PIN, TAILLES, creerProprietaire, lireTable } from './outils';

const GROUPES = [
  'Identité de votre entreprise et documents A4',
  'Logo, signature et cachet client sur vos documents A4 (UNI-17)',
  'Orientation par défaut des impressions et exports PDF',
  'Affichage des formulaires, sauvegardes chiffrées et mises à jour',
];

/** Labels of the form fields inside `conteneur`, in page order. */
const libelles = (page: Page, conteneur: string) =>
  page.locator(`${conteneur} .champ > label`).allTextContents();

async function sansDebordement(page: Page): Promise<void> {
  const largeurs = await page.evaluate(() => {
    const racine = document.scrollingElement ?? document.documentElement;
    return { contenu: racine.scrollWidth, fenetre: racine.clientWidth };
  });
  expect(largeurs.contenu).toBeLessThanOrEqual(largeurs.fenetre);
}

async function capture(page: Page, info: TestInfo, nom: string): Promise<void> {
  await page.screenshot({ path: info.outputPath(`${nom}.png`), fullPage: true });
}

async function ouvrirParametres(page: Page, telephone: boolean): Promise<void> {
  if (telephone) {
    await page
      .getByRole('navigation', { name: 'Navigation mobile' })
      .getByRole('button', { name: 'Plus' })
      .click();
    await page
      .getByRole('dialog', { name: 'Menu Plus' })
      .getByRole('button', { name: 'Paramètres' })
      .click();
  } else {
    await page.getByRole('banner').getByRole('button', { name: 'Paramètres' }).click();
  }
  await expect(page.getByRole('heading', { level: 2 })).toHaveText(GROUPES);
}

for (const [nom, taille] of Object.entries(TAILLES)) {
  test.describe(`at ${taille.width} px`, () => {
    test.use({ viewport: taille });

    test('the assistant shows its identity fields in order on each step', async ({
      page,
    }, info) => {
      await page.goto('./');
      await expect(page.getByText("Initialisation de l'appareil maître")).toBeVisible();
      expect(await libelles(page, 'form')).toEqual([
        'Identifiant du Propriétaire *',
        'Code PIN personnel (6 chiffres) *',
        'Pays et devise (CFA / RDC hors ligne) *',
      ]);
      await sansDebordement(page);
      await capture(page, info, `assistant-1-${nom}`);

      await page.getByRole('button', { name: 'Configurer ma structure' }).click();
      expect(await libelles(page, 'form')).toEqual([
        'Nom de votre structure',
        'Ville de signature',
        'Nom complet du signataire',
        'Fonction du signataire',
      ]);
      await expect(page.getByLabel('Ville de signature')).toHaveValue('Brazzaville');
      await expect(page.getByLabel('Fonction du signataire')).toHaveValue('Le Directeur');
      await sansDebordement(page);
      await capture(page, info, `assistant-2-${nom}`);
    });

    test('the settings screen shows its four groups and the identity fields in order', async ({
      page,
    }, info) => {
      await creerProprietaire(page, PIN);
      await ouvrirParametres(page, nom === 'telephone');
      expect(await libelles(page, 'section[aria-labelledby="g-identite"]')).toEqual([
        'Entreprise *',
        'Pays & devise',
        'Ville signature',
        'Fonction',
        'Signataire',
        'Mentions en-tête A4',
      ]);
      await expect(page.getByLabel('Entreprise *')).toHaveValue('Mon Entreprise');
      await expect(page.getByLabel('Pays & devise')).toHaveValue('CG');
      await expect(page.getByLabel('Mentions en-tête A4')).toHaveValue(
        'République du Congo\nDevise : FCFA (XAF)',
      );
      await sansDebordement(page);
      await capture(page, info, `parametres-${nom}`);

      await page
        .getByRole('group', { name: 'Rubriques des paramètres' })
        .getByRole('button', { name: 'Identité' })
        .click();
      await expect(page.getByRole('heading', { level: 2 })).toHaveText([GROUPES[0]]);
      await sansDebordement(page);
      await capture(page, info, `parametres-identite-${nom}`);
    });
  });
}

test.describe('settings tabs', () => {
  test.use({ viewport: TAILLES.bureau });

  test('identity typed but not saved survives a look at another tab', async ({ page }) => {
    await creerProprietaire(page, PIN);
    await ouvrirParametres(page, false);
    const rubriques = page.getByRole('group', { name: 'Rubriques des paramètres' });
    await page.getByLabel('Entreprise *').fill('Ballet Ngoma');
    await page.getByLabel('Pays & devise').selectOption('SN');
    await rubriques.getByRole('button', { name: 'Visuels A4' }).click();
    await expect(page.getByLabel('Entreprise *')).toHaveCount(0);
    await rubriques.getByRole('button', { name: 'Identité' }).click();
    await expect(page.getByLabel('Entreprise *')).toHaveValue('Ballet Ngoma');
    await expect(page.getByLabel('Mentions en-tête A4')).toHaveValue(
      'Sénégal\nDevise : FCFA (XOF)',
    );
    // Still only in memory: nothing is stored before "Enregistrer l'identité".
    const [structure] = await lireTable<{ valeur: Record<string, unknown> }>(page, 'parametres');
    expect(structure.valeur).toMatchObject({ nomOrganisme: 'Mon Entreprise', paysCode: 'CG' });
  });
});
