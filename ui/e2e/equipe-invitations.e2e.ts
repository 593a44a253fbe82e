import { expect, test, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PIN, TAILLES, capturer, changerTheme, creerProprietaire, ecranConnexion, largeurTenue, lireTable } from './outils';

interface Invitation {
  code: string;
  identifiant: string;
  nom_complet: string;
  lien_local: string;
  expire_le: string;
  statut: string;
}
interface Compte {
  id: string;
  identifiant: string;
  actif: boolean;
  sel_hex: string;
  pin_hash_hex: string;
  mot_de_passe_hash_hex: string;
  premier_acces: boolean;
}
interface EntreeJournal {
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
}

const CAPTURES = process.env.OKAPIX_CAPTURES ?? join(tmpdir(), 'okapix-captures');
const PIN_AWA = '071254';

const estTelephone = (page: Page) => (page.viewportSize()?.width ?? 1280) < 640;

async function ouvrirEquipe(page: Page) {
  if (estTelephone(page)) {
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('dialog', { name: 'Menu Plus' }).getByRole('button', { name: 'Équipe & Wi-Fi' }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: 'Équipe' }).click();
  }
  await expect(page.getByRole('heading', { name: 'Créer un collaborateur & générer son invitation (15 min)' })).toBeVisible();
}

const info = (page: Page) => page.locator('.carte-info p');
/** The screen's message card when it reports a refusal. */
const refus = (page: Page) => page.getByRole('alert').locator('p');

/** Fills the creation form and submits it; returns the code announced by the message. */
async function soumettreCollaborateur(page: Page, nom: string, identifiant: string, pin: string, motDePasse: string) {
  await page.getByLabel('Nom complet *').fill(nom);
  await page.getByLabel('Identifiant *').fill(identifiant);
  await page.getByLabel('PIN (6 chiffres) *').fill(pin);
  await page.getByLabel('Mot de passe *').fill(motDePasse);
  await page.getByRole('button', { name: 'Créer collaborateur & invitation 15 min' }).click();
}

async function creerAwa(page: Page): Promise<string> {
  await page.getByLabel('N° WhatsApp').fill('+242 06 123 45 67');
  await page.getByLabel('Rôle').selectOption({ label: 'Gestionnaire (écriture + suppression + audit)' });
  // Typed with spaces, as pasted from a note: the field keeps the six digits.
  await soumettreCollaborateur(page, 'Awa Mabiala', 'AwaM', PIN_AWA.replace(/(\d\d)/g, '$1 '), 'tam-tam-2026');
  await expect(info(page)).toHaveText(
    /^Collaborateur créé \(premier accès protégé\)\. Invitation \d{6} valable 15 minutes prête\.$/,
  );
  return /Invitation (\d{6})/.exec((await info(page).textContent()) ?? '')![1];
}

const journal = async (page: Page) =>
  (await lireTable<EntreeJournal>(page, 'journal'))
    .sort((a, b) => (a.horodatage < b.horodatage ? -1 : 1))
    .map((e) => [e.utilisateur, e.action, e.cible, e.details]);

const invitations = async (page: Page) =>
  ((await lireTable<{ cle: string; valeur: Invitation[] }>(page, 'meta')).find((e) => e.cle === 'invitations_equipe')
    ?.valeur ?? []);

const compteAwa = async (page: Page) =>
  (await lireTable<Compte>(page, 'comptes')).find((c) => c.identifiant === 'awam')!;

/** Reads the QR code shown on screen with an independent decoder (Debian's zbarimg). */
async function lireQr(page: Page, nom: string): Promise<string> {
  mkdirSync(CAPTURES, { recursive: true });
  const chemin = join(CAPTURES, `equipe-qr-${nom}.png`);
  await page.locator('.equipe-qr-fond').screenshot({ path: chemin });
  return execFileSync('zbarimg', ['--raw', '-q', '--nodbus', chemin], { encoding: 'utf8' }).trim();
}

