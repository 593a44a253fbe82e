import { expect, test } from '@playwright/test';
import { PIN, TAILLES, creerProprietaire, ecranConnexion, lireTable, taperPin } from './outils';

test.use({ viewport: TAILLES.bureau });

test.describe('first start', () => {
  test('the assistant creates the owner with the step 2 defaults and one journal entry', async ({ page }) => {
    await page.goto('./');
    await expect(page.getByText("Initialisation de l'appareil maître")).toBeVisible();
    await expect(page.getByLabel('Identifiant du Propriétaire *')).toHaveValue('proprietaire');
    await expect(page.getByLabel('Pays et devise (CFA / RDC hors ligne) *')).toHaveValue('CG');
    await creerProprietaire(page);

    await expect(page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' })).toBeVisible();
    await expect(page.getByText('République du Congo · FCFA · Session : proprietaire (Propriétaire)')).toBeVisible();

    const journal = await lireTable(page, 'journal');
    expect(journal.map((e) => [e.action, e.cible, e.details, e.utilisateur])).toEqual([
      ['INITIALISATION', 'appareil_maitre', 'Mon Entreprise', 'proprietaire'],
    ]);
    const [structure] = await lireTable<{ cle: string; valeur: Record<string, unknown> }>(page, 'parametres');
    expect(structure.valeur).toMatchObject({
      nomOrganisme: 'Mon Entreprise',
      villeSignature: 'Brazzaville',
      signataireFonction: 'Le Directeur',
      signataireNom: '',
      devise: 'FCFA',
    });
    const comptes = await lireTable(page, 'comptes');
    expect(comptes).toHaveLength(1);
    expect(comptes[0]).toMatchObject({ identifiant: 'proprietaire', nom_complet: 'proprietaire', role: 'proprietaire' });
    expect(await page.evaluate(() => localStorage.getItem('okapix-assistant-draft-v1'))).toBeNull();
  });

  test('checks come in order and a reload restores the draft but never the PIN', async ({ page }) => {
    await page.goto('./');
    await page.getByLabel('Identifiant du Propriétaire *').fill('  ');
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await expect(page.getByRole('alert')).toHaveText("L'identifiant Propriétaire est obligatoire.");
    await page.getByLabel('Identifiant du Propriétaire *').fill('Chef Troupe ');
    await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('12a34');
    await expect(page.getByLabel('Code PIN personnel (6 chiffres) *')).toHaveValue('1234');
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await expect(page.getByRole('alert')).toHaveText('Le code PIN doit comporter exactement 6 chiffres.');

    await page.getByRole('button', { name: 'Configurer ma structure' }).click();
    await page.getByLabel('Nom de votre structure').fill('Ballet Ngoma');
    await page.getByLabel('Fonction du signataire').fill('');
    await page.reload();
    await expect(page.getByLabel('Nom de votre structure')).toHaveValue('Ballet Ngoma');
    await expect(page.getByLabel('Fonction du signataire')).toHaveValue('');
    await page.getByRole('button', { name: 'Précédent' }).click();
    await expect(page.getByLabel('Identifiant du Propriétaire *')).toHaveValue('Chef Troupe ');
    await expect(page.getByLabel('Code PIN personnel (6 chiffres) *')).toHaveValue('');

    await page.getByLabel('Code PIN personnel (6 chiffres) *').fill(PIN);
    await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
    await expect(page.getByRole('heading', { name: 'Tableau de bord — Ballet Ngoma' })).toBeVisible();
    const [compte] = await lireTable(page, 'comptes');
    expect(compte.identifiant).toBe('Chef Troupe');
    const [structure] = await lireTable<{ valeur: Record<string, unknown> }>(page, 'parametres');
    expect(structure.valeur.signataireFonction).toBe('Le Responsable');
  });
});

test.describe('session', () => {
  test('a reload keeps the session; a fresh browser context asks for the PIN', async ({ page, browser, baseURL }) => {
    await creerProprietaire(page);
    await page.reload();
    await expect(page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' })).toBeVisible();

    const etat = await page.context().storageState({ indexedDB: true });
    const autre = await browser.newContext({ storageState: etat, baseURL, viewport: TAILLES.bureau });
    const page2 = await autre.newPage();
    await page2.goto('./');
    await expect(ecranConnexion(page2)).toBeVisible();
    await expect(
      page2.getByText('Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.'),
    ).toBeVisible();
    // a single active account: a free field holding its identifier
    await expect(page2.getByRole('textbox', { name: 'Compte *' })).toHaveValue('proprietaire');
    await autre.close();
  });

  test('a wrong PIN shows the error and empties the field; the next digit clears it', async ({ page }) => {
    await creerProprietaire(page);
    await page.getByRole('button', { name: 'Verrouiller la session' }).click();
    const champ = ecranConnexion(page);
    await champ.fill('135790');
    await expect(page.getByText('6 / 6 chiffres saisis — prêt à déverrouiller')).toBeVisible();
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await expect(page.getByRole('alert')).toHaveText('Code PIN incorrect. Veuillez réessayer.');
    await expect(champ).toHaveValue('');
    await expect(champ).toHaveAttribute('aria-invalid', 'true');
    await expect(page.getByText('Code PIN erroné — saisissez vos 6 chiffres')).toBeVisible();

    await taperPin(page, PIN.slice(0, 1));
    await expect(page.getByRole('alert')).toHaveCount(0);
    await expect(page.getByText('Saisie en cours : 1 / 6 chiffres')).toBeVisible();
    await expect(page.getByRole('button', { name: 'OK', exact: true })).toBeDisabled();
    await taperPin(page, PIN.slice(1) + '9'); // a seventh digit is ignored
    await expect(champ).toHaveValue(PIN);
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await expect(page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' })).toBeVisible();
  });

  test('an unknown identifier and a short PIN are refused before any check', async ({ page }) => {
    await creerProprietaire(page);
    await page.getByRole('button', { name: 'Verrouiller la session' }).click();
    await page.getByRole('textbox', { name: 'Compte *' }).fill('PROPRIETAIRE ');
    await ecranConnexion(page).fill('123');
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await expect(page.getByRole('alert')).toHaveText('Saisissez votre code PIN personnel à 6 chiffres.');
    await page.getByRole('textbox', { name: 'Compte *' }).fill('inconnu');
    await ecranConnexion(page).fill(PIN);
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await expect(page.getByRole('alert')).toHaveText('Identifiant introuvable sur cet appareil.');
    // the identifier is matched without regard to case
    await page.getByRole('textbox', { name: 'Compte *' }).fill('PROPRIETAIRE ');
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await expect(page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' })).toBeVisible();
  });

  test('the manual lock forgets the session and keeps the theme of the account', async ({ page }) => {
    await creerProprietaire(page);
    await page.getByRole('button', { name: 'Changer de thème' }).click();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'sombre');
    const verrou = page.getByRole('button', { name: 'Verrouiller la session' });
    await expect(verrou).toHaveAttribute('title', 'Verrouiller (proprietaire)');
    await verrou.click();
    await expect(page.getByText('Session verrouillée manuellement.')).toBeVisible();
    expect(await page.evaluate(() => sessionStorage.getItem('okapix-session-uid'))).toBeNull();
    const [compte] = await lireTable(page, 'comptes');
    expect(await page.evaluate((id) => localStorage.getItem(`okapix-theme-${id}`), compte.id as string)).toBe('sombre');

    await page.reload();
    await expect(ecranConnexion(page)).toBeVisible();
    await taperPin(page, PIN);
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await expect(page.getByRole('heading', { name: 'Tableau de bord — Mon Entreprise' })).toBeVisible();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'sombre');
  });

  test('on a phone the "Plus" drawer locks the session', async ({ page }) => {
    await page.setViewportSize(TAILLES.telephone);
    await creerProprietaire(page);
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('dialog', { name: 'Menu Plus' }).getByRole('button', { name: 'Verrouiller', exact: true }).click();
    await expect(page.getByText('Session verrouillée manuellement.')).toBeVisible();
  });
});
