// The module workspace list: search, filter, indicators, sorting, phone columns, deletion, roles.
import { expect, test } from '@playwright/test';
import { ajouterCompte, creerProprietaire, ecranConnexion, lireTable, TAILLES } from './outils';
import { chargerExemples, ecrireEnregistrements, indicateurs, lignes, MODULES, ouvrirModule } from './espace-outils';

test.describe('list at 1280 px', () => {
  test.use({ viewport: TAILLES.bureau });

  test('search ignores accents and case; the status filter and the search drive the indicators', async ({ page }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await ecrireEnregistrements(page, MODULES.module2.table, [
      { code_repetition: 'REP-2026-0001', date_repetition: '05/12/2026', danse_travaillee: 'Grande Répétition des tambours', statut: 'Séance tenue', frais_eau_collation: 4000 },
    ]);
    await ecrireEnregistrements(page, MODULES.module5.table, [
      { code_operation: 'ENT-1', tiers_concerne: 'Famille Mpila', montant_attendu: 100000, montant_verse: 100000, reste_a_payer: 0, statut: 'Soldé' },
      { code_operation: 'ENT-2', tiers_concerne: 'Famille Mpila', montant_attendu: 80000, montant_verse: 30000, reste_a_payer: 50000, statut: 'Acompte encaissé' },
      { code_operation: 'ENT-3', tiers_concerne: 'Mairie', montant_attendu: 70000, montant_verse: 70000, reste_a_payer: 0, statut: 'Soldé' },
    ]);

    await ouvrirModule(page, 'module2');
    const recherche = page.getByRole('searchbox', { name: `Rechercher dans ${MODULES.module2.nom}` });
    // the third example's observations also hold "Répétition générale"
    await recherche.fill('repetition');
    await expect(page.locator('table.liste-module tbody tr:not(.ligne-espaceur)')).toHaveCount(2);
    await expect(page.getByRole('cell', { name: 'Grande Répétition des tambours' })).toBeVisible();
    await expect(page.getByText('2 éléments', { exact: true })).toBeVisible();
    await recherche.fill('GRANDE répètition');
    await expect(page.getByText('1 élément', { exact: true })).toBeVisible();
    await recherche.fill('REP');
    await expect(page.locator('table.liste-module tbody tr:not(.ligne-espaceur)')).toHaveCount(4);
    await recherche.fill('introuvable');
    await expect(page.getByText('Aucun résultat ne correspond à votre recherche ou à vos filtres.')).toBeVisible();
    await page.getByRole('button', { name: 'Effacer les filtres' }).click();
    await expect(recherche).toHaveValue('');

    await ouvrirModule(page, 'module5');
    // one real record shown: the examples leave the indicators but stay in the list
    expect(await indicateurs(page)).toMatchObject({ 'Total encaissé': '200 000 FCFA', 'Total caisse troupe': '3' });
    await expect(page.getByText('6 éléments', { exact: true })).toBeVisible();
    await page.getByRole('combobox', { name: 'Filtrer par statut' }).selectOption('Soldé');
    await page.getByRole('searchbox', { name: `Rechercher dans ${MODULES.module5.nom}` }).fill('mpila');
    await expect.poll(() => indicateurs(page)).toEqual({
      'Total encaissé': '100 000 FCFA',
      'Reste à recouvrer': '0 FCFA',
      'Caisse Troupe (Soldé)': '1',
      'Total caisse troupe': '1',
    });
    // only the example matches: it is counted, and the header says so
    await page.getByRole('searchbox', { name: `Rechercher dans ${MODULES.module5.nom}` }).fill('Dot Mpila');
    await expect(page.getByText('1 élément (exemples)', { exact: true })).toBeVisible();
    expect(await indicateurs(page)).toMatchObject({ 'Total encaissé': '250 000 FCFA', 'Caisse Troupe (Soldé)': '1' });

    // the view is remembered while the interface runs
    await ouvrirModule(page, 'module1');
    await ouvrirModule(page, 'module5');
    await expect(page.getByRole('searchbox', { name: `Rechercher dans ${MODULES.module5.nom}` })).toHaveValue('Dot Mpila');
    await expect(page.getByRole('combobox', { name: 'Filtrer par statut' })).toHaveValue('Soldé');
  });

  test('sorting module 2 by date ascending, then by a count', async ({ page }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module2');
    const dates = async () => (await lignes(page)).map((l) => l[1]);
    // default sort: date descending
    await expect(page.getByRole('columnheader', { name: 'Date répétition [Z-A]' })).toBeVisible();
    expect(await dates()).toEqual(['02/12/2026', '29/11/2026', '27/11/2026']);
    await page.getByRole('button', { name: /^Date répétition/ }).click();
    await expect(page.getByRole('columnheader', { name: 'Date répétition [A-Z]' })).toBeVisible();
    await expect.poll(dates).toEqual(['27/11/2026', '29/11/2026', '02/12/2026']);

    await ecrireEnregistrements(page, MODULES.module2.table, [{ code_repetition: 'REP-X', artistes_presents: 5 }]);
    await ouvrirModule(page, 'module1');
    await ouvrirModule(page, 'module2');
    await page.getByRole('button', { name: /^Effectif présent/ }).click();
    await expect.poll(async () => (await lignes(page)).map((l) => l[4])).toEqual(['5', '16', '18', '20']);
  });

  test('deleting three selected records writes three tombstones and one journal entry', async ({ page }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module3');
    await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
    await expect(page.getByRole('button', { name: 'Supprimer (3)' })).toBeVisible();
    await page.getByRole('button', { name: 'Supprimer (3)' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Confirmer la suppression' });
    await expect(dialogue).toContainText(
      "Voulez-vous supprimer définitivement 3 élément(s) sélectionné(s) ? Cette opération est enregistrée dans le journal d'audit SHA-256.",
    );
    await dialogue.getByRole('button', { name: 'Confirmer la suppression' }).click();
    await expect(page.getByText('3 élément(s) supprimé(s) définitivement.')).toBeVisible();
    await expect(page.getByText(`Aucun élément enregistré dans ${MODULES.module3.nom}.`)).toBeVisible();
    await expect(page.getByRole('button', { name: /^Supprimer/ })).toHaveCount(0);

    expect(await lireTable(page, MODULES.module3.table)).toEqual([]);
    const meta = await lireTable<{ cle: string; valeur: { table: string; id: string }[] }>(page, 'meta');
    const tombstones = meta.find((m) => m.cle === 'tombstones_sync')?.valeur ?? [];
    expect(tombstones.map((t) => t.id).sort()).toEqual(['ex-module3-1', 'ex-module3-2', 'ex-module3-3']);
    const journal = await lireTable<{ action: string; cible: string; details: string }>(page, 'journal');
    expect(journal.filter((e) => e.action === 'SUPPRESSION_GROUPEE')).toEqual([
      expect.objectContaining({ cible: MODULES.module3.table, details: 'nb=3' }),
    ]);
  });

  test('deleting the record whose sheet is open returns to the list', async ({ page }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module4');
    await page.getByRole('row', { name: /PAT-RAP-02/ }).getByRole('button', { name: 'Ouvrir' }).click();
    await expect(page.getByRole('heading', { name: 'Fiche Instrument ou lot de tenues — PAT-RAP-02' })).toBeVisible();
    await expect(page.getByText('Version 1')).toBeVisible();
    await page.getByRole('button', { name: 'Supprimer', exact: true }).click();
    await expect(page.getByRole('dialog', { name: 'Confirmer la suppression' })).toContainText(
      'cette fiche (Instrument ou lot de tenues)',
    );
    await page.getByRole('button', { name: 'Confirmer la suppression' }).click();
    await expect(page.getByText('1 élément(s) supprimé(s) définitivement.')).toBeVisible();
    await expect(page.getByRole('heading', { level: 1, name: MODULES.module4.nom })).toBeVisible();
    await expect(page.getByText('2 éléments (exemples)', { exact: true })).toBeVisible();
  });
});

test.describe('roles', () => {
  test.use({ viewport: TAILLES.bureau });

  for (const [role, peutSupprimer] of [
    ['lecteur', false],
    ['operateur', false],
  ] as const) {
    test(`a "${role}" sees what the role allows`, async ({ page }) => {
      await creerProprietaire(page);
      await chargerExemples(page);
      await ajouterCompte(page, { identifiant: 'lea', nom_complet: 'Léa', role, pin: '111111' });
      await page.getByRole('button', { name: 'Verrouiller la session' }).click();
      await page.getByRole('combobox', { name: 'Compte *' }).selectOption('lea');
      await ecranConnexion(page).fill('111111');
      await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
      await ouvrirModule(page, 'module1');

      const ecrit = role !== 'lecteur';
      await expect(page.getByText(ecrit ? '3 éléments (exemples)' : '3 éléments (exemples) · Lecture seule', { exact: true })).toBeVisible();
      await expect(page.getByRole('button', { name: 'Ajouter Membre de la troupe' })).toHaveCount(ecrit ? 1 : 0);
      await expect(page.getByRole('button', { name: 'Importer CSV' })).toHaveCount(ecrit ? 1 : 0);
      await expect(page.getByRole('button', { name: 'Modifier' })).toHaveCount(ecrit ? 3 : 0);
      await expect(page.getByRole('button', { name: 'CSV', exact: true })).toBeEnabled();
      await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
      await expect(page.getByRole('button', { name: 'Supprimer (3)' })).toHaveCount(peutSupprimer ? 1 : 0);

      await page.getByRole('row', { name: /ART-FKR-01/ }).getByRole('button', { name: 'Ouvrir' }).click();
      await expect(page.getByRole('button', { name: 'Modifier', exact: true })).toHaveCount(ecrit ? 1 : 0);
      await expect(page.getByRole('button', { name: 'Supprimer', exact: true })).toHaveCount(0);
      await expect(page.getByRole('button', { name: 'WhatsApp' })).toBeVisible();
    });
  }
});

test.describe('phone list at 360 px', () => {
  test.use({ viewport: TAILLES.telephone });

  test('module 5 shows three short columns, the EX tags and the totals row', async ({ page }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module5');
    await expect(page.locator('table.liste-telephone thead th')).toHaveText(['', 'Réf.', 'Date ▼', 'Montant', 'Actions']);
    await expect(page.locator('table.liste-telephone .etiquette-ex')).toHaveCount(3);
    const totaux = page.locator('tr.ligne-totaux td');
    await expect(totaux.nth(1)).toHaveText('Total (3)');
    await expect(totaux.nth(3)).toHaveText('770 000 FCFA');
    // the tools live in a drawer
    await expect(page.getByRole('button', { name: 'Importer CSV' })).toHaveCount(0);
    await page.getByRole('button', { name: 'Outils ▾' }).click();
    await expect(page.getByRole('button', { name: 'Importer CSV' })).toBeVisible();
    await page.getByRole('button', { name: 'Outils ▴' }).click();

    // the row menu is titled with the record's code and opens the sheet
    await page.getByRole('button', { name: 'Actions pour CAI-FKR-03' }).click();
    const feuille = page.getByRole('dialog', { name: 'CAI-FKR-03' });
    await expect(feuille.getByRole('button')).toHaveText([
      'Retour',
      'Fermer',
      'Ouvrir la fiche détaillée',
      "Modifier l'enregistrement",
      'Aperçu & PDF A4',
      'Imprimer A4',
      'Supprimer',
    ]);
    await feuille.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
    await expect(page.getByRole('heading', { name: 'Fiche Opération de caisse — CAI-FKR-03' })).toBeVisible();
    await expect(page.getByRole('navigation', { name: 'Navigation mobile' })).toHaveCount(0);
    await page.getByRole('button', { name: '← Retour' }).click();
    await expect(page.getByRole('navigation', { name: 'Navigation mobile' })).toBeVisible();

    // a tap on a cell opens the sheet too; the status badge shows its short label
    await ouvrirModule(page, 'module1');
    await expect(page.locator('table.liste-telephone thead th')).toHaveText(['', 'Matricule', 'Quote-part', 'Statut', 'Actions']);
    await expect(page.locator('table.liste-telephone tbody .badge').first()).toHaveAttribute('title', /Titulaire défrayé|Bénévole actif/);
    await page.getByRole('button', { name: `Actions pour ex-module1-1` }).click();
    await expect(page.getByRole('dialog', { name: 'ex-module1-1' })).toBeVisible();
    await page.getByRole('dialog', { name: 'ex-module1-1' }).getByRole('button', { name: 'Fermer' }).click();
    await page.getByRole('cell', { name: /ART-FKR-02/ }).click();
    await expect(page.getByRole('heading', { name: 'Fiche Membre de la troupe — ART-FKR-02' })).toBeVisible();
  });
});
