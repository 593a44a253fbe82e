// A collaborator's browser against the real server-only LAN program on loopback, which
// serves the built interface: joining with an invitation, the first-access change, an edit
// that reaches the main device's queue, the offline queue and its replay, and the
// 5-minute inactivity sign-out.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { deriverEmpreinte } from '../security/accounts';
import { servirInterfaceLan, type InterfaceLan, type ServeurLan } from '../sharing/serveurLan.test-utils';

/**
 * The program serves the interface embedded at its build (ui/dist then); this folder only
 * serves a build made without one.
 */
const T = 'membres_troupe_danse';
const SEL = '00112233445566778899aabbccddeeff';
const CONNEXION_MS = 30_000;

const ROCH = {
  id: 'art-1',
  op_uuid: 'op-art-1',
  version_enregistrement: 3,
  cree_le: '2025-01-12T08:00:00.000Z',
  modifie_le: '2025-01-12T08:00:00.000Z',
  est_exemple: false,
  est_formation: false,
  matricule_membre: 'ART-FKR-01',
  date_adhesion: '12/01/2025',
  nom_artiste: 'M. Roch Bikindou',
  role_artistique: 'Maître batteur Ngoma / Tam-tam',
  telephone_membre: '+242 06 111 22 33 · Bacongo',
  taille_tenue: 'Taille L',
  defraiement_sortie: 15000,
  statut: 'Titulaire défrayé',
  observations: '',
};

let lan: InterfaceLan | undefined;
let dossier = '';
let serveur: ServeurLan;
let base = '';

interface MutationTiree {
  op_uuid: string;
  type: string;
  table: string;
  utilisateur: string;
  record?: Record<string, unknown>;
}
/** What the server hands over, confirmed at once as the main device does once it holds it. */
const tirer = async (): Promise<MutationTiree[]> => {
  const { mutations } = JSON.parse(await serveur.commande('tirer')) as { mutations: MutationTiree[] };
  if (mutations.length > 0) {
    expect(JSON.parse(await serveur.commande(`confirmer ${mutations.map((m) => m.op_uuid).join(' ')}`))).toMatchObject({ ok: true, restantes: 0 });
  }
  return mutations;
};

test.describe.configure({ mode: 'serial' });

test.beforeAll(async () => {
  const maintenant = Date.now();
  const [pin, mdp] = await Promise.all([deriverEmpreinte('111111', SEL), deriverEmpreinte('initial1', SEL)]);
  const instantane = {
    app_nom: 'OKAPIX Folkora Pro',
    app_version: '2.1.0',
    identifiant_paquet: 'com.okapix.folkora',
    structure: { nomOrganisme: 'Troupe Lokolé', devise: 'FCFA', paysCode: 'CG' },
    comptes: [
      { id: 'c-awa', identifiant: 'awa', nom_affiche: 'awa', nom_complet: 'Awa Kongo', role: 'gestionnaire', sel_hex: SEL, pin_hash_hex: pin, mot_de_passe_hash_hex: mdp, actif: true, premier_acces: true, cree_le: '2025-01-01T00:00:00.000Z' },
    ],
    invitations: [
      { code: '123456', collaborateur_id: 'c-awa', identifiant: 'awa', statut: 'active', expire_le_ms: maintenant + 900_000 },
    ],
    tables: { [T]: [ROCH] },
    tombstones: [],
  };
  lan = await servirInterfaceLan('okapix-collaborateur-', instantane);
  ({ serveur, base, dossier } = lan);
});

test.afterAll(async () => {
  await lan?.fin();
});

const champ = (page: Page, libelle: string) => page.getByLabel(libelle, { exact: true });
const bandeau = (page: Page) => page.locator('.bandeau-collaborateur');

async function connexionDirecte(page: Page): Promise<void> {
  await page.goto(`${base}/`);
  await page.getByRole('button', { name: 'Connexion directe' }).click();
  await expect(page.getByRole('heading', { name: 'Connexion collaborateur' })).toBeVisible();
  await champ(page, 'Identifiant collaborateur *').fill('Awa ');
  await champ(page, 'Mot de passe personnel *').fill('personnel1');
  await champ(page, 'Code PIN personnel à 6 chiffres *').fill('222222');
  await page.getByRole('button', { name: "Se connecter à l'équipe" }).click();
  await expect(page.getByRole('heading', { name: 'Tableau de bord — Troupe Lokolé' })).toBeVisible({ timeout: CONNEXION_MS });
}