for (const [nom, taille] of [
  ['360', TAILLES.telephone],
  ['1280', TAILLES.bureau],
] as const) {
  test.describe(`team screen at ${nom} px`, () => {
    test.use({ viewport: taille });

    test('creates a collaborator and shows code, exact link, message and QR; copies both', async ({ page, context }) => {
      await context.grantPermissions(['clipboard-read', 'clipboard-write']);
      await creerProprietaire(page);
      await ouvrirEquipe(page);
      await expect(page.getByLabel('N° WhatsApp')).toHaveValue('+242 ');
      await expect(page.getByLabel('Rôle')).toHaveValue('operateur');
      await expect(page.getByLabel('Nom Wi-Fi')).toHaveValue('Wi-Fi Équipe');

      // A refusal stores nothing and keeps what was typed.
      await page.getByLabel('Nom complet *').fill('Awa Mabiala');
      await page.getByRole('button', { name: 'Créer collaborateur & invitation 15 min' }).click();
      await expect(refus(page)).toHaveText(
        "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.",
      );
      expect(await lireTable(page, 'comptes')).toHaveLength(1);

      const code = await creerAwa(page);
      const origine = new URL(page.url()).origin;
      const lien = `${origine}/rejoindre-equipe?invite=${code}`;

      // Secrets left the form; number, role and network name stayed.
      for (const champ of ['Nom complet *', 'Identifiant *', 'PIN (6 chiffres) *', 'Mot de passe *']) {
        await expect(page.getByLabel(champ)).toHaveValue('');
      }
      await expect(page.getByLabel('N° WhatsApp')).toHaveValue('+242 06 123 45 67');
      await expect(page.getByLabel('Rôle')).toHaveValue('gestionnaire');

      const bloc = page.locator('.equipe-invitation');
      await expect(bloc.getByText("Code d'invitation 15 minutes :")).toHaveText(`Code d'invitation 15 minutes : ${code}`);
      await expect(bloc.getByText('Lien exact :')).toHaveText(`Lien exact : ${lien}`);

      const [stockee] = await invitations(page);
      expect(stockee).toMatchObject({ code, identifiant: 'awam', nom_complet: 'Awa Mabiala', lien_local: lien, statut: 'active' });
      const heure = await page.evaluate((iso) => {
        const d = new Date(iso);
        return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
      }, stockee.expire_le);
      const message = bloc.getByRole('region', { name: "Message d'invitation" });
      const texte = await message.innerText();
      expect(texte.split('\n')).toEqual(
        expect.arrayContaining([
          "*OKAPIX | Invitation à rejoindre l'équipe*",
          'Bonjour *Awa Mabiala*,',
          'Votre accès collaborateur à *OKAPIX Folkora Pro* est prêt.',
          "Connectez votre appareil à Wi-Fi Équipe. L'appareil maître doit être allumé et le partage local actif.",
          lien,
          `Code d'invitation : *${code}*`,
          `Valable jusqu'à *${heure}*, soit 15 minutes après sa génération.`,
          'Si votre invitation a expiré, demandez-en une nouvelle à proprietaire.',
        ]),
      );

      const qr = bloc.getByRole('img', { name: `QR Code invitation ${code}` });
      await expect(qr).toBeVisible();
      const boite = await qr.boundingBox();
      expect([boite?.width, boite?.height]).toEqual([176, 176]);
      await expect(bloc.getByText('Scanner pour rejoindre')).toBeVisible();
      expect(await lireQr(page, nom)).toBe(lien);

      await bloc.getByRole('button', { name: 'Copier le lien' }).click();
      await expect(info(page)).toHaveText("Lien d'invitation exact copié dans le presse-papiers.");
      expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(lien);
      await bloc.getByRole('button', { name: "Copier l'invitation" }).click();
      await expect(info(page)).toHaveText("Message d'invitation copié dans le presse-papiers.");
      expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(texte);

      // The stored account: lower-cased identifier, hashes only.
      const compte = await compteAwa(page);
      expect(compte).toMatchObject({ actif: true, premier_acces: true });
      expect(compte.pin_hash_hex).toMatch(/^[0-9a-f]{64}$/);
      expect(JSON.stringify(compte)).not.toContain(PIN_AWA);
      expect(JSON.stringify(compte)).not.toContain('tam-tam-2026');
      expect(await journal(page)).toContainEqual(['proprietaire', 'AJOUT_COLLABORATEUR', 'awam', 'gestionnaire']);

      // A second collaborator with the same identifier in other letters is refused.
      await creerAwaRefuse(page);

      // The invitation stays on display when the screen is left and opened again.
      await page.getByRole('button', { name: 'Accueil', exact: true }).first().click();
      await ouvrirEquipe(page);
      await expect(page.locator('.equipe-code')).toHaveText(code);
    });

    test('validates a code once, then refuses it; checks the typed code first', async ({ page }) => {
      await creerProprietaire(page);
      await ouvrirEquipe(page);
      const code = await creerAwa(page);
      const champ = page.getByLabel("Code d'invitation à vérifier");
      const valider = page.getByRole('button', { name: "Valider l'invitation" });

      await champ.fill('12a4');
      await expect(champ).toHaveValue('124');
      await valider.click();
      await expect(refus(page)).toHaveText("Saisissez le code d'invitation à 6 chiffres.");
      const autre = code === '000000' ? '000001' : '000000';
      await champ.fill(autre);
      await valider.click();
      await expect(refus(page)).toHaveText(
        "Aucun code d'invitation correspondant trouvé sur cet appareil maître.",
      );

      await champ.fill(`${code.slice(0, 3)} ${code.slice(3)}`);
      await expect(champ).toHaveValue(code);
      await valider.click();
      await expect(info(page)).toHaveText(
        `Invitation ${code} vérifiée et validée pour Awa Mabiala (awam). Ce collaborateur peut se connecter.`,
      );
      await expect(champ).toHaveValue('');
      expect((await invitations(page))[0].statut).toBe('consommee');
      expect(await journal(page)).toContainEqual(['awam', 'INVITATION_VALIDEE', code, '15min_ok']);

      await champ.fill(code);
      await valider.click();
      await expect(refus(page)).toHaveText('Cette invitation a déjà été utilisée.');
    });

    test('revokes and reactivates; the owner stays "Maître"; a new invitation for the row', async ({ page }) => {
      await creerProprietaire(page);
      await ouvrirEquipe(page);
      await creerAwa(page);
      const compteAvant = await compteAwa(page);
      const comptes = estTelephone(page)
        ? page.getByRole('list', { name: "Comptes de l'équipe" })
        : page.locator('.equipe-table');
      await expect(comptes).toBeVisible();
      await expect(page.locator(estTelephone(page) ? '.equipe-table' : '.equipe-cartes')).toHaveCount(0);
      const ligne = comptes.locator(estTelephone(page) ? 'li' : 'tbody tr').filter({ hasText: 'awam' });
      const ligneChef = comptes.locator(estTelephone(page) ? 'li' : 'tbody tr').filter({ hasText: 'Propriétaire' });
      await expect(ligneChef).toContainText('Maître');
      await expect(ligneChef.getByRole('button')).toHaveCount(0);
      await expect(ligne).toContainText('Gestionnaire');
      await expect(ligne).toContainText('À personnaliser');
      await expect(ligne).toContainText('Actif');

      await ligne.getByRole('button', { name: /^Révoquer/ }).click();
      await expect(info(page)).toHaveText('Accès de awam révoqué immédiatement.');
      await expect(ligne).toContainText('Révoqué');
      await expect(ligne.getByRole('button', { name: /^Inviter/ })).toHaveCount(0);
      expect(await compteAwa(page)).toEqual({ ...compteAvant, actif: false });

      await ligne.getByRole('button', { name: /^Réactiver/ }).click();
      await expect(info(page)).toHaveText('Compte awam réactivé.');
      await expect(ligne).toContainText('Actif');
      expect(await compteAwa(page)).toEqual(compteAvant);
      const actions = (await journal(page)).map((e) => e[1]);
      expect(actions.slice(-2)).toEqual(['REVOCATION_COLLAB', 'REACTIVATION_COLLAB']);

      const avant = (await invitations(page)).length;
      await ligne.getByRole('button', { name: /^Inviter \(15 min\)/ }).click();
      await expect(info(page)).toHaveText(/^Nouvelle invitation 15 minutes générée pour Awa Mabiala : code \d{6}\.$/);
      const nouveau = /code (\d{6})/.exec((await info(page).textContent()) ?? '')![1];
      await expect(page.locator('.equipe-code')).toHaveText(nouveau);
      expect((await invitations(page)).length).toBe(avant + 1);
      expect((await invitations(page))[0].code).toBe(nouveau);
    });
  });
}

