// Accessibility of the collaborator's join page, audited like the other screens in both themes
// at 360 and 1280 px, in a browser against the real server-only LAN program (which serves the
// interface embedded at its build): both tabs and a refused code.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from '@playwright/test';
import { deriverEmpreinte } from '../security/accounts';
import { demarrerServeurLan, type ServeurLan } from '../sharing/serveurLan.test-utils';
import { preparerAudit } from './accessibilite-outils';
import { TAILLES } from './outils';

/** The built interface the server hands to browsers (OKAPIX_E2E_DIST names another build). */
const INTERFACE =
  process.env.OKAPIX_E2E_DIST ??
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../dist');
const SEL = '00112233445566778899aabbccddeeff';

const VARIANTES = [
  ['clair', '360', TAILLES.telephone],
  ['clair', '1280', TAILLES.bureau],
  ['sombre', '360', TAILLES.telephone],
  ['sombre', '1280', TAILLES.bureau],
] as const;

test.describe('collaborator on the LAN server', () => {
  test.describe.configure({ mode: 'serial' });
  let dossier = '';
  let serveur: ServeurLan;
  let base = '';

  test.beforeAll(async () => {
    const [pin, mdp] = await Promise.all([
      deriverEmpreinte('222222', SEL),
      deriverEmpreinte('personnel1', SEL),
    ]);
    dossier = mkdtempSync(path.join(tmpdir(), 'okapix-accessibilite-'));
    const instantane = {
      app_nom: 'OKAPIX Folkora Pro',
      app_version: '2.1.0',
      identifiant_paquet: 'com.okapix.folkora',
      structure: { nomOrganisme: 'Troupe Lokolé', devise: 'FCFA', paysCode: 'CG' },
      comptes: [
        {
          id: 'c-awa',
          identifiant: 'awa',
          nom_affiche: 'awa',
          nom_complet: 'Awa Kongo',
          role: 'gestionnaire',
          sel_hex: SEL,
          pin_hash_hex: pin,
          mot_de_passe_hash_hex: mdp,
          actif: true,
          premier_acces: false,
          cree_le: '2025-01-01T00:00:00.000Z',
        },
      ],
      invitations: [],
      tables: {},
      tombstones: [],
    };
    const depart = await demarrerServeurLan(dossier, instantane, { OKAPIX_UI_DEV_DIR: INTERFACE });
    serveur = depart.serveur;
    base = `http://127.0.0.1:${(depart.statut as { port: number }).port}`;
  });

  test.afterAll(async () => {
    await serveur?.fin();
    if (dossier) rmSync(dossier, { recursive: true, force: true });
  });

  for (const [theme, largeur, taille] of VARIANTES) {
    test(`join page and refused code in the ${theme} theme at ${largeur} px`, async ({ page }) => {
      const { constats, verifier } = await preparerAudit(page, theme, taille);
      await page.goto(`${base}/`);
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await expect(page.getByRole('heading', { name: "Rejoindre l'équipe" })).toBeVisible();
      await verifier('join page, invitation tab');
      await page.getByLabel("Code d'invitation à 6 chiffres *", { exact: true }).fill('12345');
      await page.getByRole('button', { name: "Valider le code d'invitation" }).click();
      await expect(page.getByRole('alert')).toBeVisible();
      await verifier('join page, refused code');

      await page.getByRole('button', { name: 'Connexion directe' }).click();
      await expect(page.getByRole('heading', { name: 'Connexion collaborateur' })).toBeVisible();
      await verifier('join page, direct sign-in tab');
      expect(constats).toEqual([]);
    });
  }
});
