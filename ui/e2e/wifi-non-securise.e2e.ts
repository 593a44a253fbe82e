// A collaborator reaching the main device over plain http on a non-loopback address, as a
// phone on the troupe's Wi-Fi does: no secure context, so no crypto.subtle. The server-only
// program and Chromium both run inside a network namespace the test creates.
import { chromium, expect, test, type Browser } from '@playwright/test';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  ARGUMENTS_CHROMIUM,
  MODULE_ESSAI,
  connexionDirecte,
  fichesEssai,
  ligneFiche,
  modifierFiche,
  ouvrirModule,
} from './desktop/collaborateur';
import { chromiumDansEspace, creerEspaceReseau, type EspaceReseau } from './desktop/espace-reseau';
import type { ServeurLan } from '../sharing/serveurLan.test-utils';
import { compteStocke, demarrerServeurDansEspace, instantaneEssai } from './desktop/serveur-seul';

const ADRESSE = '10.231.0.1';
const COMPTE = {
  id: 'c-bakary',
  identifiant: 'bakary',
  nom_complet: 'Bakary Nganga',
  role: 'operateur',
  pin: '318402',
  motDePasse: 'balafon-2026',
} as const;

test.describe('collaborateur hors contexte sécurisé', () => {
  // Hashing without WebCrypto in plain JavaScript: two derivations at sign-in.
  test.setTimeout(180_000);

  let dossier = '';
  let espace: EspaceReseau | undefined;
  let serveur: ServeurLan | undefined;
  let navigateur: Browser | undefined;
  let port = 0;

  test.beforeAll(async () => {
    test.setTimeout(120_000);
    dossier = mkdtempSync(join(tmpdir(), 'okapix-wifi-ns-'));
    espace = creerEspaceReseau(`okw${process.pid}`, ADRESSE);
    ({ serveur, port } = await demarrerServeurDansEspace(
      espace,
      dossier,
      instantaneEssai([await compteStocke(COMPTE)], { [MODULE_ESSAI.table]: fichesEssai() }),
    ));
    navigateur = await chromium.launch({
      executablePath: chromiumDansEspace(espace, dossier),
      args: ARGUMENTS_CHROMIUM,
    });
  });

  test.afterAll(async () => {
    await navigateur?.close();
    await serveur?.fin();
    espace?.supprimer();
    if (dossier) rmSync(dossier, { recursive: true, force: true });
  });

  test('signs in with hashes computed in plain JavaScript and saves a record that reaches the server', async () => {
    const page = await navigateur!.newPage({
      viewport: { width: 1280, height: 800 },
      locale: 'fr-FR',
    });
    await page.goto(`http://${ADRESSE}:${port}/`);
    await expect(page.getByRole('heading', { name: "Rejoindre l'équipe" })).toBeVisible();
    expect(
      await page.evaluate(() => ({
        origine: location.origin,
        securise: window.isSecureContext,
        subtil: typeof crypto.subtle,
      })),
    ).toEqual({ origine: `http://${ADRESSE}:${port}`, securise: false, subtil: 'undefined' });

    await connexionDirecte(page, COMPTE, 120_000);
    await ouvrirModule(page);
    await modifierFiche(page, 'M. Roch Bikindou', '+242 06 500 00 00 · Mfilou');
    await expect(ligneFiche(page, 'M. Roch Bikindou')).toContainText('+242 06 500 00 00 · Mfilou');

    const tirage = JSON.parse(await serveur!.commande('tirer')) as {
      mutations: unknown[];
      comptes_maj: unknown;
    };
    expect(tirage.mutations).toEqual([
      expect.objectContaining({
        type: 'upsert',
        table: MODULE_ESSAI.table,
        utilisateur: COMPTE.identifiant,
        record: expect.objectContaining({
          id: 'membre-1',
          telephone_membre: '+242 06 500 00 00 · Mfilou',
          version_enregistrement: 2,
        }),
      }),
    ]);
    // A sign-in past the first access changes no account.
    expect(tirage.comptes_maj).toBeNull();
  });
});
