import { expect, test, type Page } from '@playwright/test';
import {
  NOM_BASE,
  TAILLES,
  capturer,
  changerTheme,
  creerProprietaire,
  largeurTenue,
  lireTable,
  tenirHorloge,
} from './outils';
import type { EntreeJournal as Entree } from '../engine/tables';

/** Runs a write transaction on the journal store with the plain IndexedDB API. */
function ecrireJournal(page: Page, operation: 'vider' | { remplacer: Entree } | { ajouter: Entree[] }) {
  return page.evaluate(
    ([nom, op]) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const base = ouverture.result;
          const tx = base.transaction('journal', 'readwrite');
          const magasin = tx.objectStore('journal');
          if (op === 'vider') magasin.clear();
          else if ('remplacer' in op) magasin.put(op.remplacer);
          else for (const e of op.ajouter) magasin.put(e);
          tx.oncomplete = () => {
            base.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    [NOM_BASE, operation] as const,
  );
}

/** `n` entries chained after `precedent` (SHA-256 of the six fields joined by "|"), one minute apart. */
function entreesChainees(page: Page, n: number, precedent: Entree | undefined): Promise<Entree[]> {
  return page.evaluate(
    async ([nombre, dernier]) => {
      const hex = (o: ArrayBuffer) => [...new Uint8Array(o)].map((b) => b.toString(16).padStart(2, '0')).join('');
      let hash = dernier?.hash_courant ?? '0'.repeat(64);
      const ms = dernier ? Date.parse(dernier.horodatage) + 60_000 : Date.UTC(2026, 10, 1, 8, 0, 0);
      const entrees = [];
      for (let i = 0; i < nombre; i++) {
        const e = {
          id: crypto.randomUUID(),
          horodatage: new Date(ms + i * 60_000).toISOString(),
          utilisateur: 'chef',
          action: 'MODIFICATION',
          cible: `membres_troupe_danse:m-${i}`,
          details: `version=${i + 2}`,
          hash_precedent: hash,
        };
        const texte = [e.hash_precedent, e.horodatage, e.utilisateur, e.action, e.cible, e.details].join('|');
        hash = hex(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(texte)));
        entrees.push({ ...e, hash_courant: hash });
      }
      return entrees;
    },
    [n, precedent] as const,
  );
}

const enOrdreChaine = (entrees: Entree[]) =>
  [...entrees].sort((a, b) => (a.horodatage === b.horodatage ? (a.id < b.id ? -1 : 1) : a.horodatage < b.horodatage ? -1 : 1));

async function ouvrirJournal(page: Page) {
  const telephone = (page.viewportSize()?.width ?? 1280) < 640;
  if (telephone) {
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('dialog', { name: 'Menu Plus' }).getByRole('button', { name: 'Audit SHA-256' }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Audit' }).click();
  }
  await expect(page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" })).toBeVisible();
}

const lignes = (page: Page) => page.locator('.journal-table tbody tr:not(.journal-ligne-info)');
const verifier = (page: Page) => page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }).click();
const messageVerification = (page: Page) => page.locator('.journal-verification');

test.use({ viewport: TAILLES.bureau });

