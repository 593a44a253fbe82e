// Two collaborator accounts take turns in one browser profile, against the server-only
// program on loopback: the offline changes the first one leaves behind are neither sent nor
// shown under the second one's name, and reach the main device under the first one's name
// when it signs in again. The server may hand the same queued changes over at every pull
// until they are confirmed, so what arrived is gathered by operation id.
import { expect, test, type Page } from '@playwright/test';
import { servirInterfaceLan, type InterfaceLan } from '../sharing/serveurLan.test-utils';
import {
  MESSAGE_HORS_LIGNE,
  MODULE_ESSAI,
  connexionDirecte,
  fichesEssai,
  fileStockee,
  ligneFiche,
  modifierFiche,
  ouvrirModule,
} from './desktop/collaborateur';
import { compteStocke, instantaneEssai, type CompteEssai } from './desktop/serveur-seul';

const NADEGE: CompteEssai = {
  id: 'c-nadege',
  identifiant: 'nadege',
  nom_complet: 'Nadège Samba',
  role: 'operateur',
  pin: '640217',
  motDePasse: 'raphia-2026',
};
const KEVIN: CompteEssai = {
  id: 'c-kevin',
  identifiant: 'kevin',
  nom_complet: 'Kévin Loubaki',
  role: 'gestionnaire',
  pin: '318905',
  motDePasse: 'ngoma-2026',
};
const ROCH = { nom: 'M. Roch Bikindou', id: 'membre-1', telephone: '+242 06 100 00 01 · Bacongo' };
const FLORE = {
  nom: 'Mlle Flore Mabiala',
  id: 'membre-2',
  telephone: '+242 05 100 00 02 · Makélékélé',
};
const ULRICH = {
  nom: 'M. Ulrich Koubemba',
  id: 'membre-3',
  telephone: '+242 04 100 00 03 · Moungali',
};

interface MutationTiree {
  op_uuid: string;
  type: string;
  utilisateur: string;
  record?: { id: string; telephone_membre?: string };
}

const bandeau = (page: Page) => page.locator('.bandeau-collaborateur');
const attente = (page: Page) => bandeau(page).locator('strong');

test.describe('file hors ligne de plusieurs comptes', () => {
  let lan: InterfaceLan | undefined;
  /** Every change the main device handed over, by operation id. */
  const arrivees = new Map<string, MutationTiree>();

  const tirer = async (): Promise<MutationTiree[]> => {
    const { mutations } = JSON.parse(await lan!.serveur.commande('tirer')) as {
      mutations: MutationTiree[];
    };
    for (const m of mutations) arrivees.set(m.op_uuid, m);
    return [...arrivees.values()];
  };

  test.beforeAll(async () => {
    const comptes = await Promise.all([compteStocke(NADEGE), compteStocke(KEVIN)]);
    lan = await servirInterfaceLan(
      'okapix-file-comptes-',
      instantaneEssai(comptes, { [MODULE_ESSAI.table]: fichesEssai() }),
    );
  });

  test.afterAll(async () => {
    await lan?.fin();
  });

  test("one account's offline changes wait for it: never sent or shown under the next account's name", async ({
    page,
  }) => {
    test.setTimeout(180_000);
    await page.goto(`${lan!.base}/`);

    // The first account edits two records with the network cut, then signs out.
    await connexionDirecte(page, NADEGE);
    await ouvrirModule(page);
    await page.route('**/api/wifi/**', (r) => r.abort('internetdisconnected'));
    await modifierFiche(page, ROCH.nom, ROCH.telephone, MESSAGE_HORS_LIGNE);
    await modifierFiche(page, FLORE.nom, FLORE.telephone, MESSAGE_HORS_LIGNE);
    await expect(attente(page)).toHaveText('· 2 opération(s) en attente');
    const deNadege = await fileStockee(page);
    expect(deNadege.map((m) => [m.record?.id, (m as { compte_id?: string }).compte_id])).toEqual([
      [ROCH.id, NADEGE.id],
      [FLORE.id, NADEGE.id],
    ]);
    await bandeau(page).getByRole('button', { name: 'Déconnexion' }).click();
    await expect(page.getByRole('alert')).toHaveText("Vous avez été déconnecté de l'équipe.");
    await page.unroute('**/api/wifi/**');

    // The second account on the same profile: nothing of the first is waiting, shown or sent.
    await connexionDirecte(page, KEVIN);
    await expect(bandeau(page)).toContainText(
      'Connecté au Wi-Fi équipe · Kévin Loubaki (Gestionnaire)',
    );
    await expect(attente(page)).toHaveCount(0);
    await ouvrirModule(page);
    await expect(ligneFiche(page, ROCH.nom)).not.toContainText(ROCH.telephone);
    // "Synchroniser" replays this account's queue, then refreshes: once the refresh is back,
    // any replay it made is over.
    const rafraichi = page.waitForResponse((r) => r.url().endsWith('/api/wifi/snapshot'));
    await bandeau(page).getByRole('button', { name: 'Synchroniser' }).click();
    await rafraichi;
    await modifierFiche(page, ULRICH.nom, ULRICH.telephone);
    expect((await tirer()).map((m) => [m.utilisateur, m.record?.id])).toEqual([
      [KEVIN.identifiant, ULRICH.id],
    ]);
    expect(await fileStockee(page)).toEqual(deNadege);
    await bandeau(page).getByRole('button', { name: 'Déconnexion' }).click();
    await expect(page.getByRole('alert')).toHaveText("Vous avez été déconnecté de l'équipe.");

    // The first account again: its changes go out under its own name, once each.
    await connexionDirecte(page, NADEGE);
    await expect(attente(page)).toHaveText('· 2 opération(s) en attente');
    await expect(attente(page)).toHaveCount(0, { timeout: 20_000 });
    expect(await fileStockee(page)).toEqual([]);
    expect(
      (await tirer()).map((m) => [
        m.op_uuid,
        m.utilisateur,
        m.record?.id,
        m.record?.telephone_membre,
      ]),
    ).toEqual([
      [expect.any(String), KEVIN.identifiant, ULRICH.id, ULRICH.telephone],
      [deNadege[0].op_uuid, NADEGE.identifiant, ROCH.id, ROCH.telephone],
      [deNadege[1].op_uuid, NADEGE.identifiant, FLORE.id, FLORE.telephone],
    ]);
    await ouvrirModule(page);
    await expect(ligneFiche(page, ROCH.nom)).toContainText(ROCH.telephone);
    await expect(ligneFiche(page, FLORE.nom)).toContainText(FLORE.telephone);
  });
});
