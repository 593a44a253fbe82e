// CSV import at a troupe's whole-history scale in Chromium: 30,000 lines of module 5 through
// the workspace's "Importer CSV" control (production build), with the longest pause of the
// page, how often the progress bar moved, and the journal verified afterwards on its screen.
// Run: cd ui && npx vite-node ../bench/import.bench.ts   (LIGNES=1000 for a shorter run)
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { boutonNavigation, charge, ms, ouvrirApplication, pireImage, suivreImages, verifierParEcran } from './application';

const LIGNES = Number(process.env.LIGNES ?? 30_000);
const MODULE = 'Cachets, Défraiements & Caisse Troupe';
const chargeDebut = charge();

const app = await ouvrirApplication('fkr-bench-import-', { build, chromium });
try {
  const { page } = app;
  await boutonNavigation(page, new RegExp(`^${MODULE}`)).click();
  await page.locator('input[type=file]').waitFor({ state: 'attached' });

  const familles = ['Mpila', 'Itoua', 'Samba', 'Bikindou', 'Mabiala', 'Koubemba', 'Ngoma', 'Moungali'];
  const csv = [
    'Montant convenu;Somme encaissée/versée;Famille cliente, Institution ou Équipe;Mode de paiement;Observations',
  ];
  for (let i = 0; i < LIGNES; i++) {
    csv.push(`${100000 + i};${50000};Famille ${familles[i % familles.length]} n° ${i};Mobile Money;Solde à la fin de la cérémonie`);
  }
  const fichier = join(app.dossier, 'import.csv');
  writeFileSync(fichier, `\uFEFF${csv.join('\r\n')}`);

  // Every distinct value the progress bar showed while the import ran.
  await page.evaluate(() => {
    const w = window as unknown as { progressions: Set<string>; suiviProgression: boolean };
    w.progressions = new Set();
    w.suiviProgression = true;
    const lire = () => {
      const barre = document.querySelector('progress');
      if (barre) w.progressions.add(`${barre.value}/${barre.max}`);
      if (w.suiviProgression) requestAnimationFrame(lire);
    };
    requestAnimationFrame(lire);
  });
  await suivreImages(page);
  const debut = Date.now();
  await page.locator('input[type=file]').setInputFiles(fichier);
  await page.getByText(`${LIGNES} ligne(s) importée(s) depuis le fichier CSV.`).waitFor({ timeout: 1_800_000 });
  const duree = Date.now() - debut;
  const pire = await pireImage(page);
  const progressions = await page.evaluate(() => {
    const w = window as unknown as { progressions: Set<string>; suiviProgression: boolean };
    w.suiviProgression = false;
    return w.progressions.size;
  });

  await boutonNavigation(page, /^Audit$/).click();
  await page.locator('.journal-table tbody tr').first().waitFor();
  const verification = await verifierParEcran(page);

  console.log(`load average: ${chargeDebut} at the start, ${charge()} at the end (2 cores)`);
  console.log(`CSV import into "${MODULE}", Chromium ${app.navigateur.version()}, production build`);
  console.log(`| lines imported (record + journal entry each) | ${LIGNES} |`);
  console.log(`| total time, file chosen to message shown | ${(duree / 1000).toFixed(1)} s |`);
  console.log(`| lines per second | ${Math.round((LIGNES * 1000) / duree)} |`);
  console.log(`| longest frame gap | ${ms(pire)} |`);
  console.log(`| distinct progress values painted | ${progressions} |`);
  console.log(`| journal verification afterwards | "${verification.texte}" in ${ms(verification.ms)} |`);
} finally {
  await app.fermer();
}