test.describe('audit journal screen', () => {
  test('verifies a fresh journal, then finds the entry altered in the database', async ({ page }) => {
    await creerProprietaire(page);
    const [initialisation] = await lireTable<Entree>(page, 'journal');
    await ecrireJournal(page, { ajouter: await entreesChainees(page, 4, initialisation) });
    await ouvrirJournal(page);

    await expect(lignes(page)).toHaveCount(5);
    const plusRecente = enOrdreChaine(await lireTable<Entree>(page, 'journal'))[4];
    await expect(lignes(page).first().locator('td')).toHaveText([
      plusRecente.horodatage.replace('T', ' ').slice(0, 19),
      'chef',
      'MODIFICATION',
      'membres_troupe_danse:m-3',
      /^[0-9a-f]{10}$/,
    ]);
    await verifier(page);
    await expect(messageVerification(page)).toHaveText('Chaîne SHA-256 intacte (5 entrées).');

    // Entry 2 in chain order has its details changed behind the application's back.
    const chaine = enOrdreChaine(await lireTable<Entree>(page, 'journal'));
    await ecrireJournal(page, { remplacer: { ...chaine[2], details: 'version=999' } });
    await verifier(page);
    await expect(messageVerification(page)).toHaveText("Anomalie détectée à l'index 2.");
    // The message stays while the user works on the screen.
    await page.getByRole('button', { name: 'Imprimer' }).focus();
    await expect(messageVerification(page)).toHaveText("Anomalie détectée à l'index 2.");
  });

  test('a fingerprint click copies the full 64-digit hash and shows "Copié" for a moment', async ({ page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.clock.install();
    await creerProprietaire(page);
    await ouvrirJournal(page);
    const [entree] = await lireTable<Entree>(page, 'journal');
    const bouton = page.getByRole('button', { name: `Copier l'empreinte intégrale : ${entree.hash_courant}` });
    await expect(bouton).toHaveText(entree.hash_courant.slice(0, 10));
    await expect(bouton).toHaveAttribute('title', `Copier l'empreinte intégrale : ${entree.hash_courant}`);
    // "Copié" goes away on a timer: the page's time moves only when the test says so
    await tenirHorloge(page);
    await bouton.click();
    await expect(bouton).toContainText('Copié');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(entree.hash_courant);
    await page.clock.runFor(1000);
    await expect(bouton).toContainText('Copié');
    await page.clock.runFor(1000);
    await expect(bouton).not.toContainText('Copié');
  });

  test('an empty journal disables both document buttons and verifies with 0 entries', async ({ page }) => {
    await creerProprietaire(page);
    await ecrireJournal(page, 'vider');
    await ouvrirJournal(page);
    await expect(page.getByText('Aucune opération enregistrée dans le journal.')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Aperçu & PDF A4' })).toBeDisabled();
    await expect(page.getByRole('button', { name: 'Imprimer' })).toBeDisabled();
    await verifier(page);
    await expect(messageVerification(page)).toHaveText('Chaîne SHA-256 intacte (0 entrées).');
  });

  test('lists the 80 newest of 90 entries while the verification covers all 90', async ({ page }) => {
    await creerProprietaire(page);
    await ecrireJournal(page, 'vider');
    const entrees = await entreesChainees(page, 90, undefined);
    await ecrireJournal(page, { ajouter: entrees });
    await ouvrirJournal(page);
    await expect(lignes(page)).toHaveCount(80);
    await expect(lignes(page).first().locator('td').nth(3)).toHaveText('membres_troupe_danse:m-89');
    await expect(lignes(page).last().locator('td').nth(3)).toHaveText('membres_troupe_danse:m-10');
    await verifier(page);
    await expect(messageVerification(page)).toHaveText('Chaîne SHA-256 intacte (90 entrées).');

  });

  test('the preview opens in landscape, saves under the chosen orientation and closes on back', async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirJournal(page);
    await verifier(page);
    await page.getByRole('button', { name: 'Aperçu & PDF A4' }).click();
    const visionneuse = page.getByRole('dialog', { name: "Visualiseur PDF A4 : Journal d'audit chaîné SHA-256" });
    await expect(visionneuse.getByRole('radio', { name: 'Paysage' })).toHaveAttribute('aria-checked', 'true');
    // The last verification message is the subtitle; the reference is the journal's.
    await expect(visionneuse.getByText('Chaîne SHA-256 intacte (1 entrées).')).toBeVisible();
    await expect(visionneuse.getByText('Réf. : AUD-FKR')).toBeVisible();

    for (const [bouton, orientation] of [
      ['Paysage', 'landscape'],
      ['Portrait', 'portrait'],
    ] as const) {
      await visionneuse.getByRole('radio', { name: bouton }).click();
      const telechargement = page.waitForEvent('download');
      await visionneuse.getByRole('button', { name: 'Enregistrer PDF' }).click();
      const nom = `Journal-Audit-SHA256-fkr-${orientation}.pdf`;
      expect((await telechargement).suggestedFilename()).toBe(nom);
      await expect(visionneuse.getByRole('status')).toHaveText(`Fichier « ${nom} » téléchargé.`);
    }
    await page.goBack();
    await expect(visionneuse).toHaveCount(0);
    await expect(page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" })).toBeVisible();
  });

  for (const [nom, taille] of [
    ['360', TAILLES.telephone],
    ['800', TAILLES.tablette],
    ['1280', TAILLES.bureau],
  ] as const) {
    test(`screenshot at ${nom} px`, async ({ page }) => {
      await page.setViewportSize(taille);
      await creerProprietaire(page);
      const [initialisation] = await lireTable<Entree>(page, 'journal');
      await ecrireJournal(page, { ajouter: await entreesChainees(page, 6, initialisation) });
      await ouvrirJournal(page);
      await verifier(page);
      await expect(messageVerification(page)).toHaveText('Chaîne SHA-256 intacte (7 entrées).');
      // No horizontal scrolling of the page itself.
      await largeurTenue(page, taille.width);
      await capturer(page, `journal-${nom}`, true);
      if (taille.width >= 640) {
        await changerTheme(page, 'sombre');
        await capturer(page, `journal-sombre-${nom}`, true);
      }
      await page.getByRole('button', { name: 'Aperçu & PDF A4' }).click();
      await expect(page.getByRole('dialog', { name: /^Visualiseur PDF A4/ })).toBeVisible();
      await capturer(page, `journal-apercu-${nom}`);
    });
  }
});

