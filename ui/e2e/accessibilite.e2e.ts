// Accessibility of every screen a user reaches, audited with axe-core in both themes on a
// phone and a desktop: no serious or critical finding outside the design's listed names,
// and a visible keyboard focus ring on every control. One page walks through the screens
// per theme and width; each screen's findings are gathered and checked together at the end.
import { expect, test, type Page } from '@playwright/test';
import { ouvrirOutil, preparerAudit } from './accessibilite-outils';
import { chargerExemples, MODULES, ouvrirModule, type IdModule } from './espace-outils';
import { TAILLES, creerProprietaire, ecranConnexion, lireTable } from './outils';

/** A sync package holding the first example artist at its own version with another name: one conflict. */
async function paquetEnConflit(page: Page): Promise<Buffer> {
  const table = MODULES.module1.table;
  const fiche = (await lireTable(page, table)).find((f) => f.id === 'ex-module1-1');
  expect(fiche).toBeDefined();
  const paquet = {
    version_format: 1,
    appareil_emetteur: 'fkr-autre',
    genere_le: new Date().toISOString(),
    tables: { [table]: [{ ...fiche, nom_artiste: 'Nom corrigé sur un autre poste' }] },
    tombstones: [],
  };
  return Buffer.from(JSON.stringify(paquet), 'utf8');
}

