// Helpers of the workspace end-to-end tests: opening a module at any width, examples,
// records written straight into IndexedDB before a module opens.
import { expect, type Page } from '@playwright/test';
import { NOM_BASE } from './outils';

export const MODULES = {
  module1: { nom: 'Danseurs, Musiciens & Troupe', court: 'Artistes', table: 'membres_troupe_danse' },
  module2: { nom: 'Répertoire Chorégraphique & Répétitions', court: 'Répétitions', table: 'repetitions_repertoire_danse' },
  module3: { nom: 'Prestations, Mariages, Dots & Réceptions', court: 'Prestations', table: 'prestations_ceremonies_danse' },
  module4: { nom: 'Tambours, Instruments & Tenues de Raphia', court: 'Patrimoine', table: 'instruments_tenues_raphia' },
  module5: { nom: 'Cachets, Défraiements & Caisse Troupe', court: 'Caisse Troupe', table: 'caisse_defraiements_troupe_danse' },
} as const;
export type IdModule = keyof typeof MODULES;

/** Opens a module the way a user does at the current width: side bar, bottom bar or "Plus". */
export async function ouvrirModule(page: Page, id: IdModule): Promise<void> {
  const m = MODULES[id];
  const largeur = page.viewportSize()?.width ?? 1280;
  if (largeur >= 1024) {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: m.nom }).click();
  } else if (largeur >= 640) {
    await page.getByRole('navigation', { name: 'Navigation principale' }).getByRole('button', { name: m.court }).click();
  } else if (id === 'module4' || id === 'module5') {
    await page.getByRole('button', { name: 'Plus' }).click();
    await page.getByRole('dialog', { name: 'Menu Plus' }).getByRole('button', { name: m.nom }).click();
  } else {
    await page.getByRole('navigation', { name: 'Navigation mobile' }).getByRole('button', { name: m.court }).click();
  }
  await expect(page.getByRole('heading', { level: 1, name: m.nom })).toBeVisible();
  await expect(page.getByText('Chargement des données locales...')).toHaveCount(0);
}

/** The dashboard's examples button: three records in every module. */
export async function chargerExemples(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
  await expect(page.getByRole('button', { name: 'Charger des exemples (5 modules)' })).toHaveCount(0);
}

/** Stores records as the store would (bookkeeping filled in); the module must be reopened. */
export function ecrireEnregistrements(
  page: Page,
  table: string,
  enregistrements: readonly Record<string, unknown>[],
): Promise<void> {
  return page.evaluate(
    ([nom, t, liste]) =>
      new Promise<void>((resoudre, rejeter) => {
        const ouverture = indexedDB.open(nom);
        ouverture.onerror = () => rejeter(ouverture.error);
        ouverture.onsuccess = () => {
          const base = ouverture.result;
          const tx = base.transaction(t, 'readwrite');
          const magasin = tx.objectStore(t);
          const maintenant = new Date().toISOString();
          for (const e of liste) {
            magasin.put({
              id: crypto.randomUUID(),
              op_uuid: crypto.randomUUID(),
              version_enregistrement: 1,
              cree_le: maintenant,
              modifie_le: maintenant,
              est_exemple: false,
              est_formation: false,
              ...e,
            });
          }
          tx.oncomplete = () => {
            base.close();
            resoudre();
          };
          tx.onerror = () => rejeter(tx.error);
        };
      }),
    [NOM_BASE, table, enregistrements] as const,
  );
}

/** The texts of the list's rows, cell by cell (check box and action columns left out). */
export async function lignes(page: Page): Promise<string[][]> {
  return page.locator('table.liste-module tbody tr:not(.ligne-espaceur)').evaluateAll((trs) =>
    trs.map((tr) =>
      [...tr.querySelectorAll('td')]
        .filter((td) => !td.classList.contains('col-case') && !td.classList.contains('col-actions') && !td.classList.contains('col-menu'))
        .map((td) => (td.textContent ?? '').replace(/\s+/g, ' ').trim()),
    ),
  );
}

/** The indicator cards as label → value. */
export async function indicateurs(page: Page): Promise<Record<string, string>> {
  const cartes = await page.locator('.kpi-carte').evaluateAll((els) =>
    els.map((el) => [
      el.querySelector('.kpi-libelle')?.textContent ?? '',
      (el.querySelector('.kpi-valeur')?.textContent ?? '').replace(/\s+/g, ' '),
    ]),
  );
  return Object.fromEntries(cartes);
}
