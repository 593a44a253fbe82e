// Sync packages between two browser profiles (two devices): a package exported on one is
// imported on the other, the same record edited on both gives a conflict, settled in the
// dialog of the team screen.
import { expect, test, type Browser, type Page } from '@playwright/test';
import { mkdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { MODULES, chargerExemples } from './espace-outils';
import { NOM_BASE, TAILLES, creerProprietaire, lireTable } from './outils';

const CAPTURES = process.env.OKAPIX_CAPTURES ?? join(tmpdir(), 'okapix-captures');
const TABLES = Object.values(MODULES).map((m) => m.table);
const ARTISTES = MODULES.module1.table;

interface Fiche {
  id: string;
  version_enregistrement: number;
  op_uuid: string;
  [cle: string]: unknown;
}

async function appareil(browser: Browser, taille: { width: number; height: number } = TAILLES.bureau): Promise<Page> {
  const contexte = await browser.newContext({ viewport: taille, acceptDownloads: true });
  return contexte.newPage();
}

async function ouvrirEquipe(page: Page): Promise<void> {
  if ((page.viewportSize()?.width ?? 1280) < 640) {
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('dialog', { name: 'Menu Plus' }).getByRole('button', { name: 'Équipe & Wi-Fi' }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Équipe' }).click();
  }
  await expect(page.getByRole('heading', { name: 'Paquets de synchronisation' })).toBeVisible();
}

/** Presses the export button; returns the downloaded file's name, path and text. */
async function exporterPaquet(page: Page) {
  const telechargement = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).click();
  const fichier = await telechargement;
  const chemin = await fichier.path();
  return { nom: fichier.suggestedFilename(), chemin, texte: readFileSync(chemin, 'utf8') };
}

async function importerPaquet(page: Page, chemin: string): Promise<void> {
  await page.locator('input[type=file][accept="application/json"]').setInputFiles(chemin);
}

/** An edit made on one device: the record at the next version with other content. */
function modifier(page: Page, id: string, valeurs: Record<string, unknown>): Promise<void> {
  return page.evaluate(
    ([nom, table, cle, v]) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const base = ouverture.result;
          const tx = base.transaction(table, 'readwrite');
          const magasin = tx.objectStore(table);
          const lecture = magasin.get(cle);
          lecture.onsuccess = () => {
            const r = lecture.result as Record<string, unknown>;
            magasin.put({
              ...r,
              ...v,
              version_enregistrement: Number(r.version_enregistrement) + 1,
              op_uuid: crypto.randomUUID(),
              modifie_le: new Date().toISOString(),
            });
          };
          tx.oncomplete = () => {
            base.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    [NOM_BASE, ARTISTES, id, valeurs] as const,
  );
}

const message = (page: Page, texte: string) => page.locator('.carte-info p').filter({ hasText: texte });

test('a package travels to a second profile and a record edited on both is settled in the dialog', async ({ browser }) => {
  const a = await appareil(browser);
  await creerProprietaire(a);
  await chargerExemples(a);
  await ouvrirEquipe(a);
  const premier = await exporterPaquet(a);
  expect(premier.nom).toMatch(/^sync-fkr-\d+\.json$/);
  await expect(message(a, 'Paquet de synchronisation exporté')).toHaveText(
    `Paquet de synchronisation exporté (incluant 0 suppression(s)). Fichier « ${premier.nom} » téléchargé.`,
  );
  const paquet = JSON.parse(premier.texte) as { tables: Record<string, Fiche[]>; tombstones: unknown[] };
  expect(premier.texte).toBe(JSON.stringify(paquet, null, 2));
  expect(Object.keys(paquet)).toEqual(['version_format', 'appareil_emetteur', 'genere_le', 'tables', 'tombstones']);
  expect(Object.keys(paquet.tables)).toEqual(TABLES);

  // The second device starts empty and takes everything.
  const b = await appareil(browser);
  await creerProprietaire(b);
  await ouvrirEquipe(b);
  await importerPaquet(b, premier.chemin);
  await expect(message(b, 'Synchronisation')).toHaveText(
    'Synchronisation : 15 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.',
  );
  for (const t of TABLES) expect(await lireTable(b, t)).toEqual(await lireTable(a, t));

  // Both devices edit the same record from version 1.
  await modifier(a, 'ex-module1-1', { nom_artiste: 'Nom corrigé sur le poste A' });
  await modifier(b, 'ex-module1-1', { nom_artiste: 'Nom corrigé sur le poste B' });
  const second = await exporterPaquet(a);
  await importerPaquet(b, second.chemin);
  await expect(message(b, 'Synchronisation')).toHaveText(
    'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.',
  );

  const dialogue = b.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
  await expect(dialogue.getByRole('heading')).toHaveText('Conflit de synchronisation (1 restant)');
  await expect(dialogue.getByText('Module : Danseurs, Musiciens & Troupe · Fiche ex-module1-1')).toBeVisible();
  await expect(dialogue.getByText('Conflit paquet local (.json)')).toBeVisible();
  await expect(dialogue.getByRole('columnheader')).toHaveText([
    'Champ',
    'Ma version locale (v2)',
    'Version distante / Maître (v2)',
  ]);
  const difference = dialogue.locator('tr.differe');
  await expect(difference).toHaveCount(1);
  await expect(difference.locator('td')).toHaveText(['Nom corrigé sur le poste B', 'Nom corrigé sur le poste A']);
  mkdirSync(CAPTURES, { recursive: true });
  await b.screenshot({ path: join(CAPTURES, 'conflit-dialogue-bureau.png') });

  await dialogue.getByRole('button', { name: 'Prendre la version distante' }).click();
  await expect(dialogue).toHaveCount(0);
  await expect(message(b, 'Conflit résolu')).toHaveText('Conflit résolu sur ex-module1 (version distante appliquée).');
  const regle = (await lireTable<Fiche>(b, ARTISTES)).find((r) => r.id === 'ex-module1-1');
  expect(regle).toMatchObject({ nom_artiste: 'Nom corrigé sur le poste A', version_enregistrement: 3 });
  const journal = await lireTable<{ action: string; cible: string; details: string }>(b, 'journal');
  expect(journal.filter((e) => e.action === 'CONFLIT_RESOLU_DISTANT')).toEqual([
    expect.objectContaining({ cible: `${ARTISTES}:ex-module1-1`, details: 'version=3' }),
  ]);

  // The settled version, newer than A's, travels back: A takes it without a conflict.
  const retour = await exporterPaquet(b);
  await importerPaquet(a, retour.chemin);
  await expect(message(a, 'Synchronisation')).toHaveText(
    'Synchronisation : 0 ajouté(s), 1 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.',
  );
  await a.context().close();
  await b.context().close();
});

test('on a phone in the dark theme, three conflicts count in the plural; one settled, "Reporter" drops the rest', async ({ browser }) => {
  const a = await appareil(browser);
  await creerProprietaire(a);
  await chargerExemples(a);
  await ouvrirEquipe(a);
  const commun = await exporterPaquet(a);

  const b = await appareil(browser, TAILLES.telephone);
  // This device is in the dark theme: the highlighted rows must stay readable there too.
  await b.addInitScript(() => localStorage.setItem('okapix-theme', 'sombre'));
  await creerProprietaire(b);
  await ouvrirEquipe(b);
  await importerPaquet(b, commun.chemin);
  await expect(message(b, 'Synchronisation')).toContainText('15 ajouté(s)');

  for (const id of ['ex-module1-1', 'ex-module1-2', 'ex-module1-3']) {
    await modifier(a, id, { observations: `Poste A ${id}` });
    await modifier(b, id, { observations: `Poste B ${id}` });
  }
  await importerPaquet(b, (await exporterPaquet(a)).chemin);
  const dialogue = b.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
  await expect(dialogue.getByRole('heading')).toHaveText('Conflit de synchronisation (3 restants)');
  const boite = await dialogue.boundingBox();
  expect(boite!.x).toBeGreaterThanOrEqual(0);
  expect(boite!.x + boite!.width).toBeLessThanOrEqual(TAILLES.telephone.width);
  mkdirSync(CAPTURES, { recursive: true });
  await b.screenshot({ path: join(CAPTURES, 'conflit-dialogue-telephone.png') });

  await dialogue.getByRole('button', { name: 'Garder ma version locale' }).click();
  await expect(dialogue.getByRole('heading')).toHaveText('Conflit de synchronisation (2 restants)');
  await expect(dialogue.getByText('Module : Danseurs, Musiciens & Troupe · Fiche ex-module1-2')).toBeVisible();
  await expect(dialogue.getByRole('button', { name: 'Reporter' })).toBeEnabled();
  await dialogue.getByRole('button', { name: 'Reporter' }).click();
  await expect(dialogue).toHaveCount(0);

  const fiches = await lireTable<Fiche>(b, ARTISTES);
  const version = (id: string) => fiches.find((r) => r.id === id)?.version_enregistrement;
  expect([version('ex-module1-1'), version('ex-module1-2'), version('ex-module1-3')]).toEqual([3, 2, 2]);
  await a.context().close();
  await b.context().close();
});