for (const theme of ['clair', 'sombre'] as const) {
  for (const [largeur, taille] of [
    ['360', TAILLES.telephone],
    ['1280', TAILLES.bureau],
  ] as const) {
    test(`every screen in the ${theme} theme at ${largeur} px`, async ({ page }) => {
      // About forty screens and dialogs, each audited once.
      test.setTimeout(240_000);
      const telephone = taille.width < 640;
      const { constats, verifier } = await preparerAudit(page, theme, taille);

      await page.goto('./');
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await expect(page.getByText("Initialisation de l'appareil maître")).toBeVisible();
      await verifier('set-up, step 1');
      await page.getByRole('button', { name: 'Configurer ma structure' }).click();
      await expect(page.getByLabel('Nom de votre structure')).toBeVisible();
      await verifier('set-up, step 2');
      await page.getByRole('button', { name: 'Précédent' }).click();
      await creerProprietaire(page);
      await chargerExemples(page);
      await verifier('dashboard');

      if (telephone) {
        await page.getByRole('button', { name: 'Menu principal' }).click();
        const tiroir = page.getByRole('dialog', { name: 'Menu principal' });
        await expect(tiroir).toBeVisible();
        await verifier('modules drawer');
        await tiroir.getByRole('button', { name: 'Fermer' }).click();
        await page
          .getByRole('navigation', { name: 'Navigation mobile' })
          .getByRole('button', { name: 'Plus' })
          .click();
        const plus = page.getByRole('dialog', { name: 'Menu Plus' });
        await expect(plus).toBeVisible();
        await verifier('"Plus" drawer');
        await plus.getByRole('button', { name: 'Fermer' }).click();
      }

      for (const id of Object.keys(MODULES) as IdModule[]) {
        await ouvrirModule(page, id);
        await expect(page.locator('table.liste-module tbody tr:not(.ligne-espaceur)')).toHaveCount(
          3,
        );
        await verifier(`${id} list`);
        await page.getByRole('button', { name: /^Ajouter / }).click();
        await expect(
          page.getByRole('heading', { level: 1, name: /^Enregistrer — / }),
        ).toBeVisible();
        await verifier(`${id} form`);
        if (id === 'module5') {
          // the field errors of an empty form, in the danger colour
          await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
          await expect(page.locator('.message-erreur').first()).toBeVisible();
          await verifier(`${id} form with errors`);
        }
        if (id === 'module1') {
          // a started form guards the way out
          await page.getByLabel("Nom & Prénom de l'artiste *", { exact: true }).fill('Mbemba');
          await page.goBack();
          const garde = page.getByRole('dialog', { name: 'Modifications non enregistrées' });
          await expect(garde).toBeVisible();
          await verifier('unsaved-changes dialog');
          await garde.getByRole('button', { name: 'Abandonner' }).click();
        } else {
          await page.goBack();
        }
        await expect(page.getByRole('heading', { level: 1, name: MODULES[id].nom })).toBeVisible();
      }

      // module 3: the record sheet and everything opened from it
      await ouvrirModule(page, 'module3');
      if (telephone) {
        await page.getByRole('button', { name: 'Actions pour SRT-FKR-01' }).click();
        await expect(page.getByRole('dialog', { name: /SRT-FKR-01/ })).toBeVisible();
        await verifier('row action sheet');
        await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
      } else {
        await page
          .getByRole('row', { name: /SRT-FKR-01/ })
          .getByRole('button', { name: 'Ouvrir' })
          .click();
      }
      await expect(
        page.getByRole('heading', { level: 1, name: /^Fiche .* — SRT-FKR-01$/ }),
      ).toBeVisible();
      await verifier('record sheet');
      await page.getByRole('button', { name: 'Supprimer', exact: true }).click();
      const suppression = page.getByRole('dialog', { name: 'Confirmer la suppression' });
      await expect(suppression).toBeVisible();
      await verifier('delete confirmation');
      await suppression.getByRole('button', { name: 'Annuler' }).click();
      await page.getByRole('button', { name: 'Aperçu & PDF A4' }).click();
      const visionneuse = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : / });
      await expect(visionneuse.getByText(/^A4 (Portrait|Paysage) · Page 1 sur /)).toBeVisible();
      await verifier('A4 viewer');
      await page.keyboard.press('Escape');
      await expect(visionneuse).toHaveCount(0);

      if (telephone) {
        await ouvrirOutil(page, 'Paramètres', 'Paramètres', 'Paramètres');
      } else {
        await page.getByRole('banner').getByRole('button', { name: 'Paramètres' }).click();
      }
      const rubriques = page.getByRole('group', { name: 'Rubriques des paramètres' });
      await expect(rubriques.getByRole('button', { name: 'Tout afficher' })).toHaveAttribute(
        'aria-pressed',
        'true',
      );
      await expect(page.getByRole('heading', { level: 2 })).toHaveCount(4);
      await verifier('settings, every tab shown');
      await rubriques.getByRole('button', { name: 'Affichage' }).click();
      await expect(rubriques.getByRole('button', { name: 'Affichage' })).toHaveAttribute(
        'aria-pressed',
        'true',
      );
      await verifier('settings, one tab chosen');
      await rubriques.getByRole('button', { name: 'Tout afficher' }).click();
      await page.getByRole('button', { name: 'Exporter sauvegarde AES-256-GCM' }).click();
      const sauvegarde = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
      await expect(sauvegarde).toBeVisible();
      await verifier('backup dialog');
      await sauvegarde.getByRole('button', { name: 'Annuler' }).click();

      await ouvrirOutil(page, 'Équipe', 'Équipe & Wi-Fi', 'Équipe & Wi-Fi local');
      await verifier('team');
      await page.locator('input[type=file][accept="application/json"]').setInputFiles({
        name: 'paquet.json',
        mimeType: 'application/json',
        buffer: await paquetEnConflit(page),
      });
      const conflit = page.getByRole('dialog', {
        name: 'Résolution de conflit de synchronisation',
      });
      await expect(conflit.locator('tr.differe')).toHaveCount(1);
      await verifier('conflict dialog');
      await conflit.getByRole('button', { name: 'Reporter' }).click();
      await expect(conflit).toHaveCount(0);

      for (const [cote, tiroir, titre] of [
        ['Audit', 'Journal SHA-256', "Journal d'audit SHA-256"],
        ['Formation', 'Formation', 'Formation hors ligne'],
        ['Aide', 'Aide interactive', 'Aide interactive'],
        ['Mises à jour', 'Mises à jour & Nouveautés', 'Mises à jour & Nouveautés'],
        ['À propos', 'À propos', 'À propos'],
      ] as const) {
        await ouvrirOutil(page, cote, tiroir, titre);
        await verifier(titre);
        if (cote === 'Formation') {
          // practice mode: the gold banner over the module
          await page.getByRole('button', { name: "S'entraîner en mode formation" }).first().click();
          await expect(page.getByText('Mode formation — Données fictives isolées')).toBeVisible();
          await verifier('practice mode banner');
          await page.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
          await expect(page.getByText('Mode formation — Données fictives isolées')).toHaveCount(0);
        }
        if (cote === 'Audit') {
          await page.getByRole('button', { name: "Vérifier l'intégrité SHA-256" }).click();
          await expect(page.locator('.journal-verification')).toBeVisible();
          await verifier('journal verified');
        }
      }

      await page.getByRole('button', { name: 'Verrouiller la session' }).click();
      await expect(ecranConnexion(page)).toBeVisible();
      await verifier('sign-in');
      await ecranConnexion(page).fill('135790');
      await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
      await expect(page.getByRole('alert')).toHaveText('Code PIN incorrect. Veuillez réessayer.');
      await verifier('sign-in with a wrong PIN');

      expect(constats).toEqual([]);
    });
  }
}
