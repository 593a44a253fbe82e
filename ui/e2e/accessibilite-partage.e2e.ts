// Accessibility of the shared-work screens, audited like the other screens in both themes at
// 360 and 1280 px: the fee sharing opened from a performance's sheet, and a collaborator's
// browser against the real server-only LAN program (which serves the interface embedded at its
// build): both tabs of the join page, a refused code, an invitation taken and the first-access
// fields it asks for, the dashboard under the Wi-Fi banner.
import { expect, test } from '@playwright/test';
import { deriverEmpreinte } from '../security/accounts';
import { servirInterfaceLan, type InterfaceLan } from '../sharing/serveurLan.test-utils';
import { preparerAudit } from './accessibilite-outils';
import { chargerExemples, ouvrirModule } from './espace-outils';
import { TAILLES, creerProprietaire } from './outils';

const SEL = '00112233445566778899aabbccddeeff';
const CONNEXION_MS = 30_000;

const codeInvitation = (i: number) => `10000${i}`;

const VARIANTES = [
  ['clair', '360', TAILLES.telephone],
  ['clair', '1280', TAILLES.bureau],
  ['sombre', '360', TAILLES.telephone],
  ['sombre', '1280', TAILLES.bureau],
] as const;

test.describe('fee sharing', () => {
  for (const [theme, largeur, taille] of VARIANTES) {
    test(`in the ${theme} theme at ${largeur} px`, async ({ page }) => {
      const { constats, verifier } = await preparerAudit(page, theme, taille);
      await creerProprietaire(page);
      await chargerExemples(page);
      await ouvrirModule(page, 'module3');
      if (taille.width < 640) {
        await page.getByRole('button', { name: 'Actions pour SRT-FKR-01' }).click();
        await page.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
      } else {
        await page
          .getByRole('row', { name: /SRT-FKR-01/ })
          .getByRole('button', { name: 'Ouvrir' })
          .click();
      }
      await page.getByRole('button', { name: 'Répartir le cachet' }).click();
      const repartition = page.getByRole('dialog', { name: /^Répartir le cachet — / });
      await expect(repartition.getByRole('region', { name: 'Totaux' })).toBeVisible();
      await verifier('fee sharing');
      expect(constats).toEqual([]);
    });
  }
});

test.describe('collaborator on the LAN server', () => {
  test.describe.configure({ mode: 'serial' });
  let lan: InterfaceLan | undefined;
  let base = '';

  test.beforeAll(async () => {
    const [pin, mdp, pinInitial, mdpInitial] = await Promise.all(
      ['222222', 'personnel1', '111111', 'initial1'].map((secret) => deriverEmpreinte(secret, SEL)),
    );
    // one newcomer with a fresh invitation for each run of the page
    const nouveaux = VARIANTES.map((_, i) => ({
      id: `c-nouveau-${i}`,
      identifiant: `nouveau${i}`,
      nom_affiche: `nouveau${i}`,
      nom_complet: `Nouveau ${i}`,
      role: 'lecteur',
      sel_hex: SEL,
      pin_hash_hex: pinInitial,
      mot_de_passe_hash_hex: mdpInitial,
      actif: true,
      premier_acces: true,
      cree_le: '2025-01-01T00:00:00.000Z',
    }));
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
        ...nouveaux,
      ],
      invitations: nouveaux.map((c, i) => ({
        code: codeInvitation(i),
        collaborateur_id: c.id,
        identifiant: c.identifiant,
        statut: 'active',
        expire_le_ms: Date.now() + 900_000,
      })),
      tables: {},
      tombstones: [],
    };
    lan = await servirInterfaceLan('okapix-accessibilite-', instantane);
    base = lan.base;
  });

  test.afterAll(async () => {
    await lan?.fin();
  });

  for (const [i, [theme, largeur, taille]] of VARIANTES.entries()) {
    test(`join page, refused code, first access and banner in the ${theme} theme at ${largeur} px`, async ({
      page,
    }) => {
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

      await page.goto(`${base}/rejoindre-equipe?invite=${codeInvitation(i)}`);
      await page.getByRole('button', { name: "Valider le code d'invitation" }).click();
      await expect(
        page.getByRole('status').filter({ hasText: 'Invitation validée' }),
      ).toBeVisible();
      await page
        .getByLabel('Mot de passe initial (remis par le Propriétaire) *', { exact: true })
        .fill('initial1');
      await page.getByLabel('Code PIN initial à 6 chiffres *', { exact: true }).fill('111111');
      await expect(
        page.getByRole('group', { name: 'Premier accès — Personnalisation obligatoire' }),
      ).toBeVisible();
      await verifier('join page, first access');

      await page.goto(`${base}/`);
      await page.getByRole('button', { name: 'Connexion directe' }).click();
      await page.getByLabel('Identifiant collaborateur *', { exact: true }).fill('awa');
      await page.getByLabel('Mot de passe personnel *', { exact: true }).fill('personnel1');
      await page.getByLabel('Code PIN personnel à 6 chiffres *', { exact: true }).fill('222222');
      await page.getByRole('button', { name: "Se connecter à l'équipe" }).click();
      await expect(
        page.getByRole('heading', { name: 'Tableau de bord — Troupe Lokolé' }),
      ).toBeVisible({
        timeout: CONNEXION_MS,
      });
      await expect(page.locator('.bandeau-collaborateur')).toContainText(
        'Connecté au Wi-Fi équipe',
      );
      await verifier('collaborator dashboard and Wi-Fi banner');
      expect(constats).toEqual([]);
    });
  }
});