async function modifierNom(page: Page, ancien: string, nouveau: string): Promise<void> {
  await page.getByRole('button', { name: /Danseurs, Musiciens & Troupe/ }).first().click();
  await page.getByRole('row', { name: new RegExp(ancien) }).getByRole('button', { name: 'Modifier' }).click();
  await champ(page, "Nom & Prénom de l'artiste *").fill(nouveau);
  await page.getByRole('button', { name: 'Mettre à jour' }).click();
}

test('the server address shows the join page; an invitation link fills the code; 5 digits are refused on the page', async ({ page }) => {
  await page.goto(`${base}/`);
  await expect(page.getByRole('heading', { name: "Rejoindre l'équipe" })).toBeVisible();
  await expect(page.getByText('OKAPIX Folkora Pro · Troupe Lokolé')).toBeVisible();
  await expect(page.getByRole('button', { name: "Code d'invitation (15 min)" })).toHaveAttribute('aria-pressed', 'true');

  await page.goto(`${base}/rejoindre-equipe?invite=123456`);
  const code = champ(page, "Code d'invitation à 6 chiffres *");
  await expect(code).toHaveValue('123456');

  const jointures: string[] = [];
  page.on('request', (r) => {
    if (r.url().includes('/api/wifi/rejoindre')) jointures.push(r.url());
  });
  await code.fill('12a345');
  await expect(code).toHaveValue('12345');
  await page.getByRole('button', { name: "Valider le code d'invitation" }).click();
  await expect(page.getByRole('alert')).toHaveText("Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.");
  expect(jointures).toEqual([]);
});

test('joining with the invitation, the first-access change, then an edit that reaches the main device', async ({ page }) => {
  await page.goto(`${base}/?invite=123456`);
  await page.getByRole('button', { name: "Valider le code d'invitation" }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Invitation validée' })).toHaveText(
    'Invitation validée pour Awa Kongo. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.',
  );
  await expect(champ(page, 'Identifiant collaborateur *')).toHaveValue('awa');
  await champ(page, 'Mot de passe initial (remis par le Propriétaire) *').fill('initial1');
  await champ(page, 'Code PIN initial à 6 chiffres *').fill('111111');
  await expect(page.getByRole('group', { name: 'Premier accès — Personnalisation obligatoire' })).toBeVisible();
  await champ(page, 'Nouveau mot de passe personnel (6+ car.) *').fill('personnel1');
  await champ(page, 'Confirmer le nouveau mot de passe *').fill('personnel1');
  await champ(page, 'Nouveau PIN (6 chiffres) *').fill('222222');
  await champ(page, 'Confirmer le nouveau PIN *').fill('222223');
  await page.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();
  await expect(page.getByRole('alert')).toHaveText('La confirmation du nouveau PIN ne correspond pas.', { timeout: CONNEXION_MS });
  await champ(page, 'Confirmer le nouveau PIN *').fill('222222');
  await page.getByRole('button', { name: "Enregistrer mes accès et ouvrir l'application" }).click();

  await expect(page.getByRole('heading', { name: 'Tableau de bord — Troupe Lokolé' })).toBeVisible({ timeout: CONNEXION_MS });
  await expect(bandeau(page)).toContainText('Connecté au Wi-Fi équipe · Awa Kongo (Gestionnaire)');
  await expect(page.locator('.kpi-carte').filter({ hasText: 'Mode collaborateur' })).toContainText('Wi-Fi synchronisé');
  await expect(page.getByRole('button', { name: 'Charger des exemples (5 modules)' })).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Paramètres' })).toHaveCount(0);
  // An unchanged refresh costs a 304: the page sends back the snapshot's entity tag.
  const inchange = await page.waitForResponse(
    (r) => r.url().endsWith('/api/wifi/snapshot') && r.status() === 304,
    { timeout: 20_000 },
  );
  expect(inchange.request().headers()['if-none-match']).toMatch(/^"/);
  await expect(bandeau(page)).toContainText('Connecté au Wi-Fi équipe');
  const premierTirage = await tirer();
  expect(premierTirage).toEqual([]);

  await modifierNom(page, 'M. Roch Bikindou', 'M. Roch Bikindou-Massamba');
  await expect(page.getByText('Modifications enregistrées.')).toBeVisible();
  const [mutation, ...autres] = await tirer();
  expect(autres).toEqual([]);
  expect(mutation).toMatchObject({
    type: 'upsert',
    table: T,
    utilisateur: 'awa',
    record: { id: 'art-1', nom_artiste: 'M. Roch Bikindou-Massamba', version_enregistrement: 4, est_formation: false },
  });

  // The main device stores its own later version; the next 4-second refresh brings it.
  const publie = { tables: { [T]: [{ ...mutation.record, nom_artiste: 'M. Roch Bikindou (maître)', version_enregistrement: 5 }] } };
  const fichier = path.join(dossier, 'publie.json');
  writeFileSync(fichier, JSON.stringify(publie));
  expect(JSON.parse(await serveur.commande(`publier ${fichier}`))).toMatchObject({ ok: true });
  await expect(page.getByRole('row', { name: /M\. Roch Bikindou \(maître\)/ })).toBeVisible();
  // The registers live on the main device: this browser opened no database of its own.
  expect(await page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name))).toEqual([]);
});

