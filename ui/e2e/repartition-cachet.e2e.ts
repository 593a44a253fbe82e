// Sharing a performance's fee among the example artists in Chromium: both ways of sharing,
// the cash-box records and their journal entries, the distribution sheet read back from its
// PDF, and a second attempt that writes nothing; then a sharing changed since through the
// forms (a record's amount, the fee, a deleted record), its warnings and its completion.
import { expect, test, type Locator, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { anneauxInvisibles, auditer } from './accessibilite-outils';
import { chargerExemples, lignes, MODULES, ouvrirModule } from './espace-outils';
import { capturer, creerProprietaire, largeurTenue, lireTable, TAILLES } from './outils';

interface Fiche {
  id: string;
  code_operation: string;
  tiers_concerne: string;
  nature_mouvement: string;
  montant_attendu: number;
  statut: string;
  observations: string;
  est_exemple: boolean;
  repartition_cachet?: { prestation_id: string; cachet: number };
}
interface Entree {
  horodatage: string;
  action: string;
  cible: string;
  utilisateur: string;
  hash_precedent: string;
  hash_courant: string;
}

const ecran = (page: Page, reference: string) =>
  page.getByRole('dialog', { name: `Répartir le cachet — ${reference}` });

/** Opens a performance's sheet from the module 3 list, then the sharing screen. */
async function ouvrirRepartition(page: Page, reference: string): Promise<Locator> {
  await ouvrirModule(page, 'module3');
  if ((page.viewportSize()?.width ?? 1280) < 640) {
    await page.getByRole('button', { name: `Actions pour ${reference}` }).click();
    await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
  } else {
    await page.getByRole('row', { name: new RegExp(reference) }).getByRole('button', { name: 'Ouvrir' }).click();
  }
  await page.getByRole('button', { name: 'Répartir le cachet' }).click();
  const d = ecran(page, reference);
  await expect(d).toBeVisible();
  return d;
}

/** Accessibility findings of the screen as it stands, in both themes (the light one left on). */
async function constatsDeuxThemes(page: Page, ecran: string): Promise<string[]> {
  const constats: string[] = [];
  for (const theme of ['sombre', 'clair'] as const) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    constats.push(...(await auditer(page, `${ecran} (${theme})`)), ...(await anneauxInvisibles(page, `${ecran} (${theme})`)));
  }
  return constats;
}

/** Opens a record's sheet from its module's list at any width; `code` is its first column. */
async function ouvrirFiche(page: Page, code: string): Promise<void> {
  if ((page.viewportSize()?.width ?? 1280) < 640) {
    await page.getByRole('button', { name: `Actions pour ${code}` }).click();
    await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
  } else {
    await page.getByRole('row', { name: new RegExp(code) }).getByRole('button', { name: 'Ouvrir' }).click();
  }
}

/** From an open sheet: the form, one amount changed, saved; the list comes back. */
async function modifierMontant(page: Page, libelle: string, valeur: string): Promise<void> {
  await page.getByRole('button', { name: 'Modifier', exact: true }).click();
  await page.getByLabel(libelle).fill(valeur);
  await page.getByRole('button', { name: 'Mettre à jour' }).click();
  await expect(page.getByText('Modifications enregistrées.')).toBeVisible();
}

const total = (d: Locator, libelle: string) =>
  d.getByRole('region', { name: 'Totaux' }).locator('.kpi', { hasText: libelle }).locator('.kpi-valeur');

/** The records of a sharing in the cash box, artists by name then the troupe. */
async function fichesPartage(page: Page, reference: string): Promise<Fiche[]> {
  const toutes = await lireTable<Fiche>(page, MODULES.module5.table);
  return toutes.filter((f) => f.observations.includes(`Répartition du cachet « ${reference} »`));
}

/** The text of the PDF that "Enregistrer PDF" downloads, read back with poppler. */
async function textePdf(page: Page, v: Locator): Promise<string> {
  const telechargement = page.waitForEvent('download');
  await v.getByRole('button', { name: 'Enregistrer PDF' }).click();
  const chemin = await (await telechargement).path();
  return execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
}

