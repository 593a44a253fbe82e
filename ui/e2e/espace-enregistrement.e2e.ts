// Saving from the workspace in the browser: one record for a double click in the
// unsaved-changes dialog, and an imported year-first date that edits and saves.
import { expect, test } from '@playwright/test';
import { creerProprietaire, lireTable, TAILLES } from './outils';
import { ecrireEnregistrements, MODULES, ouvrirModule } from './espace-outils';

const SEANCE = {
  code_repetition: 'REP-2026-0042',
  date_repetition: '20/11/2026',
  danse_travaillee: 'Ndzango des semailles',
  famille_rythmique: 'Danse sacrée & Patrimoine',
  lieu_cour: 'Cour du chef Mbemba',
  artistes_presents: 14,
  frais_eau_collation: 3500,
  statut: 'Séance tenue',
};

test.use({ viewport: TAILLES.bureau });

test('a double click on "Enregistrer" in the unsaved-changes dialog creates one record', async ({ page }) => {
  await creerProprietaire(page);
  await page.evaluate((brouillon) => localStorage.setItem('okapix-draft-module2-op', JSON.stringify(brouillon)), SEANCE);
  await ouvrirModule(page, 'module2');
  await page.getByRole('button', { name: 'Ajouter Séance de répétition' }).click();
  await page.getByLabel(/^Cour \/ Espace de répétition/).fill('Cour de la mission');
  await page.locator('form').getByRole('button', { name: 'Annuler' }).click();
  const dialogue = page.getByRole('dialog', { name: 'Modifications non enregistrées' });
  await dialogue.getByRole('button', { name: 'Enregistrer' }).dblclick();
  await expect(page.getByText('Enregistrement créé avec succès.')).toBeVisible();
  await expect(page.getByText('1 élément', { exact: true })).toBeVisible();
  expect(await lireTable(page, MODULES.module2.table)).toHaveLength(1);
  const journal = await lireTable<{ action: string }>(page, 'journal');
  expect(journal.filter((e) => e.action === 'CREATION')).toHaveLength(1);
});

test('an imported year-first date opens as JJ/MM/AAAA in the edit form and saves', async ({ page }) => {
  await creerProprietaire(page);
  await ecrireEnregistrements(page, MODULES.module2.table, [{ ...SEANCE, date_repetition: '2026-11-20' }]);
  await ouvrirModule(page, 'module2');
  await page.getByRole('button', { name: 'Modifier', exact: true }).click();
  await expect(page.getByLabel(/^Date répétition/)).toHaveValue('20/11/2026');
  await page.getByRole('button', { name: 'Mettre à jour' }).click();
  await expect(page.getByText('Modifications enregistrées.')).toBeVisible();
  const [stocke] = await lireTable<{ date_repetition: string }>(page, MODULES.module2.table);
  expect(stocke.date_repetition).toBe('20/11/2026');
});