async function creerAwaRefuse(page: Page) {
  await soumettreCollaborateur(page, 'Autre Awa', 'AWAM', '111111', 'secret-1');
  await expect(refus(page)).toHaveText('Cet identifiant existe déjà sur cet appareil.');
  expect((await lireTable(page, 'comptes')).length).toBe(2);
}

test.describe('team screen on the desktop', () => {
  test.use({ viewport: TAILLES.bureau });

  // The native external-link command opens the chat, or says why it could not: the
  // desktop window opens no tab of its own to hide a refusal behind.
  for (const cas of [
    {
      nom: 'opens the chat through the native external-link command',
      refus: null,
      attendu: "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.",
    },
    {
      nom: 'reports why when the native command cannot open it',
      refus: 'Ouverture externe impossible : aucune application pour https',
      attendu: "WhatsApp n'a pas pu être ouvert : Ouverture externe impossible : aucune application pour https",
    },
  ]) {
    test(`"Envoyer sur WhatsApp" ${cas.nom}`, async ({ page }) => {
      // A stand-in for the desktop host's bridge that records the commands it receives.
      await page.addInitScript((refus) => {
        const appels: [string, unknown][] = [];
        Object.assign(window, {
          __appels: appels,
          __OKAPIX__: {
            core: {
              invoke: (commande: string, args: unknown) => {
                appels.push([commande, args]);
                return commande === 'ouvrir_url_externe' && refus !== null
                  ? Promise.reject(new Error(refus))
                  : Promise.resolve(null);
              },
            },
          },
        });
      }, cas.refus);
      await creerProprietaire(page);
      await ouvrirEquipe(page);
      await creerAwa(page);
      const texte = await page.getByRole('region', { name: "Message d'invitation" }).innerText();
      await page.getByRole('button', { name: 'Envoyer sur WhatsApp' }).click();
      await expect(cas.refus === null ? info(page) : refus(page)).toHaveText(cas.attendu);
      const appels = await page.evaluate(() => (window as unknown as { __appels: [string, { url: string }][] }).__appels);
      const ouvertures = appels.filter(([c]) => c === 'ouvrir_url_externe');
      expect(ouvertures).toHaveLength(1);
      const adresse = new URL(ouvertures[0][1].url);
      expect(`${adresse.origin}${adresse.pathname}`).toBe('https://wa.me/242061234567');
      expect(adresse.searchParams.get('text')).toBe(texte);
      expect(ouvertures[0][1].url).not.toMatch(/[ '()!*\n]/);
    });
  }

  test('after revocation the account cannot sign in; reactivated, it signs in with the same PIN', async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirEquipe(page);
    await creerAwa(page);
    const ligne = page.locator('.equipe-table tbody tr').filter({ hasText: 'awam' });
    await ligne.getByRole('button', { name: /^Révoquer/ }).click();
    await expect(info(page)).toHaveText('Accès de awam révoqué immédiatement.');

    await page.getByRole('button', { name: 'Verrouiller la session' }).click();
    await expect(ecranConnexion(page)).toBeVisible();
    // Only active accounts are offered: with the owner alone there is no list to choose from.
    await expect(page.getByLabel('Compte *')).toHaveValue('proprietaire');
    await page.getByLabel('Compte *').fill('awam');
    await ecranConnexion(page).fill(PIN_AWA);
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await expect(page.getByRole('alert')).toHaveText('Ce compte a été révoqué par le Propriétaire.');

    await page.getByLabel('Compte *').fill('proprietaire');
    await ecranConnexion(page).fill(PIN);
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await ouvrirEquipe(page);
    await page.locator('.equipe-table tbody tr').filter({ hasText: 'awam' }).getByRole('button', { name: /^Réactiver/ }).click();
    await expect(info(page)).toHaveText('Compte awam réactivé.');

    await page.getByRole('button', { name: 'Verrouiller la session' }).click();
    await page.getByLabel('Compte *').selectOption({ label: 'Awa Mabiala (awam)' });
    await ecranConnexion(page).fill(PIN_AWA);
    await page.getByRole('button', { name: "Déverrouiller l'application" }).click();
    await expect(page.getByText('Awa Mabiala (Gestionnaire)')).toBeVisible();
  });

  test('the sync package export of the screen saves its file and reports in the message card', async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirEquipe(page);
    const telechargement = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Exporter paquet sync (.json)' }).click();
    const nom = (await telechargement).suggestedFilename();
    expect(nom).toMatch(/^sync-fkr-\d+\.json$/);
    await expect(info(page)).toHaveText(
      `Paquet de synchronisation exporté (incluant 0 suppression(s)). Fichier « ${nom} » téléchargé.`,
    );
  });

  test('the access-status document opens in portrait with its reference, columns and rows', async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirEquipe(page);
    await creerAwa(page);
    // "Imprimer" at the top of the screen prints at once, in portrait.
    // The print frame lives a few seconds only: keep its page as soon as it is written.
    await page.evaluate(() => {
      new MutationObserver((changements, observateur) => {
        for (const c of changements) {
          for (const n of c.addedNodes) {
            if (n instanceof HTMLIFrameElement) {
              Object.assign(window, { __imprime: n.contentDocument?.documentElement.outerHTML ?? '' });
              observateur.disconnect();
            }
          }
        }
      }).observe(document.body, { childList: true });
    });
    await page.getByRole('button', { name: 'Imprimer', exact: true }).click();
    await expect(info(page)).toHaveText("Aperçu d'impression A4 envoyé vers l'imprimante.");
    const pageImprimee = await page.evaluate(() => (window as unknown as { __imprime: string }).__imprime);
    expect(pageImprimee).toContain('size: A4 portrait');
    expect(pageImprimee).toContain('EQP-FKR');
    await page.getByRole('button', { name: 'Aperçu & PDF A4' }).click();
    const visionneuse = page.getByRole('dialog', {
      name: "Visualiseur PDF A4 : État des accès d'équipe & partage Wi-Fi local",
    });
    await expect(visionneuse.getByRole('radio', { name: 'Portrait' })).toHaveAttribute('aria-checked', 'true');
    await expect(visionneuse.getByText('Réf. : EQP-FKR')).toBeVisible();
    await expect(visionneuse.getByText('Serveur Wi-Fi local arrêté')).toBeVisible();
    const feuille = visionneuse.locator('table');
    await expect(feuille.locator('thead th')).toHaveText(['Identifiant', 'Nom complet', 'Rôle', 'Premier accès', 'Statut']);
    await expect(feuille.locator('tbody tr').nth(0).locator('td')).toHaveText([
      'proprietaire',
      'proprietaire',
      'Propriétaire',
      '—',
      'Actif',
    ]);
    await expect(feuille.locator('tbody tr').nth(1).locator('td')).toHaveText([
      'awam',
      'Awa Mabiala',
      'Gestionnaire',
      'À personnaliser',
      'Actif',
    ]);
    const alignements = await feuille
      .locator('tbody tr')
      .nth(1)
      .locator('td')
      .evaluateAll((cellules) => cellules.map((c) => getComputedStyle(c).textAlign));
    expect(alignements).toEqual(['left', 'left', 'center', 'center', 'center']);

    for (const [bouton, orientation] of [
      ['Portrait', 'portrait'],
      ['Paysage', 'landscape'],
    ] as const) {
      await visionneuse.getByRole('radio', { name: bouton }).click();
      const telechargement = page.waitForEvent('download');
      await visionneuse.getByRole('button', { name: 'Enregistrer PDF' }).click();
      const nom = `Equipe-WiFi-fkr-${orientation}.pdf`;
      expect((await telechargement).suggestedFilename()).toBe(nom);
      await expect(visionneuse.getByRole('status')).toHaveText(`Fichier « ${nom} » téléchargé.`);
    }
    await page.goBack();
    await expect(visionneuse).toHaveCount(0);
  });
});

