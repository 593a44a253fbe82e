// First start in two tabs of the same browser: one owner only. The tab that comes second
// says so and opens the sign-in screen on the settings the first one stored.
import { expect, test, type BrowserContext, type Page } from '@playwright/test';
import { PIN, TAILLES, ecranConnexion, lireTable } from './outils';

test.use({ viewport: TAILLES.bureau });

const MESSAGE =
  'Un compte Propriétaire a déjà été créé sur cet appareil, dans une autre fenêtre. Connectez-vous avec son code PIN.';
const TABLEAU = /^Tableau de bord — /;

/** A second tab of the same browser, both tabs on the assistant before either creates. */
async function deuxOnglets(page: Page, context: BrowserContext): Promise<Page> {
  const seconde = await context.newPage();
  for (const onglet of [page, seconde]) {
    await onglet.goto('./');
    await expect(onglet.getByText("Initialisation de l'appareil maître")).toBeVisible();
  }
  return seconde;
}

async function remplir(page: Page, identifiant: string, pin: string): Promise<void> {
  await page.getByLabel('Identifiant du Propriétaire *').fill(identifiant);
  await page.getByLabel('Code PIN personnel (6 chiffres) *').fill(pin);
}

const creer = (page: Page) =>
  page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();

test('the second tab to finish gets the message and the sign-in screen of the first owner', async ({
  page,
  context,
}) => {
  const seconde = await deuxOnglets(page, context);

  await remplir(page, 'chef', PIN);
  await page.getByRole('button', { name: 'Configurer ma structure' }).click();
  await page.getByLabel('Nom de votre structure').fill('Ballet Ngoma');
  await creer(page);
  await expect(page.getByRole('heading', { name: 'Tableau de bord — Ballet Ngoma' })).toBeVisible();

  await remplir(seconde, 'intrus', '135790');
  await creer(seconde);
  await expect(ecranConnexion(seconde)).toBeVisible();
  await expect(seconde.getByText(MESSAGE)).toBeVisible();
  await expect(seconde.getByRole('textbox', { name: 'Compte *' })).toHaveValue('chef');
  expect(
    await seconde.evaluate(() => localStorage.getItem('okapix-assistant-draft-v1')),
  ).toBeNull();

  await ecranConnexion(seconde).fill(PIN);
  await seconde.getByRole('button', { name: "Déverrouiller l'application" }).click();
  await expect(
    seconde.getByRole('heading', { name: 'Tableau de bord — Ballet Ngoma' }),
  ).toBeVisible();

  const comptes = await lireTable(page, 'comptes');
  expect(comptes.map((c) => c.identifiant)).toEqual(['chef']);
  const journal = await lireTable(page, 'journal');
  expect(journal.filter((e) => e.action === 'INITIALISATION').map((e) => e.utilisateur)).toEqual([
    'chef',
  ]);
});

test('two tabs creating at the same moment leave one owner, the other tab on the sign-in screen', async ({
  page,
  context,
}) => {
  const seconde = await deuxOnglets(page, context);
  await remplir(page, 'premier', PIN);
  await remplir(seconde, 'second', PIN);

  await Promise.all([creer(page), creer(seconde)]);
  // Whichever tab's transaction ran first owns the device; each tab ends on one of the two screens.
  const issue = async (p: Page) => {
    const tableau = p.getByRole('heading', { level: 1, name: TABLEAU });
    const connexion = p.getByText(MESSAGE);
    await expect(tableau.or(connexion)).toBeVisible();
    return (await tableau.isVisible()) ? 'tableau' : 'connexion';
  };
  const premiere = await issue(page);
  const derniere = await issue(seconde);
  expect([premiere, derniere].sort()).toEqual(['connexion', 'tableau']);

  // The account stored is the one typed in the tab that shows the dashboard.
  const comptes = await lireTable(page, 'comptes');
  expect(comptes.map((c) => c.identifiant)).toEqual([
    premiere === 'tableau' ? 'premier' : 'second',
  ]);
  const journal = await lireTable(page, 'journal');
  expect(journal.map((e) => [e.action, e.utilisateur])).toEqual([
    ['INITIALISATION', comptes[0].identifiant],
  ]);
});
