// Alignment mode on a phone: the wide table, scrolled sideways in its frame, with its targets.
import { expect, test } from '@playwright/test';
import { creerProprietaire, TAILLES } from './outils';
import { chargerExemples, ouvrirModule } from './espace-outils';

test.use({ viewport: TAILLES.telephone });

test('at 360 px the mode shows the wide table, scrollable, and its cells take the alignment', async ({ page }) => {
  await creerProprietaire(page);
  await chargerExemples(page);
  await ouvrirModule(page, 'module5');
  await expect(page.locator('table.liste-telephone')).toBeVisible();

  await page.getByRole('button', { name: 'Outils ▾' }).click();
  await page.getByRole('button', { name: /^Alignement/ }).click();
  const barre = page.getByRole('toolbar', { name: 'Alignement et espacement des cellules du tableau' });
  await expect(barre.getByText(/^Ligne 1 · N° reçu/)).toBeVisible();
  const table = page.locator('table.liste-large');
  await expect(table).toBeVisible();
  await expect(page.locator('table.liste-telephone')).toHaveCount(0);

  // the table is wider than the phone and scrolls inside its frame; the page does not
  const mesures = await table.evaluate((t) => {
    const cadre = t.parentElement as HTMLElement;
    const entete = (t.querySelector('thead th') as HTMLElement).getBoundingClientRect();
    const ligne = (t.querySelector('tbody tr:not(.ligne-espaceur)') as HTMLElement).getBoundingClientRect();
    return {
      cadre: [cadre.scrollWidth, cadre.clientWidth],
      page: document.documentElement.scrollWidth,
      enteteAuDessus: entete.bottom <= ligne.top + 1,
    };
  });
  expect(mesures.cadre[0]).toBeGreaterThan(mesures.cadre[1]);
  expect(mesures.page).toBeLessThanOrEqual(TAILLES.telephone.width);
  expect(mesures.enteteAuDessus).toBe(true);

  // a cell far to the right: reached by scrolling the frame, then aligned
  const cellule = page.getByRole('row', { name: /CAI-FKR-02/ }).getByRole('cell').nth(5);
  await cellule.click();
  await expect(barre.getByText(/^Ligne \d · Somme encaissée/)).toBeVisible();
  await barre.getByRole('button', { name: 'Gauche' }).click();
  await expect(cellule).toHaveCSS('text-align', 'left');
  await expect(cellule).toHaveClass(/cible-alignement/);
  await page.screenshot({ path: test.info().outputPath('alignement-360.png') });

  // a header click targets its column
  await table.locator('thead').getByRole('button', { name: /^Montant convenu/ }).click();
  await expect(barre.getByText('En-tête · Montant convenu')).toBeVisible();

  await page.getByRole('button', { name: /^Alignement/ }).click();
  await expect(barre).toHaveCount(0);
  await expect(page.locator('table.liste-telephone')).toBeVisible();
});
