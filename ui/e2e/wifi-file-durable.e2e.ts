// A collaborator's offline queue survives closing the browser, and a network cut in the
// middle of its replay (one answer lost after the server applied the change) sends no
// change twice. Chromium keeps its profile in a folder of the test's own; the main device
// is the server-only program on loopback.
import { chromium, expect, test, type BrowserContext, type Page } from '@playwright/test';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerServeurLan, type ServeurLan } from '../sharing/serveurLan.test-utils';
import {
  ARGUMENTS_CHROMIUM,
  CHROMIUM,
  MESSAGE_HORS_LIGNE,
  MODULE_ESSAI,
  connexionDirecte,
  fichesEssai,
  fileStockee,
  ligneFiche,
  modifierFiche,
  ouvrirModule,
} from './desktop/collaborateur';
import { compteStocke, instantaneEssai } from './desktop/serveur-seul';

const COMPTE = {
  id: 'c-nadege',
  identifiant: 'nadege',
  nom_complet: 'Nadège Samba',
  role: 'operateur',
  pin: '640217',
  motDePasse: 'raphia-2026',
} as const;
const ROCH = { nom: 'M. Roch Bikindou', id: 'membre-1', telephone: '+242 06 100 00 01 · Bacongo' };
const FLORE = {
  nom: 'Mlle Flore Mabiala',
  id: 'membre-2',
  telephone: '+242 05 100 00 02 · Makélékélé',
};

interface MutationTiree {
  type: string;
  op_uuid: string;
  utilisateur: string;
  record?: { id: string; telephone_membre?: string };
}

const bandeau = (page: Page) => page.locator('.bandeau-collaborateur');

test.describe('file hors ligne durable', () => {
  let dossier = '';
  let serveur: ServeurLan | undefined;
  let base = '';
  let contexte: BrowserContext | undefined;
  const tirees: MutationTiree[] = [];

  // Confirmed at once, as the main device does once it holds them.
  const tirer = async () => {
    const { mutations } = JSON.parse(await serveur!.commande('tirer')) as {
      mutations: MutationTiree[];
    };
    tirees.push(...mutations);
    if (mutations.length > 0) {
      await serveur!.commande(`confirmer ${mutations.map((m) => m.op_uuid).join(' ')}`);
    }
  };

  const ouvrirNavigateur = async (): Promise<Page> => {
    contexte = await chromium.launchPersistentContext(join(dossier, 'profil'), {
      executablePath: CHROMIUM,
      args: ARGUMENTS_CHROMIUM,
      viewport: { width: 1280, height: 800 },
      locale: 'fr-FR',
    });
    const page = contexte.pages()[0] ?? (await contexte.newPage());
    await page.goto(`${base}/`);
    await expect(page.getByRole('heading', { name: "Rejoindre l'équipe" })).toBeVisible();
    return page;
  };

  test.beforeAll(async () => {
    dossier = mkdtempSync(join(tmpdir(), 'okapix-file-durable-'));
    const depart = await demarrerServeurLan(
      dossier,
      instantaneEssai([await compteStocke(COMPTE)], { [MODULE_ESSAI.table]: fichesEssai() }),
    );
    serveur = depart.serveur;
    base = `http://127.0.0.1:${(depart.statut as { port: number }).port}`;
  });

  test.afterAll(async () => {
    await contexte?.close();
    await serveur?.fin();
    if (dossier) rmSync(dossier, { recursive: true, force: true });
  });

  test('two offline changes outlive a browser restart and a cut replay, and each reaches the server once', async () => {
    test.setTimeout(120_000);
    let page = await ouvrirNavigateur();
    await connexionDirecte(page, COMPTE);
    await ouvrirModule(page);
    await page.route('**/api/wifi/**', (r) => r.abort('internetdisconnected'));
    await modifierFiche(page, ROCH.nom, ROCH.telephone, MESSAGE_HORS_LIGNE);
    await modifierFiche(page, FLORE.nom, FLORE.telephone, MESSAGE_HORS_LIGNE);
    await expect(bandeau(page).locator('strong')).toHaveText('· 2 opération(s) en attente');
    const file = await fileStockee(page);
    expect(file.map((m) => m.record?.id)).toEqual([ROCH.id, FLORE.id]);
    await contexte!.close();
    await tirer();
    expect(tirees).toEqual([]);

    // Reopened: the session is gone with the browser, the queue is not.
    page = await ouvrirNavigateur();
    expect(await fileStockee(page)).toEqual(file);
    let coupure = false;
    let envois = 0;
    await contexte!.route('**/api/wifi/mutate', async (route) => {
      if (!coupure) return route.abort('internetdisconnected');
      envois += 1;
      if (envois === 1) return route.fulfill({ response: await route.fetch() });
      // The second change reaches the server, then the network drops before its answer.
      if (envois === 2) await route.fetch();
      return route.abort('internetdisconnected');
    });
    await connexionDirecte(page, COMPTE);
    await expect(bandeau(page).locator('strong')).toHaveText('· 2 opération(s) en attente');
    await expect(bandeau(page)).toContainText('Hors ligne (brouillons locaux actifs)');

    coupure = true;
    await expect(bandeau(page).locator('strong')).toHaveText('· 1 opération(s) en attente', {
      timeout: 15_000,
    });
    expect(envois).toBeGreaterThanOrEqual(2);
    expect((await fileStockee(page)).map((m) => m.op_uuid)).toEqual([file[1].op_uuid]);
    await tirer();

    await contexte!.unroute('**/api/wifi/mutate');
    await expect(bandeau(page).locator('strong')).toHaveCount(0, { timeout: 15_000 });
    await expect(bandeau(page)).toContainText('Connecté au Wi-Fi équipe');
    expect(await fileStockee(page)).toEqual([]);
    await tirer();

    expect(
      tirees.map((m) => [
        m.type,
        m.op_uuid,
        m.utilisateur,
        m.record?.id,
        m.record?.telephone_membre,
      ]),
    ).toEqual([
      ['upsert', file[0].op_uuid, COMPTE.identifiant, ROCH.id, ROCH.telephone],
      ['upsert', file[1].op_uuid, COMPTE.identifiant, FLORE.id, FLORE.telephone],
    ]);
    // The server's copy: each record changed once (version 2), no record added.
    const vue = await page.evaluate(async () => {
      const r = await fetch('/api/wifi/snapshot', {
        headers: {
          Authorization: `Bearer ${sessionStorage.getItem('okapix-wifi-secondary-token') ?? ''}`,
        },
      });
      return (await r.json()) as {
        tables: Record<string, { id: string; version_enregistrement: number }[]>;
      };
    });
    expect(vue.tables[MODULE_ESSAI.table].map((r) => [r.id, r.version_enregistrement])).toEqual([
      ['membre-1', 2],
      ['membre-2', 2],
      ['membre-3', 1],
    ]);
    await ouvrirModule(page);
    await expect(ligneFiche(page, ROCH.nom)).toContainText(ROCH.telephone);
    await expect(ligneFiche(page, FLORE.nom)).toContainText(FLORE.telephone);
  });
});