test('offline: the change is kept at once and waits in the banner, then is sent once when the network returns', async ({ page }) => {
  await connexionDirecte(page);
  await page.route('**/api/wifi/**', (route) => route.abort('internetdisconnected'));
  await modifierNom(page, 'M. Roch Bikindou \\(maître\\)', 'M. Roch hors ligne');
  await expect(page.getByText('Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.')).toBeVisible();
  await expect(page.getByRole('row', { name: /M\. Roch hors ligne/ })).toBeVisible();
  await expect(bandeau(page)).toContainText('Hors ligne (brouillons locaux actifs)');
  await expect(bandeau(page).locator('strong')).toHaveText('· 1 opération(s) en attente');
  expect(await tirer()).toEqual([]);

  await page.unroute('**/api/wifi/**');
  // The next 4-second tick replays the queue.
  await expect(bandeau(page)).toContainText('Connecté au Wi-Fi équipe', { timeout: 20_000 });
  await expect(bandeau(page).locator('strong')).toHaveCount(0);
  const mutations = await tirer();
  expect(mutations.filter((m) => m.record?.nom_artiste === 'M. Roch hors ligne')).toHaveLength(1);
  expect(await page.evaluate(() => localStorage.getItem('okapix-wifi-offline-queue'))).toBe('[]');
});

test('a version conflict opens the dialog; keeping the local version sends one forced upsert', async ({ page }) => {
  await connexionDirecte(page);
  await page.getByRole('button', { name: /Danseurs, Musiciens & Troupe/ }).first().click();
  await page.getByRole('row', { name: /M\. Roch hors ligne/ }).getByRole('button', { name: 'Modifier' }).click();
  // Meanwhile the main device stores a newer version of the same record.
  const fichier = path.join(dossier, 'publie-conflit.json');
  writeFileSync(fichier, JSON.stringify({ tables: { [T]: [{ ...ROCH, nom_artiste: 'M. Roch (maître)', version_enregistrement: 9 }] } }));
  expect(JSON.parse(await serveur.commande(`publier ${fichier}`))).toMatchObject({ ok: true });
  await champ(page, "Nom & Prénom de l'artiste *").fill('M. Roch (collaborateur)');
  await page.getByRole('button', { name: 'Mettre à jour' }).click();

  const dialogue = page.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' });
  await expect(dialogue).toContainText('Conflit Wi-Fi (HTTP 409)');
  const ligne = dialogue.getByRole('row', { name: /Nom & Prénom/ });
  await expect(ligne).toContainText('M. Roch (collaborateur)');
  await expect(ligne).toContainText('M. Roch (maître)');
  expect(await tirer()).toEqual([]);
  await dialogue.getByRole('button', { name: 'Garder ma version locale' }).click();
  await expect(page.getByText('Conflit résolu sur art-1 (version locale conservée).')).toBeVisible();
  await expect(dialogue).toHaveCount(0);
  const [forcee, ...autres] = await tirer();
  expect(autres).toEqual([]);
  expect(forcee).toMatchObject({ type: 'upsert', record: { id: 'art-1', nom_artiste: 'M. Roch (collaborateur)', version_enregistrement: 10 } });
  await expect(page.getByRole('row', { name: /M\. Roch \(collaborateur\)/ })).toBeVisible();
});

test('five minutes without touching the page sign the collaborator out', async ({ page }) => {
  await page.clock.install();
  await connexionDirecte(page);
  await page.clock.fastForward('05:15');
  await expect(page.getByRole('alert')).toHaveText("Session Wi-Fi expirée après 5 minutes d'inactivité.");
  await expect(page.getByRole('heading', { name: "Rejoindre l'équipe" })).toBeVisible();
  expect(await page.evaluate(() => sessionStorage.getItem('okapix-wifi-secondary-token'))).toBeNull();
});
