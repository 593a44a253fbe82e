// A4 documents in Chromium: the viewer opened from a list, a record sheet and the dashboard,
// zoom, orientation, Escape, and a real PDF download.
import { expect, test, type Locator, type Page } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { chargerExemples, MODULES, ouvrirModule } from './espace-outils';
import { capturer, creerProprietaire, TAILLES, tenirHorloge } from './outils';

const visionneuse = (page: Page, titre: string) =>
  page.getByRole('dialog', { name: `Visualiseur PDF A4 : ${titre}` });

/** The PDF that a press on "Enregistrer PDF" downloads in the browser. */
async function telechargerPdf(page: Page, v: Locator): Promise<{ nom: string; octets: Buffer }> {
  const telechargement = page.waitForEvent('download');
  await v.getByRole('button', { name: 'Enregistrer PDF' }).click();
  const d = await telechargement;
  const chemin = await d.path();
  return { nom: d.suggestedFilename(), octets: readFileSync(chemin) };
}

const capture = (page: Page, nom: string) => capturer(page, `documents-${nom}`);

for (const [nomTaille, taille] of [
  ['360', TAILLES.telephone],
  ['800', TAILLES.tablette],
  ['1280', TAILLES.bureau],
] as const) {
  test.describe(`viewer at ${nomTaille} px`, () => {
    test.use({ viewport: taille });

    test('from the list: landscape register, zoom, Escape, orientation kept, PDF saved', async ({
      page,
    }) => {
      await creerProprietaire(page);
      await chargerExemples(page);
      await ouvrirModule(page, 'module5');
      const telephone = taille.width < 640;
      await page
        .getByRole('button', { name: telephone ? 'PDF' : 'PDF / Imprimer la liste', exact: true })
        .click();
      const v = visionneuse(page, `État — ${MODULES.module5.nom}`);
      await expect(v).toBeVisible();
      await expect(v.getByRole('radio', { name: 'Paysage' })).toHaveAttribute(
        'aria-checked',
        'true',
      );
      await expect(v.getByText('A4 Paysage · Page 1 sur 1')).toBeVisible();
      await expect(v.getByRole('columnheader')).toHaveCount(9);
      await expect(v.getByText('TOTAL (3)')).toBeVisible();
      if (telephone) {
        // the dialog fills the window on phones
        const boite = await v.boundingBox();
        expect(boite).toMatchObject({ x: 0, y: 0, width: taille.width, height: taille.height });
      }
      await capture(page, `liste-${nomTaille}`);

      await v.getByRole('button', { name: 'Page', exact: true }).click();
      await expect(v.getByRole('button', { name: 'Page', exact: true })).toHaveAttribute(
        'aria-pressed',
        'true',
      );
      await v.getByRole('button', { name: 'Largeur' }).click();
      await expect(v.getByRole('button', { name: 'Largeur' })).toHaveAttribute(
        'aria-pressed',
        'true',
      );
      const valeurZoom = v.getByText(/^\d+ %$/);
      const depart = Number((await valeurZoom.textContent())?.replace(' %', ''));
      await v.getByRole('button', { name: 'Zoom avant' }).click();
      await v.getByRole('button', { name: 'Zoom avant' }).click();
      await expect(valeurZoom).toHaveText(`${depart + 24} %`);
      if (taille.width >= 1280) expect(depart).toBe(100);
      await expect(v.getByRole('button', { name: 'Largeur' })).toHaveAttribute(
        'aria-pressed',
        'false',
      );

      await v.getByRole('button', { name: 'Autres options PDF' }).click();
      await expect(v.getByRole('menuitem', { name: 'Ouvrir dans lecteur externe' })).toBeVisible();
      await page.keyboard.press('Escape');
      await expect(v.getByRole('menu')).toHaveCount(0);
      await expect(v).toBeVisible();

      await v.getByRole('radio', { name: 'Portrait' }).click();
      await expect(v.getByRole('radio', { name: 'Portrait' })).toHaveAttribute(
        'aria-checked',
        'true',
      );
      await expect(v.getByRole('columnheader')).toHaveCount(6);
      await expect(v.getByText('Page 1 sur 1', { exact: true })).toBeVisible();
      await expect(v.getByRole('button', { name: 'Largeur' })).toHaveAttribute(
        'aria-pressed',
        'true',
      );
      const prefs = await page.evaluate(() => localStorage.getItem('okapix-doc-orientation-v1'));
      expect(JSON.parse(prefs ?? '{}')).toMatchObject({ liste: 'portrait', derniere: 'portrait' });

      const pdf = await telechargerPdf(page, v);
      expect(pdf.nom).toMatch(/^module5-portrait-\d+\.pdf$/);
      expect(pdf.octets.subarray(0, 5).toString()).toBe('%PDF-');
      expect(pdf.octets.length).toBeGreaterThan(20_000);
      await expect(v.getByRole('status')).toHaveText(
        `Fichier « ${pdf.nom} » téléchargé. (Portrait (A4 vertical))`,
      );

      await page.keyboard.press('Escape');
      await expect(v).toHaveCount(0);
      // the next list document opens in the remembered orientation
      await page
        .getByRole('button', { name: telephone ? 'PDF' : 'PDF / Imprimer la liste', exact: true })
        .click();
      await expect(
        visionneuse(page, `État — ${MODULES.module5.nom}`).getByRole('radio', { name: 'Portrait' }),
      ).toHaveAttribute('aria-checked', 'true');
    });

    test('from a record sheet: one page with the amount in words and the signature block', async ({
      page,
    }) => {
      await creerProprietaire(page);
      await chargerExemples(page);
      await ouvrirModule(page, 'module5');
      if (taille.width < 640) {
        await page.getByRole('button', { name: 'Actions pour CAI-FKR-03' }).click();
        await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
      } else {
        await page
          .getByRole('row', { name: /CAI-FKR-03/ })
          .getByRole('button', { name: 'Ouvrir' })
          .click();
      }
      await page.getByRole('button', { name: 'Aperçu & PDF A4' }).click();
      const v = visionneuse(page, 'Opération de caisse');
      await expect(v.getByText('A4 Portrait · Page 1 sur 1')).toBeVisible();
      await expect(v.getByText('Réf. : CAI-FKR-03')).toBeVisible();
      await expect(v.getByText(/Cent soixante-quinze mille francs CFA\./)).toBeVisible();
      await expect(v.getByText('Signature et cachet')).toBeVisible();
      await expect(v.getByRole('button', { name: 'Partager' })).toBeVisible();
      await capture(page, `fiche-${nomTaille}`);
      await v.getByRole('button', { name: "Retour à l'écran précédent" }).click();
      await expect(v).toHaveCount(0);
      await expect(page.getByRole('button', { name: 'Aperçu & PDF A4' })).toBeVisible();
    });

    test('from the dashboard: the synthesis report, saved as "Synthese-fkr-portrait.pdf"', async ({
      page,
    }) => {
      await creerProprietaire(page);
      await chargerExemples(page);
      await page.getByRole('button', { name: 'Rapport PDF / Imprimer la synthèse' }).click();
      const v = page.getByRole('dialog', { name: /^Visualiseur PDF A4 : Rapport de synthèse — / });
      await expect(v.getByText('TOTAL GÉNÉRAL')).toBeVisible();
      await expect(v.getByText('Réf. : SYN-FKR')).toBeVisible();
      await expect(v.getByText('OKAPIX Folkora Pro (v2.1.0)')).toBeVisible();
      await capture(page, `synthese-${nomTaille}`);
      // the sheet is paper: white in the dark theme too
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
      await expect(v.locator('.feuille-a4')).toHaveCSS('background-color', 'rgb(255, 255, 255)');
      await capture(page, `synthese-sombre-${nomTaille}`);
      const pdf = await telechargerPdf(page, v);
      expect(pdf.nom).toBe('Synthese-fkr-portrait.pdf');
      expect(pdf.octets.subarray(0, 5).toString()).toBe('%PDF-');
      await page.keyboard.press('Escape');
      await expect(v).toHaveCount(0);
    });
  });
}

