// The entry form: live computed amount, validation, the draft of a new record, the date field.
import { expect, test, type Page } from '@playwright/test';
import { creerProprietaire, lireTable, TAILLES } from './outils';
import { chargerExemples, MODULES, ouvrirModule } from './espace-outils';

const champ = (page: Page, libelle: string) => page.getByLabel(libelle, { exact: true });

for (const [nom, taille] of Object.entries({ telephone: TAILLES.telephone, bureau: TAILLES.bureau })) {
  test.describe(`form at ${taille.width} px`, () => {
    test.use({ viewport: taille });

    test('a module 5 record shows its computed rest live and is stored with it', async ({ page }) => {
      await creerProprietaire(page);
      await ouvrirModule(page, 'module5');
      await expect(page.getByText(`Aucun élément enregistré dans ${MODULES.module5.nom}.`)).toBeVisible();
      await page.getByRole('button', { name: 'Créer le premier élément' }).click();
      await expect(page.getByRole('heading', { name: 'Enregistrer — Opération de caisse' })).toBeVisible();
      await expect(champ(page, 'N° reçu / bordereau *')).toHaveValue(/^ENT-\d{4}-\d{4}$/);
      await champ(page, 'Famille cliente *').fill('Familles Itoua & Samba');
      await champ(page, 'Montant convenu (FCFA) *').fill('350000');
      await champ(page, 'Somme encaissée/versée (FCFA) *').fill('175 000');
      await expect(champ(page, 'Reste à régler (FCFA)')).toHaveValue('175 000 FCFA');
      // outside the focus an amount is grouped by thousands
      await expect(champ(page, 'Montant convenu (FCFA) *')).toHaveValue('350 000');
      await champ(page, 'Famille cliente *').press('Enter');

      await expect(page.getByText('Enregistrement créé avec succès.')).toBeVisible();
      await expect(page.getByText('1 élément', { exact: true })).toBeVisible();
      const [e] = await lireTable(page, MODULES.module5.table);
      expect(e).toMatchObject({
        tiers_concerne: 'Familles Itoua & Samba',
        montant_attendu: 350000,
        montant_verse: 175000,
        reste_a_payer: 175000,
        nature_mouvement: 'Cachet cérémonie / Mariage',
        statut: 'Soldé',
        est_exemple: false,
        version_enregistrement: 1,
      });
      const journal = await lireTable<{ action: string; cible: string; details: string }>(page, 'journal');
      expect(journal.filter((j) => j.action === 'CREATION')).toEqual([
        expect.objectContaining({ cible: `${MODULES.module5.table}:${e.id as string}`, details: 'version=1' }),
      ]);
      expect(await page.evaluate(() => localStorage.getItem('okapix-draft-module5-op'))).toBeNull();

      // editing keeps the id and raises the version
      if (nom === 'bureau') {
        await page.getByRole('button', { name: 'Modifier' }).click();
      } else {
        await page.getByRole('button', { name: /^Actions pour ENT-/ }).click();
        await page.getByRole('button', { name: "Modifier l'enregistrement" }).click();
      }
      await expect(page.getByRole('heading', { name: 'Modifier — Opération de caisse' })).toBeVisible();
      await champ(page, 'Somme encaissée/versée (FCFA) *').fill('12,7');
      await expect(champ(page, 'Reste à régler (FCFA)')).toHaveValue('349 873 FCFA');
      await page.getByRole('button', { name: 'Mettre à jour' }).click();
      await expect(page.getByText('Modifications enregistrées.')).toBeVisible();
      const [apres] = await lireTable(page, MODULES.module5.table);
      expect(apres).toMatchObject({ id: e.id, montant_verse: 127, reste_a_payer: 349873, version_enregistrement: 2 });
    });

    test('validation messages stay under their fields until the next attempt', async ({ page }) => {
      await creerProprietaire(page);
      await ouvrirModule(page, 'module4');
      await page.getByRole('button', { name: 'Ajouter Instrument ou lot de tenues' }).click();
      await champ(page, 'Quantité *').fill('-5');
      await champ(page, 'Dernier contrôle *').fill('');
      await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
      await expect(page.getByText('Le champ « Quantité » ne peut pas être négatif.')).toBeVisible();
      await expect(page.getByText('Le champ « Tambour, instrument ou parure » est obligatoire.')).toBeVisible();
      await expect(page.getByText('Le champ « Valeur du lot » est obligatoire.')).toBeVisible();
      await expect(page.getByText('Le champ « Gardien désigné » est obligatoire.')).toBeVisible();
      // the date field shows its own error (from typing) before the save's
      await expect(page.getByText('La date est obligatoire (format JJ/MM/AAAA).')).toBeVisible();
      await expect(page.locator('.message-erreur')).toHaveCount(5);
      expect(await lireTable(page, MODULES.module4.table)).toEqual([]);

      await champ(page, 'Quantité *').fill('0');
      await champ(page, 'Tambour, instrument ou parure *').fill('Grand tambour Ngoma');
      await champ(page, 'Gardien désigné *').fill('M. Roch');
      await champ(page, 'Valeur du lot (FCFA) *').fill('275000');
      await champ(page, 'Dernier contrôle *').fill('29112026');
      await expect(champ(page, 'Dernier contrôle *')).toHaveValue('29/11/2026');
      await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
      await expect(page.getByText('Enregistrement créé avec succès.')).toBeVisible();
      expect(await lireTable(page, MODULES.module4.table)).toEqual([
        expect.objectContaining({ quantite_stock: 0, valeur_estimee: 275000, date_controle: '29/11/2026' }),
      ]);
    });

    test('a half-filled new record survives "Abandonner" and comes back on "+"', async ({ page }) => {
      await creerProprietaire(page);
      await chargerExemples(page);
      await ouvrirModule(page, 'module2');
      await page.getByRole('button', { name: 'Ajouter Séance de répétition' }).click();
      const code = await champ(page, 'N° séance *').inputValue();
      await champ(page, 'Tableau ou danse répétée *').fill('Danse des chasse-mouches');
      await champ(page, 'Effectif présent *').fill('12');
      await page.getByRole('button', { name: 'Annuler' }).last().click();
      const dialogue = page.getByRole('dialog', { name: 'Modifications non enregistrées' });
      await expect(dialogue).toContainText(
        'Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos modifications ?',
      );
      await dialogue.getByRole('button', { name: 'Continuer la saisie' }).click();
      await expect(champ(page, 'Effectif présent *')).toHaveValue('12');
      await page.getByRole('button', { name: '← Retour' }).click();
      await page.getByRole('dialog', { name: 'Modifications non enregistrées' }).getByRole('button', { name: 'Abandonner' }).click();
      await expect(page.getByText('3 éléments (exemples)', { exact: true })).toBeVisible();

      await page.getByRole('button', { name: 'Ajouter Séance de répétition' }).click();
      await expect(champ(page, 'Tableau ou danse répétée *')).toHaveValue('Danse des chasse-mouches');
      await expect(champ(page, 'Effectif présent *')).toHaveValue('12');
      await expect(champ(page, 'N° séance *')).toHaveValue(code);
      // a clean form leaves without asking
      await page.getByRole('button', { name: 'Annuler' }).last().click();
      await expect(page.getByRole('dialog', { name: 'Modifications non enregistrées' })).toHaveCount(0);
      await expect(page.getByText('3 éléments (exemples)', { exact: true })).toBeVisible();
    });

    test('the date field masks, checks and offers a calendar', async ({ page }) => {
      await creerProprietaire(page);
      await ouvrirModule(page, 'module3');
      await page.getByRole('button', { name: 'Ajouter Prestation réservée' }).click();
      const date = champ(page, 'Date cérémonie *');
      await date.fill('');
      await date.pressSequentially('31022026');
      await expect(date).toHaveValue('31/02/2026');
      await expect(page.getByText("La date 31/02/2026 n'existe pas dans le calendrier.")).toBeVisible();
      await date.fill('');
      await date.pressSequentially('32');
      await expect(page.getByText('Le jour doit être compris entre 01 et 31.')).toBeVisible();
      await date.fill('');
      await date.pressSequentially('1513');
      await expect(date).toHaveValue('15/13');
      await expect(page.getByText('Le mois doit être compris entre 01 et 12.')).toBeVisible();
      await date.fill('2026-11-20');
      await expect(date).toHaveValue('20/11/2026');
      await expect(page.getByText(/Le mois doit|n'existe pas/)).toHaveCount(0);

      await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date cérémonie' }).click();
      const calendrier = page.getByRole('dialog', { name: 'Calendrier Date cérémonie' });
      await expect(calendrier.getByRole('combobox', { name: 'Mois' })).toHaveValue('11');
      await expect(calendrier.getByRole('combobox', { name: 'Année' })).toHaveValue('2026');
      await expect(calendrier.getByRole('button', { name: '20 novembre 2026' })).toHaveAttribute('aria-pressed', 'true');
      await expect(calendrier.getByRole('columnheader')).toHaveText(['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di']);
      await calendrier.getByRole('button', { name: '-10a' }).click();
      await expect(calendrier.getByRole('combobox', { name: 'Année' })).toHaveValue('2016');
      await calendrier.getByRole('combobox', { name: 'Mois' }).selectOption('2');
      await calendrier.getByRole('button', { name: '29 février 2016' }).click();
      await expect(calendrier).toHaveCount(0);
      await expect(date).toHaveValue('29/02/2016');

      await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date cérémonie' }).click();
      await page.keyboard.press('Escape');
      await expect(page.getByRole('dialog', { name: 'Calendrier Date cérémonie' })).toHaveCount(0);
      // Escape went no further: the form is still open
      await expect(page.getByRole('heading', { name: 'Enregistrer — Prestation réservée' })).toBeVisible();
      await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date cérémonie' }).click();
      await page.getByRole('dialog', { name: 'Calendrier Date cérémonie' }).getByRole('button', { name: "Aujourd'hui" }).click();
      const aujourdhui = await page.evaluate(() => {
        const d = new Date();
        return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
      });
      await expect(date).toHaveValue(aujourdhui);
      // the back action closes the panel first, then leaves the form
      await page.getByRole('button', { name: 'Ouvrir le calendrier pour Date cérémonie' }).click();
      await page.goBack();
      await expect(page.getByRole('dialog', { name: 'Calendrier Date cérémonie' })).toHaveCount(0);
      await expect(page.getByRole('heading', { name: 'Enregistrer — Prestation réservée' })).toBeVisible();
    });
  });
}

test.describe('training', () => {
  test.use({ viewport: TAILLES.bureau });

  test('"S\'entraîner sur ce formulaire" switches to training records, kept apart', async ({ page }) => {
    await creerProprietaire(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module1');
    await page.getByRole('button', { name: 'Ajouter Membre de la troupe' }).click();
    await champ(page, 'Nom & Prénom de l\'artiste *').fill('Brouillon opérationnel');
    await page.getByRole('button', { name: "S'entraîner sur ce formulaire" }).click();
    await expect(page.getByText('Mode formation — Données fictives isolées')).toBeVisible();
    await expect(page.getByText(`Aucun élément enregistré dans ${MODULES.module1.nom}.`)).toBeVisible();

    await page.getByRole('button', { name: 'Créer le premier élément' }).click();
    // the training form has its own draft and no training button
    await expect(champ(page, 'Nom & Prénom de l\'artiste *')).toHaveValue('');
    await expect(page.getByRole('button', { name: "S'entraîner sur ce formulaire" })).toHaveCount(0);
    await champ(page, 'Matricule troupe *').fill('ESSAI-1');
    await champ(page, 'Nom & Prénom de l\'artiste *').fill('Artiste fictif');
    await champ(page, 'Téléphone / Quartier *').fill('+242 06 000 00 00');
    await champ(page, 'Quote-part par sortie (FCFA) *').fill('1000');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await expect(page.getByText('Enregistrement créé avec succès.')).toBeVisible();
    await expect(page.getByText('1 élément', { exact: true })).toBeVisible();

    const membres = await lireTable(page, MODULES.module1.table);
    expect(membres.filter((m) => m.est_formation === true)).toEqual([
      expect.objectContaining({ matricule_membre: 'ESSAI-1', est_exemple: false }),
    ]);
    const journal = await lireTable<{ action: string }>(page, 'journal');
    expect(journal.filter((e) => e.action === 'CREATION')).toHaveLength(0);

    await page.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
    await expect(page.getByText('3 éléments (exemples)', { exact: true })).toBeVisible();
    await page.getByRole('button', { name: 'Ajouter Membre de la troupe' }).click();
    await expect(champ(page, 'Nom & Prénom de l\'artiste *')).toHaveValue('Brouillon opérationnel');
  });
});
