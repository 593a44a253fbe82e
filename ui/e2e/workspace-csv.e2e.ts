// CSV export of the shown records and import through the form's save path.
import { readFileSync, writeFileSync } from 'node:fs';
import { expect, test } from '@playwright/test';
import { creerProprietaire, lireTable, TAILLES } from './outils';
import { chargerExemples, MODULES, ouvrirModule } from './espace-outils';

test.use({ viewport: TAILLES.bureau });

test('exporting then importing the file doubles the records', async ({ page }, info) => {
  await creerProprietaire(page);
  await chargerExemples(page);
  await ouvrirModule(page, 'module1');

  const attente = page.waitForEvent('download');
  await page.getByRole('button', { name: 'CSV', exact: true }).click();
  const telechargement = await attente;
  const jour = await page.evaluate(() => {
    const d = new Date();
    return `${String(d.getDate()).padStart(2, '0')}-${String(d.getMonth() + 1).padStart(2, '0')}-${d.getFullYear()}`;
  });
  expect(telechargement.suggestedFilename()).toBe(`module1-${jour}.csv`);
  await expect(page.getByText(`3 ligne(s) CSV exportée(s). Fichier « module1-${jour}.csv » téléchargé.`)).toBeVisible();
  const chemin = info.outputPath('export.csv');
  await telechargement.saveAs(chemin);
  const octets = readFileSync(chemin);
  expect([...octets.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  const lignes = octets.toString('utf8').slice(1).split('\r\n');
  expect(lignes).toHaveLength(4);
  expect(lignes[0].split(';')).toHaveLength(9);
  // The phone numbers begin with "+": a spreadsheet would read them as formulas.
  for (const ligne of lignes.slice(1)) expect(ligne.split(';')[4]).toMatch(/^'\+242 /);

  await page.getByRole('button', { name: 'Fermer' }).click();
  await page.locator('input[type=file]').setInputFiles(chemin);
  await expect(page.getByText('3 ligne(s) importée(s) depuis le fichier CSV.')).toBeVisible();
  await expect(page.getByText('6 éléments', { exact: true })).toBeVisible();
  const enregistrements = await lireTable(page, MODULES.module1.table);
  expect(enregistrements).toHaveLength(6);
  const importes = enregistrements.filter((e) => e.est_exemple === false);
  expect(importes.map((e) => e.matricule_membre).sort()).toEqual(['ART-FKR-01', 'ART-FKR-02', 'ART-FKR-03']);
  // The apostrophe written for the spreadsheet is gone again: every text comes back exactly.
  const exemples = enregistrements.filter((e) => e.est_exemple === true);
  const textes = (l: Record<string, unknown>[]) =>
    l.map((e) => [e.matricule_membre, e.telephone_membre, e.observations].join('|')).sort();
  expect(textes(importes)).toEqual(textes(exemples));
  expect(importes.every((e) => e.version_enregistrement === 1 && typeof e.defraiement_sortie === 'number')).toBe(true);
  const journal = await lireTable<{ action: string }>(page, 'journal');
  expect(journal.filter((e) => e.action === 'CREATION')).toHaveLength(3);
});

test('a comma file with labels only fills codes, dates and the computed rest', async ({ page }, info) => {
  await creerProprietaire(page);
  await ouvrirModule(page, 'module5');
  const chemin = info.outputPath('caisse.csv');
  writeFileSync(chemin, 'MONTANT CONVENU,Somme encaissée/versée\n250000,"100 000"\n');
  await page.locator('input[type=file]').setInputFiles(chemin);
  await expect(page.getByText('1 ligne(s) importée(s) depuis le fichier CSV.')).toBeVisible();
  const [e] = await lireTable(page, MODULES.module5.table);
  expect(e).toMatchObject({ montant_attendu: 250000, montant_verse: 100000, reste_a_payer: 150000, est_exemple: false });
  expect(e.code_operation).toMatch(/^ENT-\d{4}-\d{4}$/);
  expect(e.date_reglement).toMatch(/^\d{2}\/\d{2}\/\d{4}$/);
  expect(e.statut).toBeUndefined();

  writeFileSync(chemin, 'Montant convenu;Statut\n');
  await page.locator('input[type=file]').setInputFiles(chemin);
  await expect(page.getByText('Le fichier CSV ne contient aucune donnée à importer.')).toBeVisible();
});
