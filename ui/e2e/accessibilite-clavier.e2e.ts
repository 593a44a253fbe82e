// Dialogs and drawers from the keyboard: opened with Enter on their button, the focus starts
// inside, Tab and Shift+Tab go round inside, and closing gives the focus back to the button.
import { expect, test, type Locator, type Page } from '@playwright/test';
import { ouvrirOutil } from './accessibilite-outils';
import { chargerExemples, MODULES, ouvrirModule } from './espace-outils';
import { TAILLES, creerProprietaire, lireTable } from './outils';

interface CasDialogue {
  nom: string;
  /** Brings the page to the place the dialog opens from. */
  avant?: (page: Page) => Promise<void>;
  bouton: (page: Page) => Locator;
  /** Opens it from the focused button; Enter when absent. */
  ouvrir?: (page: Page) => Promise<void>;
  dialogue: (page: Page) => Locator;
  /** Escape, or the name of the button that closes it. */
  fermer: 'Escape' | string;
  /** Leaves the place again for the next case. */
  apres?: (page: Page) => Promise<void>;
}

const champDanse = (page: Page) => page.getByLabel('Tableau ou danse répétée *', { exact: true });
const ouvrirFiche = async (page: Page) => {
  await ouvrirModule(page, 'module3');
  await page
    .getByRole('row', { name: /SRT-FKR-01/ })
    .getByRole('button', { name: 'Ouvrir' })
    .click();
  await expect(page.getByRole('button', { name: 'Répartir le cachet' })).toBeVisible();
};

const BUREAU: readonly CasDialogue[] = [
  {
    nom: 'delete confirmation',
    avant: async (page) => {
      await ouvrirModule(page, 'module3');
      await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
    },
    bouton: (page) => page.getByRole('button', { name: 'Supprimer (3)' }),
    dialogue: (page) => page.getByRole('dialog', { name: 'Confirmer la suppression' }),
    fermer: 'Escape',
  },
  {
    nom: 'unsaved changes when leaving a form',
    avant: async (page) => {
      await ouvrirModule(page, 'module2');
      await page.getByRole('button', { name: 'Ajouter Séance de répétition' }).click();
      await champDanse(page).fill('Danse des chasse-mouches');
    },
    bouton: (page) => page.getByRole('banner').getByRole('button', { name: 'Paramètres' }),
    dialogue: (page) => page.getByRole('alertdialog', { name: 'Modifications non enregistrées' }),
    // Escape is "Continuer la saisie": the form stays
    fermer: 'Escape',
    apres: async (page) => {
      await expect(champDanse(page)).toHaveValue('Danse des chasse-mouches');
      await page.getByRole('banner').getByRole('button', { name: 'Paramètres' }).click();
      await page
        .getByRole('alertdialog')
        .getByRole('button', { name: 'Quitter sans enregistrer' })
        .click();
    },
  },
  {
    nom: 'fee sharing',
    avant: ouvrirFiche,
    bouton: (page) => page.getByRole('button', { name: 'Répartir le cachet' }),
    dialogue: (page) => page.getByRole('dialog', { name: /^Répartir le cachet — / }),
    fermer: 'Escape',
  },
  {
    nom: 'A4 viewer',
    bouton: (page) => page.getByRole('button', { name: 'Aperçu & PDF A4' }),
    dialogue: (page) => page.getByRole('dialog', { name: /^Visualiseur PDF A4 : / }),
    fermer: 'Escape',
  },
  {
    nom: 'encrypted backup',
    avant: (page) => page.getByRole('banner').getByRole('button', { name: 'Paramètres' }).click(),
    bouton: (page) => page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }),
    dialogue: (page) => page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' }),
    fermer: 'Annuler',
  },
  {
    nom: 'sync conflict',
    avant: (page) => ouvrirOutil(page, 'Équipe', 'Équipe & Wi-Fi', 'Équipe & Wi-Fi local'),
    bouton: (page) => page.getByRole('button', { name: 'Importer paquet sync (.json)' }),
    // the file chooser is the system's: the file is handed to the input behind the focused button
    ouvrir: async (page) => {
      const table = MODULES.module1.table;
      const fiche = (await lireTable(page, table)).find((f) => f.id === 'ex-module1-1');
      const paquet = {
        tables: { [table]: [{ ...fiche, nom_artiste: 'Nom corrigé ailleurs' }] },
        tombstones: [],
      };
      await page.locator('input[type=file][accept="application/json"]').setInputFiles({
        name: 'paquet.json',
        mimeType: 'application/json',
        buffer: Buffer.from(JSON.stringify(paquet)),
      });
    },
    dialogue: (page) =>
      page.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' }),
    fermer: 'Reporter',
  },
];

const TELEPHONE: readonly CasDialogue[] = [
  {
    nom: 'modules drawer',
    bouton: (page) => page.getByRole('button', { name: 'Menu principal' }),
    dialogue: (page) => page.getByRole('dialog', { name: 'Menu principal' }),
    fermer: 'Escape',
  },
  {
    nom: '"Plus" drawer',
    bouton: (page) =>
      page
        .getByRole('navigation', { name: 'Navigation mobile' })
        .getByRole('button', { name: 'Plus' }),
    dialogue: (page) => page.getByRole('dialog', { name: 'Menu Plus' }),
    fermer: 'Fermer',
  },
  {
    nom: 'row action sheet',
    avant: (page) => ouvrirModule(page, 'module3'),
    bouton: (page) => page.getByRole('button', { name: 'Actions pour SRT-FKR-01' }),
    dialogue: (page) => page.getByRole('dialog', { name: /SRT-FKR-01/ }),
    fermer: 'Escape',
  },
];

/** Whether the focused element lies inside `dialogue`. */
const focusDedans = (dialogue: Locator) =>
  dialogue.evaluate((d) => d.contains(document.activeElement));

async function parcourir(page: Page, cas: CasDialogue): Promise<void> {
  await cas.avant?.(page);
  const bouton = cas.bouton(page);
  await bouton.focus();
  if (cas.ouvrir) await cas.ouvrir(page);
  else await page.keyboard.press('Enter');
  const dialogue = cas.dialogue(page);
  await expect(dialogue).toBeVisible();
  expect(await focusDedans(dialogue)).toBe(true);

  // once round the dialog's controls and a little further, both ways
  const tours =
    (await dialogue.evaluate(
      (d) =>
        d.querySelectorAll(
          'a[href], button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea, [tabindex="0"]',
        ).length,
    )) + 2;
  for (const touche of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < tours; i += 1) {
      await page.keyboard.press(touche);
      expect(await focusDedans(dialogue), `${touche} no. ${i + 1}`).toBe(true);
    }
  }

  if (cas.fermer === 'Escape') await page.keyboard.press('Escape');
  else {
    await dialogue.getByRole('button', { name: cas.fermer, exact: true }).focus();
    await page.keyboard.press('Enter');
  }
  await expect(dialogue).toHaveCount(0);
  await expect(bouton).toBeFocused();
  await cas.apres?.(page);
}

for (const [largeur, taille, liste] of [
  ['1280', TAILLES.bureau, BUREAU],
  ['360', TAILLES.telephone, TELEPHONE],
] as const) {
  test(`dialogs keep the keyboard inside and give it back on close at ${largeur} px`, async ({
    page,
  }) => {
    await page.setViewportSize(taille);
    await creerProprietaire(page);
    await chargerExemples(page);
    for (const cas of liste) await test.step(cas.nom, () => parcourir(page, cas));
  });
}
