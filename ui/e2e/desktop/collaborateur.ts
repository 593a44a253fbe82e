// Steps of a collaborator in Chromium (Playwright page), shared by the desktop test and
// the browser tests against the server-only program. Every wait is on what the page shows.
import type { Page } from 'playwright-core';
import { MODULE1 } from '../../engine/catalogue/artistes';

export const MODULE_ESSAI = MODULE1;
export const TELEPHONE = 'Téléphone / Quartier *';
export const MESSAGE_HORS_LIGNE =
  'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.';
export const CLE_FILE = 'okapix-wifi-offline-queue';

/** Debian's Chromium, headless, as the other browser tests start it. */
export const CHROMIUM = '/usr/bin/chromium';
export const ARGUMENTS_CHROMIUM = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
];

/** The module's example records with the bookkeeping of stored records. */
export function fichesEssai(): Record<string, unknown>[] {
  return MODULE1.exemples.map((e, i) => ({
    ...e,
    id: `membre-${i + 1}`,
    op_uuid: `op-membre-${i + 1}`,
    version_enregistrement: 1,
    cree_le: '2026-01-05T08:00:00.000Z',
    modifie_le: `2026-01-05T08:0${i}:00.000Z`,
    est_exemple: false,
    est_formation: false,
  }));
}

/** "Connexion directe": identifier, password and PIN of an account past its first access. */
export async function connexionDirecte(
  page: Page,
  compte: { identifiant: string; motDePasse: string; pin: string },
  delaiMs = 60_000,
): Promise<void> {
  await page.getByRole('button', { name: 'Connexion directe' }).click();
  await page.getByRole('heading', { name: 'Connexion collaborateur' }).waitFor();
  await page.getByLabel('Identifiant collaborateur *').fill(compte.identifiant);
  await page.getByLabel('Mot de passe personnel *').fill(compte.motDePasse);
  await page.getByLabel('Code PIN personnel à 6 chiffres *').fill(compte.pin);
  await page.getByRole('button', { name: "Se connecter à l'équipe" }).click();
  await page.getByText('Connecté au Wi-Fi équipe').waitFor({ timeout: delaiMs });
}

export async function ouvrirModule(page: Page): Promise<void> {
  await page
    .getByRole('navigation', { name: 'Navigation principale' })
    .getByRole('button', { name: MODULE1.nom })
    .click();
  await page.getByRole('heading', { level: 1, name: MODULE1.nom }).waitFor();
}

export const ligneFiche = (page: Page, nom: string) =>
  page.locator('table.liste-module tbody tr', { hasText: nom });

/** Opens the edit form of the artist's row and types a new telephone (not saved yet). */
export async function preparerModification(
  page: Page,
  nom: string,
  telephone: string,
): Promise<void> {
  await ligneFiche(page, nom).getByRole('button', { name: 'Modifier' }).click();
  await page.getByRole('heading', { name: `Modifier — ${MODULE1.objetCentral}` }).waitFor();
  await page.getByLabel(TELEPHONE, { exact: true }).fill(telephone);
}

/** Edits the artist's telephone and saves; waits for `message` (the accepted save's by default). */
export async function modifierFiche(
  page: Page,
  nom: string,
  telephone: string,
  message = 'Modifications enregistrées.',
): Promise<void> {
  await preparerModification(page, nom, telephone);
  await page.getByRole('button', { name: 'Mettre à jour' }).click();
  await page.getByText(message).waitFor();
}

/** The offline queue as the page stores it. */
export function fileStockee(page: Page): Promise<{ op_uuid: string; record?: { id: string } }[]> {
  return page.evaluate(
    (cle) => JSON.parse(localStorage.getItem(cle) ?? '[]') as { op_uuid: string }[],
    CLE_FILE,
  );
}
