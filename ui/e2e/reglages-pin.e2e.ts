// A PIN pasted in a written form keeps its six digits, in the set-up assistant and on the
// sign-in screen: the field drops what is not a digit before it keeps six.
import { expect, test, type Page } from '@playwright/test';
import { PIN, TAILLES, creerProprietaire, ecranConnexion } from './outils';

test.use({ viewport: TAILLES.bureau, permissions: ['clipboard-read', 'clipboard-write'] });

const COLLAGES: readonly [string, string][] = [
  ['12 34 56', '123456'],
  ['12-34-56', '123456'],
  ['12.34.56', '123456'],
  [' 1 2 3 4 5 6 ', '123456'],
  ['12\u00a034\u202f56', '123456'],
  ['123 456 789', '123456'],
  ['PIN : 24 68 10', '246810'],
];

/** Puts `texte` on the clipboard and pastes it into the focused field with the keyboard. */
async function coller(page: Page, texte: string): Promise<void> {
  await page.evaluate((t) => navigator.clipboard.writeText(t), texte);
  await page.keyboard.press('ControlOrMeta+V');
}

test('the set-up assistant keeps the six digits of a pasted PIN', async ({ page }) => {
  await page.goto('./');
  const champ = page.getByLabel('Code PIN personnel (6 chiffres) *');
  for (const [colle, garde] of COLLAGES) {
    await champ.fill('');
    await champ.focus();
    await coller(page, colle);
    await expect(champ, colle).toHaveValue(garde);
  }
});

test('the sign-in screen keeps the six digits of a pasted PIN and signs in with them', async ({
  page,
}) => {
  await creerProprietaire(page);
  await page.getByRole('button', { name: 'Verrouiller la session' }).click();
  const champ = ecranConnexion(page);
  for (const [colle, garde] of COLLAGES) {
    await champ.fill('');
    await champ.focus();
    await coller(page, colle);
    await expect(champ, colle).toHaveValue(garde);
  }
  await champ.fill('');
  await champ.focus();
  await coller(page, `${PIN.slice(0, 2)} ${PIN.slice(2, 4)} ${PIN.slice(4)}`);
  await expect(page.getByText('6 / 6 chiffres saisis — prêt à déverrouiller')).toBeVisible();
  await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
  await expect(
    page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' }),
  ).toBeVisible();
});