test.describe('paper form and selection at 1280 px', () => {
  test.use({ viewport: TAILLES.bureau });

  test('the empty paper form has numbered rows and no signature; the selection document', async ({
    page,
  }) => {
    await page.clock.install();
    await creerProprietaire(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module5');
    await page.getByRole('button', { name: 'Fiche vierge papier' }).click();
    const v = visionneuse(page, `Fiche de saisie vierge — ${MODULES.module5.nom}`);
    await expect(v.getByRole('columnheader')).toHaveCount(11);
    await expect(v.getByRole('row')).toHaveCount(11);
    await expect(v.getByText('Signature et cachet')).toHaveCount(0);
    await capture(page, 'vierge-1280');
    const pdf = await telechargerPdf(page, v);
    expect(pdf.nom).toMatch(/^fiche-vierge-module5-landscape-\d+\.pdf$/);
    await page.keyboard.press('Escape');

    await page
      .getByRole('checkbox', { name: /^Sélectionner / })
      .first()
      .check();
    await page
      .getByRole('checkbox', { name: /^Sélectionner / })
      .nth(1)
      .check();
    await page.getByRole('button', { name: 'PDF / Imprimer la sélection (2)' }).click();
    const s = visionneuse(page, `${MODULES.module5.nom} — Sélection (2)`);
    await expect(s.getByText('TOTAL (2)')).toBeVisible();
    await expect(s.getByRole('button', { name: 'Partager' })).toHaveCount(0);
    await page.keyboard.press('Escape');

    // direct print: the page goes to a hidden frame; the outcome shows in the workspace.
    // The frame prints and goes away on timers: the page's time moves when the test says so.
    await tenirHorloge(page);
    await page
      .getByRole('group', { name: 'Sélection' })
      .getByRole('button', { name: 'Imprimer', exact: true })
      .click();
    await expect(
      page.getByText("Aperçu d'impression A4 envoyé vers l'imprimante. (Paysage (A4 horizontal))"),
    ).toBeVisible();
    const cadre = page.locator('iframe[aria-hidden="true"]');
    await expect(cadre).toHaveCount(1);
    await expect(cadre.contentFrame().getByText('TOTAL (2)')).toBeAttached();
    await page.clock.runFor(4_000);
    await expect(cadre).toHaveCount(0);
  });
});

test.describe('alignment mode at 1280 px', () => {
  test.use({ viewport: TAILLES.bureau });

  test('targets a column, stores its alignment, and the list document follows it', async ({
    page,
  }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module5');
    const bouton = page.getByRole('button', { name: /^Alignement/ });
    await bouton.click();
    await expect(bouton).toHaveAttribute('aria-pressed', 'true');
    const barre = page.getByRole('toolbar', {
      name: 'Alignement et espacement des cellules du tableau',
    });
    await expect(barre.getByText(/^Ligne 1 · N° reçu/)).toBeVisible();
    await expect(barre.getByRole('button', { name: 'Cellule' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    await expect(barre.getByRole('button', { name: 'Centré' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );

    // in the mode a header click targets the column instead of sorting
    await page
      .locator('table.liste-module thead')
      .getByRole('button', { name: /^Montant convenu/ })
      .click();
    await expect(barre.getByText('En-tête · Montant convenu')).toBeVisible();
    await expect(barre.getByRole('button', { name: 'Colonne' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    await expect(barre.getByRole('button', { name: 'Droite' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    await barre.getByRole('button', { name: 'Gauche' }).click();
    await barre.getByRole('button', { name: 'Confort' }).click();
    await expect(barre.getByRole('button', { name: 'Gauche' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    await expect(page.getByRole('button', { name: 'Alignement (1)' })).toBeVisible();
    const stocke = await page.evaluate(() =>
      JSON.parse(localStorage.getItem('okapix-table-align-v1') ?? '{}'),
    );
    expect(stocke.module5.colonnes).toEqual({ montant_attendu: { h: 'left', pad: 'confort' } });
    await capture(page, 'alignement-1280');

    await page.getByRole('button', { name: 'PDF / Imprimer la liste' }).click();
    const v = visionneuse(page, `État — ${MODULES.module5.nom}`);
    await expect(v.getByRole('columnheader', { name: 'Montant convenu (FCFA)' })).toHaveCSS(
      'text-align',
      'left',
    );
    await expect(v.getByRole('cell', { name: '350 000 FCFA' })).toHaveCSS('text-align', 'left');
    await expect(v.getByRole('cell', { name: '175 000 FCFA' }).first()).toHaveCSS(
      'text-align',
      'right',
    );
    await page.keyboard.press('Escape');

    await barre.getByRole('button', { name: 'Réinitialiser' }).click();
    await expect(page.getByRole('button', { name: 'Alignement', exact: true })).toBeVisible();
    await page.getByRole('button', { name: 'Alignement', exact: true }).click();
    await expect(barre).toHaveCount(0);
    // outside the mode a double click on a cell switches it on with that cell as target
    await page.getByRole('row', { name: /CAI-FKR-02/ }).getByRole('cell').nth(2).dblclick();
    await expect(barre.getByText('Ligne 3 · Date opération')).toBeVisible();
    await expect(barre.getByRole('button', { name: 'Centré' })).toHaveAttribute('aria-pressed', 'true');
  });
});
