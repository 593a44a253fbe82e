// The training screen end to end in Chromium: a refused and a passed evaluation, the stored
// result, the certificate in the viewer's official mode at phone and desktop widths and its
// saved PDF read back; the practice button and the training banner.
import { expect, test, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { lirePdf } from '../documents/pdfLu.test-utils';
import { capturer, creerProprietaire, largeurTenue, lireTable, NOM_BASE, TAILLES } from './outils';

const CAPTURES = process.env.OKAPIX_CAPTURES ?? join(tmpdir(), 'okapix-captures');
mkdirSync(CAPTURES, { recursive: true });
const dossier = mkdtempSync(join(tmpdir(), 'fkr-e2e-formation-'));
test.afterAll(() => rmSync(dossier, { recursive: true, force: true }));

const MODULE1 = 'Danseurs, Musiciens & Troupe';

async function ouvrirFormation(page: Page, telephone: boolean): Promise<void> {
  if (telephone) {
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('dialog', { name: 'Menu Plus' }).getByRole('button', { name: 'Formation', exact: true }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Formation' }).click();
  }
  await expect(page.getByRole('heading', { name: /^Formation officielle — OKAPIX Folkora Pro$/ })).toBeVisible();
}

const carteModule = (page: Page, nom: string) =>
  page.getByRole('listitem').filter({ has: page.getByRole('heading', { name: nom }) });

/** Answers every question with its right option (the texts come from the module's definition). */
async function repondre(page: Page, reponses: readonly string[]): Promise<void> {
  const formulaire = page.locator('form.formation-evaluation');
  for (const [i, texte] of reponses.entries()) {
    await formulaire.getByRole('group', { name: new RegExp(`^Question ${i + 1}/5 — `) }).getByLabel(texte, { exact: true }).check();
  }
}

for (const [nom, taille] of [
  ['phone', TAILLES.telephone],
  ['desktop', TAILLES.bureau],
] as const) {
  test(`${nom}: four answers refused, five passed, the certificate opened in the viewer`, async ({ page }) => {
    await page.setViewportSize(taille);
    await creerProprietaire(page);
    const telephone = taille.width < 640;
    await ouvrirFormation(page, telephone);
    await expect(page.getByText('Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).', { exact: false })).toBeVisible();
    const carte = carteModule(page, MODULE1);
    await expect(carte.getByText('À commencer')).toBeVisible();
    await expect(carte.getByRole('button', { name: 'Certificat officiel' })).toHaveCount(0);
    await largeurTenue(page, taille.width);
    await capturer(page, `formation-ecran-${taille.width}`, true);

    await carte.getByRole('button', { name: "Passer l'évaluation (/20)" }).click();
    await expect(page.getByRole('heading', { name: `Évaluation vérifiée — ${MODULE1} (notée sur 20)` })).toBeVisible();
    // The module-specific right answers sit at fixed places (q1 first option, q2 and q3 second).
    const objet = await page.locator('form.formation-evaluation fieldset').first().locator('label').first().innerText();
    const champ = await page.locator('form.formation-evaluation fieldset').nth(1).locator('label').nth(1).innerText();
    const documentModule = await page.locator('form.formation-evaluation fieldset').nth(2).locator('label').nth(1).innerText();
    const bonnes = [
      objet,
      champ,
      documentModule,
      "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
      "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
    ];
    await repondre(page, bonnes.slice(0, 4));
    await page.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
    await expect(page.getByRole('alert')).toHaveText("Répondez à l'ensemble des 5 questions avant de valider votre évaluation.");
    expect(await lireTable(page, 'formation')).toEqual([]);
    await capturer(page, `formation-evaluation-${taille.width}`, true);

    await page
      .locator('form.formation-evaluation')
      .getByRole('group', { name: /^Question 5\/5 — / })
      .getByLabel(bonnes[4], { exact: true })
      .check();
    await page.getByRole('button', { name: 'Corriger et noter (/20)' }).click();
    await expect(page.getByRole('status').filter({ hasText: 'Évaluation réussie' })).toHaveText(
      `Évaluation réussie pour « ${MODULE1} » : 20/20 (5/5 bonnes réponses). Certificat et corrigé officiels débloqués !Fermer`,
    );
    await expect(carte.getByText('Réussi', { exact: true })).toBeVisible();
    await expect(carte.getByText('20/20')).toBeVisible();
    const [stocke] = await lireTable<Record<string, unknown>>(page, 'formation');
    expect(stocke).toMatchObject({ module_id: 'module1', etat: 'reussi', note: 20 });
    expect(String(stocke.reference)).toMatch(/^CERT-FKR-MODULE1-\d{4}$/);
    expect(String(stocke.date_reussite)).toMatch(/^\d{2}\/\d{2}\/\d{4}$/);

    await carte.getByRole('button', { name: 'Certificat officiel' }).click();
    const v = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE' });
    await expect(v.getByText('Décerné à')).toBeVisible();
    await expect(v.getByText(`OKAPIX certifie que`, { exact: false }).first()).toContainText(`a réussi le module « ${MODULE1} »`);
    await expect(v.getByText(`Réf. : ${String(stocke.reference)}`, { exact: false }).first()).toBeVisible();
    await expect(v.getByText('POUR OKAPIX')).toBeVisible();
    await expect(v.getByText('A4 Portrait · Page 1 sur 1')).toBeVisible();
    await page.waitForFunction(() => [...document.images].every((i) => i.complete));
    await capturer(page, `formation-certificat-${taille.width}`);

    if (!telephone) {
      const telechargement = page.waitForEvent('download');
      await v.getByRole('button', { name: 'Enregistrer PDF' }).click();
      const d = await telechargement;
      expect(d.suggestedFilename()).toBe(`Certificat-OKAPIX-${String(stocke.reference)}.pdf`);
      const pdf = join(dossier, 'certificat.pdf');
      writeFileSync(pdf, readFileSync(await d.path()));
      const { pages, mots } = lirePdf(pdf);
      expect(pages).toBe(1);
      expect(mots.map((m) => m.texte).join(' ')).toContain('CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE');
      execFileSync('pdftoppm', ['-r', '70', '-png', '-singlefile', pdf, join(CAPTURES, 'formation-certificat-pdf')]);
    }
    await v.getByRole('button', { name: 'Fermer le visualiseur documentaire' }).click();
    await expect(v).toHaveCount(0);
  });
}

test.use({ viewport: TAILLES.tablette });

test('tablet: the practice button turns practice mode on over the module, its banner turns it off', async ({ page }) => {
  await creerProprietaire(page);
  await ouvrirFormation(page, false);
  await largeurTenue(page, TAILLES.tablette.width);
  await capturer(page, 'formation-ecran-800', true);
  await carteModule(page, MODULE1).getByRole('button', { name: "S'entraîner en mode formation" }).click();
  await expect(page.getByText('Mode formation — Données fictives isolées')).toBeVisible();
  await expect(page.getByRole('heading', { level: 1, name: MODULE1 })).toBeVisible();
  await capturer(page, 'formation-mode-800');
  await page.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
  await expect(page.getByText('Mode formation — Données fictives isolées')).toHaveCount(0);
});

/** Stores training results the way the screen does (one record per learner and module). */
function ecrireResultats(page: Page, notes: readonly number[]): Promise<void> {
  return page.evaluate(
    ([nom, liste]) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const base = ouverture.result;
          const tx = base.transaction('formation', 'readwrite');
          liste.forEach((note, i) =>
            tx.objectStore('formation').put({
              id: `proprietaire::module${i + 1}`,
              apprenant_id: 'proprietaire',
              module_id: `module${i + 1}`,
              etat: note >= 14 ? 'reussi' : 'en_cours',
              note,
              reference: `CERT-FKR-MODULE${i + 1}-0001`,
              ...(note >= 14 ? { date_reussite: '02/03/2026', date_delivrance: '02/03/2026' } : {}),
            }),
          );
          tx.oncomplete = () => {
            base.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    [NOM_BASE, notes] as const,
  );
}

test('tablet: the diploma card only once all five modules reach 16, and the diploma in the viewer', async ({ page }) => {
  await creerProprietaire(page);
  await ecrireResultats(page, [16, 20, 16, 16, 12]);
  await ouvrirFormation(page, false);
  await expect(page.getByText('4 module(s) réussi(s) sur 5', { exact: false })).toBeVisible();
  await expect(carteModule(page, 'Cachets, Défraiements & Caisse Troupe').getByText('À reprendre')).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Diplôme officiel OKAPIX de fin de formation acquis' })).toHaveCount(0);

  await ecrireResultats(page, [16, 20, 16, 16, 16]);
  await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Accueil' }).click();
  await ouvrirFormation(page, false);
  await expect(page.getByRole('heading', { name: 'Diplôme officiel OKAPIX de fin de formation acquis' })).toBeVisible();
  await expect(page.getByText('Tous les 5 modules ont atteint le seuil de 14/20.')).toBeVisible();
  await capturer(page, 'formation-diplome-800');
  await page.getByRole('button', { name: 'Ouvrir le diplôme officiel OKAPIX' }).click();
  const v = page.getByRole('dialog', { name: 'Visualiseur PDF A4 : DIPLÔME OFFICIEL OKAPIX DE FIN DE FORMATION' });
  await expect(v.getByText("a réussi l'intégralité des 5 modules", { exact: false })).toBeVisible();
  await expect(v.getByText(/^Réf\. : DIPL-FKR-\d{4}$/)).toBeVisible();
});
