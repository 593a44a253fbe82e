// Audit journal at 100,000 entries in Chromium (production build): the journal screen's
// opening (its 80 newest rows painted) and the integrity walk started from that screen,
// with the JavaScript heap's growth while the walk runs.
// Run: cd ui && npx vite-node ../bench/journal.bench.ts   (ENTREES=10000 for a shorter run)
import { createHash } from 'node:crypto';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { charge, ms, ouvrirApplication, ouvrirJournal, verifierParEcran } from './application';
import type { EntreeJournal as Entree } from '../ui/engine/tables';

const ENTREES = Number(process.env.ENTREES ?? 100_000);
const LOT = 10_000;
const chargeDebut = charge();

const app = await ouvrirApplication('fkr-bench-journal-', { build, chromium });
try {
  const { page } = app;
  // The chain continues from the owner's set-up entry; entries are 1 s apart, in the past.
  const premier = await page.evaluate(
    () =>
      new Promise<Entree>((resoudre, rejeter) => {
        const ouverture = indexedDB.open('okapix_com_okapix_folkora');
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const lecture = ouverture.result.transaction('journal').objectStore('journal').index('horodatage').openCursor(null, 'prev');
          lecture.onsuccess = () => {
            ouverture.result.close();
            resoudre(lecture.result?.value as Entree);
          };
        };
      }),
  );
  let precedent = premier.hash_courant;
  let instant = Date.parse(premier.horodatage) + 1;
  const depart = Date.now();
  for (let fait = 0; fait < ENTREES; fait += LOT) {
    const lot: Entree[] = [];
    for (let i = fait; i < Math.min(ENTREES, fait + LOT); i++) {
      const sansHash = {
        id: `bench-${String(i).padStart(6, '0')}`,
        horodatage: new Date(instant++).toISOString(),
        utilisateur: 'proprietaire',
        action: 'CREATION',
        cible: `caisse_defraiements_troupe_danse:${i}`,
        details: 'version=1',
        hash_precedent: precedent,
      };
      const texte = [sansHash.hash_precedent, sansHash.horodatage, sansHash.utilisateur, sansHash.action, sansHash.cible, sansHash.details].join('|');
      precedent = createHash('sha256').update(texte, 'utf8').digest('hex');
      lot.push({ ...sansHash, hash_courant: precedent });
    }
    await page.evaluate(
      (entrees) =>
        new Promise<void>((resoudre, rejeter) => {
          const ouverture = indexedDB.open('okapix_com_okapix_folkora');
          ouverture.onerror = () => rejeter(ouverture.error);
          ouverture.onsuccess = () => {
            const tx = ouverture.result.transaction('journal', 'readwrite');
            for (const e of entrees) tx.objectStore('journal').put(e);
            tx.oncomplete = () => {
              ouverture.result.close();
              resoudre();
            };
            tx.onerror = () => rejeter(tx.error);
          };
        }),
      lot,
    );
  }
  const dureeRemplissage = Date.now() - depart;
  console.error(`journal filled: ${ENTREES} entries`);

  const ouvertures = [];
  for (let essai = 0; essai < 3; essai++) ouvertures.push(await ouvrirJournal(page));
  const verifications = [];
  for (const retenu of [false, false, true]) {
    await ouvrirJournal(page);
    verifications.push({ retenu, ...(await verifierParEcran(page, retenu)) });
  }

  console.log(`load average: ${chargeDebut} at the start, ${charge()} at the end (2 cores)`);
  console.log(`Audit journal, ${ENTREES + 1} entries, Chromium ${app.navigateur.version()}, production build (filled in ${(dureeRemplissage / 1000).toFixed(1)} s)`);
  console.log(`| journal screen opening, click to rows painted (3 runs) | ${ouvertures.map((o) => ms(o.ms)).join(', ')} (${ouvertures[0].lignes} rows) |`);
  for (const v of verifications) {
    const memoire = v.retenu ? 'memory held (full GC every frame, slows the walk)' : 'heap growth, garbage included';
    console.log(`| integrity walk from the screen | ${ms(v.ms)}, ${memoire} ${v.tasMo.toFixed(1)} MiB, "${v.texte}" |`);
  }
} finally {
  await app.fermer();
}
