// A settings record whose country code is missing or unknown still opens the dashboard and
// the settings screen, on the default country.
import { expect, test, type Page } from '@playwright/test';
import { NOM_BASE, TAILLES, creerProprietaire } from './outils';

test.use({ viewport: TAILLES.bureau });

/** Rewrites the stored "structure" entry with `paysCode` replaced, as an old or damaged file could hold it. */
function ecrirePaysCode(page: Page, paysCode: unknown): Promise<void> {
  return page.evaluate(
    ([nom, code]) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const base = ouverture.result;
          const tx = base.transaction('parametres', 'readwrite');
          const table = tx.objectStore('parametres');
          const lecture = table.get('structure');
          lecture.onsuccess = () => {
            const entree = lecture.result as { cle: string; valeur: Record<string, unknown> };
            table.put({ ...entree, valeur: { ...entree.valeur, paysCode: code } });
          };
          tx.oncomplete = () => {
            base.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    [NOM_BASE, paysCode] as const,
  );
}

for (const [cas, code] of [
  ['null', null],
  ['an unknown code', 'FR'],
] as const) {
  test(`a stored country code of ${cas} shows the default country`, async ({ page }) => {
    await creerProprietaire(page);
    await ecrirePaysCode(page, code);
    await page.reload();
    await expect(
      page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }),
    ).toBeVisible();
    await expect(
      page.getByText('République du Congo · FCFA · Session : proprietaire (Propriétaire)'),
    ).toBeVisible();

    await page.getByRole('banner').getByRole('button', { name: 'Paramètres' }).click();
    await expect(page.getByLabel('Pays & devise')).toHaveValue('CG');
  });
}