for (const [nomTaille, taille] of [
  ['360', TAILLES.telephone],
  ['800', TAILLES.tablette],
  ['1280', TAILLES.bureau],
] as const) {
  test.describe(`fee sharing at ${nomTaille} px`, () => {
    test.use({ viewport: taille });

    test('both ways of sharing, the records and their journal, the sheet as PDF, no second sharing', async ({ page }) => {
      await creerProprietaire(page);
      await chargerExemples(page);

      // ---- "Quote-parts" on the first example performance, one share edited
      let d = await ouvrirRepartition(page, 'SRT-FKR-01');
      await expect(d.getByText('Familles Itoua & Samba (Dot de Nadège)')).toBeVisible();
      if (taille.width < 640) {
        // a full screen on phones
        expect(await d.boundingBox()).toMatchObject({ x: 0, y: 0, width: taille.width, height: taille.height });
      }
      await expect(d.getByRole('checkbox', { name: / a participé$/ })).toHaveCount(3);
      await expect(d.getByText('3 artistes cochés sur 3 · Artistes alignés : 14')).toBeVisible();
      await expect(d.getByText(/Le nombre d'artistes cochés \(3\) diffère des artistes alignés sur la prestation/)).toBeVisible();
      await expect(total(d, 'Cachet global convenu')).toHaveText('250 000 FCFA');
      await expect(total(d, 'Total artistes')).toHaveText('35 000 FCFA');
      await expect(total(d, 'Part de la troupe')).toHaveText('215 000 FCFA');
      await largeurTenue(page, taille.width);
      await capturer(page, `repartition-quote-parts-${nomTaille}`);
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
      await capturer(page, `repartition-quote-parts-sombre-${nomTaille}`);
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'clair'));

      const partUlrich = d.getByRole('textbox', { name: 'Part de M. Ulrich Koubemba (FCFA)' });
      await partUlrich.fill('300 000');
      await expect(d.getByRole('alert')).toHaveText(
        'Le cachet global convenu (250 000 FCFA) est inférieur au total des artistes (330 000 FCFA) : réduisez les parts ou décochez des artistes.',
      );
      await expect(d.getByRole('button', { name: 'Enregistrer la répartition' })).toBeDisabled();
      await capturer(page, `repartition-refus-${nomTaille}`);
      await partUlrich.fill('10001');
      await expect(total(d, 'Part de la troupe')).toHaveText('209 999 FCFA');
      await d.getByRole('button', { name: 'Enregistrer la répartition' }).click();
      await expect(d.getByText(/^Répartition enregistrée : 4 fiches de caisse/)).toBeVisible();
      await expect(d.getByRole('region', { name: 'Répartition déjà enregistrée' })).toBeVisible();
      await expect(d.getByRole('button', { name: 'Enregistrer la répartition' })).toHaveCount(0);

      const premieres = await fichesPartage(page, 'SRT-FKR-01');
      expect(premieres.map((f) => [f.tiers_concerne, f.montant_attendu, f.statut, f.nature_mouvement]).sort()).toEqual([
        ['Caisse troupe (part retenue)', 209999, 'En attente solde', 'Partage défraiements artistes'],
        ['M. Roch Bikindou', 15000, 'En attente solde', 'Partage défraiements artistes'],
        ['M. Ulrich Koubemba', 10001, 'En attente solde', 'Partage défraiements artistes'],
        ['Mlle Flore Mabiala', 15000, 'En attente solde', 'Partage défraiements artistes'],
      ]);
      // one journal entry per record, chained one after the other
      const journal = (await lireTable<Entree>(page, 'journal')).sort((a, b) => a.horodatage.localeCompare(b.horodatage));
      const creations = journal.filter((e) => e.action === 'CREATION');
      expect(creations.map((e) => e.cible).sort()).toEqual(
        premieres.map((f) => `${MODULES.module5.table}:${f.id}`).sort(),
      );
      const position = journal.indexOf(creations[0]);
      creations.forEach((e, i) => {
        expect(journal[position + i]).toBe(e);
        expect(e.hash_precedent).toBe(journal[position + i - 1].hash_courant);
      });

      // ---- the distribution sheet of the recorded sharing, read back from its PDF
      await d.getByRole('button', { name: 'Bordereau de répartition A4' }).click();
      const v = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : Bordereau de répartition du cachet' });
      await expect(v.getByText('A4 Portrait · Page 1 sur 1')).toBeVisible();
      await expect(v.getByText('Réf. : SRT-FKR-01')).toBeVisible();
      await expect(v.getByText('Dix mille un francs CFA', { exact: true })).toBeVisible();
      await capturer(page, `repartition-bordereau-${nomTaille}`);
      const texte = (await textePdf(page, v)).replace(/[ \t]+/g, ' ');
      for (const attendu of [
        'BORDEREAU DE RÉPARTITION DU CACHET',
        'Réf. : SRT-FKR-01',
        '28/11/2026',
        'M. Roch Bikindou',
        'Mlle Flore Mabiala',
        'M. Ulrich Koubemba',
        '15 000 FCFA',
        '10 001 FCFA',
        'Quinze mille francs CFA',
        'Dix mille un francs CFA',
        'TOTAL ARTISTES (3)',
        '40 001 FCFA',
        'Part retenue par la troupe : 209 999 FCFA — Deux cent neuf mille neuf cent quatre-vingt-dix-neuf francs CFA',
        'Deux cent cinquante mille francs CFA',
        'Signature et cachet',
      ]) {
        expect(texte).toContain(attendu);
      }
      await page.keyboard.press('Escape');
      await expect(v).toHaveCount(0);
      await expect(d).toBeVisible();

      // ---- the records in the cash box
      await d.getByRole('button', { name: 'Ouvrir les fiches de caisse' }).click();
      await expect(d).toHaveCount(0);
      await expect(page.getByRole('heading', { level: 1, name: MODULES.module5.nom })).toBeVisible();
      await expect(page.getByRole('searchbox', { name: `Rechercher dans ${MODULES.module5.nom}` })).toHaveValue('SRT-FKR-01');
      if (taille.width >= 640) {
        const rangees = await lignes(page);
        expect(rangees).toHaveLength(4);
        expect(rangees.map((r) => r.find((c) => c.endsWith('FCFA'))).sort()).toEqual(
          ['10 001 FCFA', '15 000 FCFA', '15 000 FCFA', '209 999 FCFA'].sort(),
        );
      } else {
        await expect(page.getByRole('button', { name: /^Actions pour ENT-/ })).toHaveCount(4);
      }
      await capturer(page, `repartition-caisse-${nomTaille}`);

      // ---- "Partage égal" on the second example performance, the troupe keeping 20 %
      d = await ouvrirRepartition(page, 'SRT-FKR-02');
      await d.getByRole('radio', { name: 'Partage égal' }).click();
      await d.getByLabel('Part gardée par la troupe (%)').fill('20');
      // 280 000 divided by three: 93 333 each, the franc left over goes to the troupe
      await expect(d.getByLabel('Part de Mlle Flore Mabiala')).toHaveText('93 333 FCFA');
      await expect(total(d, 'Total artistes')).toHaveText('279 999 FCFA');
      await expect(total(d, 'Part de la troupe')).toHaveText('70 001 FCFA');
      await capturer(page, `repartition-egal-${nomTaille}`);
      await d.getByRole('button', { name: 'Enregistrer la répartition' }).click();
      await expect(d.getByText(/^Répartition enregistrée : 4 fiches de caisse/)).toBeVisible();
      expect((await fichesPartage(page, 'SRT-FKR-02')).map((f) => f.montant_attendu).sort()).toEqual([70001, 93333, 93333, 93333]);
      expect(JSON.parse((await page.evaluate(() => localStorage.getItem('okapix-repartition-cachet-v1'))) ?? '{}')).toEqual({
        mode: 'egal',
        pourcentageTroupe: 20,
      });
      await page.keyboard.press('Escape');
      await expect(d).toHaveCount(0);
      // back from the sheet to the list (phones hide the bottom bar on a sheet)
      await page.getByRole('button', { name: '← Retour' }).click();

      // ---- a second attempt on the first performance writes nothing
      const avant = (await lireTable(page, MODULES.module5.table)).length;
      const journalAvant = (await lireTable(page, 'journal')).length;
      d = await ouvrirRepartition(page, 'SRT-FKR-01');
      const deja = d.getByRole('region', { name: 'Répartition déjà enregistrée' });
      await expect(deja).toBeVisible();
      await expect(deja.getByRole('listitem')).toHaveCount(4);
      await expect(total(d, 'Cachet global convenu')).toHaveText('250 000 FCFA');
      await expect(total(d, 'Total artistes')).toHaveText('40 001 FCFA');
      await expect(total(d, 'Part de la troupe')).toHaveText('209 999 FCFA');
      await largeurTenue(page, taille.width);
      await expect(d.getByRole('button', { name: 'Enregistrer la répartition' })).toHaveCount(0);
      await capturer(page, `repartition-deja-${nomTaille}`);
      await d.getByRole('button', { name: 'Fermer' }).click();
      await expect(d).toHaveCount(0);
      expect((await lireTable(page, MODULES.module5.table)).length).toBe(avant);
      expect((await lireTable(page, 'journal')).length).toBe(journalAvant);
    });

    test('a sharing changed since: its warnings, a deleted record written again, a sheet that adds up', async ({ page }) => {
      // Two forms, a PDF and four accessibility audits: more steps than the default allowance.
      test.slow();
      await creerProprietaire(page);
      await chargerExemples(page);
      let d = await ouvrirRepartition(page, 'SRT-FKR-01');
      await d.getByRole('button', { name: 'Enregistrer la répartition' }).click();
      await expect(d.getByRole('region', { name: 'Répartition déjà enregistrée' })).toBeVisible();
      const ecrites = await fichesPartage(page, 'SRT-FKR-01');
      const troupe = ecrites.find((f) => f.tiers_concerne === 'Caisse troupe (part retenue)');
      const flore = ecrites.find((f) => f.tiers_concerne === 'Mlle Flore Mabiala');
      if (!troupe || !flore) throw new Error('fiches de la répartition absentes');
      expect(troupe.repartition_cachet).toMatchObject({ prestation_id: 'ex-module3-1', cachet: 250000 });

      // ---- the troupe's record edited in the cash box form: its mark stays
      await d.getByRole('button', { name: 'Ouvrir les fiches de caisse' }).click();
      await expect(page.getByRole('heading', { level: 1, name: MODULES.module5.nom })).toBeVisible();
      await ouvrirFiche(page, troupe.code_operation);
      await modifierMontant(page, 'Montant convenu (FCFA) *', '200000');
      const modifiee = (await lireTable<Fiche>(page, MODULES.module5.table)).find((f) => f.id === troupe.id);
      expect(modifiee).toMatchObject({ montant_attendu: 200000, repartition_cachet: troupe.repartition_cachet });

      // ---- the performance's fee edited in its form
      await ouvrirModule(page, 'module3');
      await ouvrirFiche(page, 'SRT-FKR-01');
      await modifierMontant(page, 'Cachet global convenu (FCFA) *', '300000');

      d = await ouvrirRepartition(page, 'SRT-FKR-01');
      const deja = d.getByRole('region', { name: 'Répartition déjà enregistrée' });
      const avertissements = deja.getByRole('status');
      await expect(avertissements).toContainText(
        "Le cachet global convenu de la prestation est aujourd'hui de 300 000 FCFA ; la répartition enregistrée porte sur 250 000 FCFA.",
      );
      await expect(avertissements).toContainText(
        'La fiche de caisse « Caisse troupe (part retenue) » porte 200 000 FCFA au lieu des 215 000 FCFA répartis.',
      );
      await expect(total(d, 'Cachet global convenu')).toHaveText('250 000 FCFA');
      await expect(total(d, 'Total artistes')).toHaveText('35 000 FCFA');
      await expect(total(d, 'Part de la troupe')).toHaveText('215 000 FCFA');
      await largeurTenue(page, taille.width);
      await capturer(page, `repartition-avertissement-${nomTaille}`);
      expect(await constatsDeuxThemes(page, 'fee sharing with warnings')).toEqual([]);

      // the sheet prints the amount shared, which the shares and the troupe's part make
      await d.getByRole('button', { name: 'Bordereau de répartition A4' }).click();
      const v = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : Bordereau de répartition du cachet' });
      await expect(v.getByText('A4 Portrait · Page 1 sur 1')).toBeVisible();
      const texte = (await textePdf(page, v)).replace(/[ \t]+/g, ' ');
      for (const attendu of [
        'Cachet global convenu : 250 000 FCFA',
        'Total des parts des artistes (3) : 35 000 FCFA',
        'Part retenue par la troupe : 215 000 FCFA — Deux cent quinze mille francs CFA',
        'Deux cent cinquante mille francs CFA',
      ]) {
        expect(texte).toContain(attendu);
      }
      expect(texte).not.toContain('300 000');
      await page.keyboard.press('Escape');
      await expect(v).toHaveCount(0);

      // ---- an artist's record deleted from its sheet
      await d.getByRole('button', { name: 'Ouvrir les fiches de caisse' }).click();
      await expect(page.getByRole('heading', { level: 1, name: MODULES.module5.nom })).toBeVisible();
      await ouvrirFiche(page, flore.code_operation);
      await page.getByRole('button', { name: 'Supprimer', exact: true }).click();
      await page.getByRole('dialog', { name: 'Confirmer la suppression' }).getByRole('button', { name: 'Confirmer la suppression' }).click();
      await expect(page.getByText('1 élément(s) supprimé(s) définitivement.')).toBeVisible();

      d = await ouvrirRepartition(page, 'SRT-FKR-01');
      const incomplete = d.getByRole('region', { name: 'Répartition incomplète' });
      await expect(incomplete).toContainText('3 fiches de caisse sur 4 sont écrites');
      await expect(incomplete.getByRole('list', { name: 'Fiches manquantes' }).getByRole('listitem')).toHaveText([
        /^Mlle Flore Mabiala\s*15 000 FCFA$/,
      ]);
      await expect(d.getByRole('button', { name: 'Enregistrer la répartition' })).toHaveCount(0);
      await largeurTenue(page, taille.width);
      await capturer(page, `repartition-incomplete-${nomTaille}`);
      await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'sombre'));
      await capturer(page, `repartition-incomplete-sombre-${nomTaille}`);
      expect(await constatsDeuxThemes(page, 'incomplete fee sharing')).toEqual([]);

      const journalAvant = (await lireTable(page, 'journal')).length;
      await incomplete.getByRole('button', { name: 'Écrire les fiches manquantes' }).click();
      await expect(d.getByText('Répartition complétée : 1 fiche de caisse écrite, en attente de solde.')).toBeVisible();
      await expect(d.getByRole('region', { name: 'Répartition déjà enregistrée' }).getByRole('listitem')).toHaveCount(4);
      const revenue = (await lireTable<Fiche>(page, MODULES.module5.table)).find((f) => f.id === flore.id);
      expect(revenue).toEqual({ ...flore, version_enregistrement: expect.any(Number), op_uuid: expect.any(String), cree_le: expect.any(String), modifie_le: expect.any(String) });
      expect((await lireTable(page, 'journal')).length).toBe(journalAvant + 1);
      expect(await fichesPartage(page, 'SRT-FKR-01')).toHaveLength(4);
    });
  });
}