for (const [nom, taille] of [
  ['360', TAILLES.telephone],
  ['800', TAILLES.tablette],
  ['1280', TAILLES.bureau],
] as const) {
  test(`team screen screenshots at ${nom} px`, async ({ page }) => {
    await page.setViewportSize(taille);
    await creerProprietaire(page);
    await ouvrirEquipe(page);
    await creerAwa(page);
    await soumettreCollaborateur(page, 'Koffi Bemba', 'koffi', '123456', 'ngoma-26');
    await expect(info(page)).toContainText('Collaborateur créé');
    const ligneKoffi = page.locator('.equipe-table tbody tr, .equipe-cartes li').filter({ hasText: 'koffi' });
    await ligneKoffi.getByRole('button', { name: /^Révoquer/ }).click();
    await expect(info(page)).toHaveText('Accès de koffi révoqué immédiatement.');
    await largeurTenue(page, taille.width);
    // From the top: the message card scrolled the page, and the header is sticky.
    await page.evaluate(() => window.scrollTo(0, 0));
    await capturer(page, `equipe-${nom}`, true);
    if (taille.width >= 640) {
      await changerTheme(page, 'sombre');
      await capturer(page, `equipe-sombre-${nom}`, true);
    }
    await page.getByRole('button', { name: 'Aperçu & PDF A4' }).click();
    await expect(page.getByRole('dialog', { name: /^Visualiseur PDF A4/ })).toBeVisible();
    await capturer(page, `equipe-apercu-${nom}`);
  });
}
