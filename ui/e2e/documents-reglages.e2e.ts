// Layout settings when the browser refuses to store them: the choices stay in force for the
// rest of the run (workspace switch, alignment, list document) instead of reverting.
import { expect, test } from '@playwright/test';
import { chargerExemples, MODULES, ouvrirModule } from './espace-outils';
import { creerProprietaire, TAILLES } from './outils';

test.use({ viewport: TAILLES.bureau });

test('orientation and alignment kept for the run when the storage refuses them', async ({
  page,
}) => {
  await page.addInitScript(() => {
    const ecrire = Storage.prototype.setItem;
    Storage.prototype.setItem = function (cle: string, valeur: string) {
      if (cle === 'okapix-doc-orientation-v1' || cle === 'okapix-table-align-v1') {
        throw new DOMException('Espace de stockage plein', 'QuotaExceededError');
      }
      return ecrire.call(this, cle, valeur);
    };
  });
  await creerProprietaire(page);
  await chargerExemples(page);
  await ouvrirModule(page, 'module5');

  const outils = page.getByRole('group', { name: 'Outils de la liste' });
  const orientation = outils.getByRole('radiogroup', {
    name: 'Orientation du document A4 (impression et PDF)',
  });
  await orientation.getByRole('radio', { name: 'Portrait' }).click();
  await page.getByRole('button', { name: /^Alignement/ }).click();
  await page
    .locator('table.liste-module thead')
    .getByRole('button', { name: /^Montant convenu/ })
    .click();
  const barre = page.getByRole('toolbar', {
    name: 'Alignement et espacement des cellules du tableau',
  });
  await barre.getByRole('button', { name: 'Gauche' }).click();
  await expect(page.getByRole('button', { name: 'Alignement (1)' })).toBeVisible();

  // another module, then back: the workspace reads both settings again
  await ouvrirModule(page, 'module1');
  await ouvrirModule(page, 'module5');
  await expect(orientation.getByRole('radio', { name: 'Portrait' })).toHaveAttribute(
    'aria-checked',
    'true',
  );
  await expect(page.getByRole('button', { name: 'Alignement (1)' })).toBeVisible();

  await page.getByRole('button', { name: 'PDF / Imprimer la liste' }).click();
  const v = page.getByRole('dialog', {
    name: `Visualiseur PDF A4 : État — ${MODULES.module5.nom}`,
  });
  await expect(v.getByRole('radio', { name: 'Portrait' })).toHaveAttribute('aria-checked', 'true');
  await expect(v.getByText(/^A4 Portrait · Page 1 sur/)).toBeVisible();
  await expect(v.getByRole('columnheader', { name: 'Montant convenu (FCFA)' })).toHaveCSS(
    'text-align',
    'left',
  );
  const stockes = await page.evaluate(() => [
    localStorage.getItem('okapix-doc-orientation-v1'),
    localStorage.getItem('okapix-table-align-v1'),
  ]);
  expect(stockes).toEqual([null, null]);
});
