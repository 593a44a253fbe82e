// List headers of the five modules: a long label never hides its sort marker, at every width.
import { expect, test, type Locator, type Page } from '@playwright/test';
import { creerProprietaire, TAILLES } from './outils';
import { chargerExemples, MODULES, ouvrirModule, type IdModule } from './espace-outils';

const MARQUE = /\[A-Z\]|\[Z-A\]|▲|▼/;

/**
 * Where the header's texts stand against the clipped box of its sort button: whether the
 * first letter of the label and the whole sort marker are painted inside it.
 */
function lecture(th: Locator): Promise<{ libelle: boolean; marque: boolean; texte: string }> {
  return th.evaluate((el, source) => {
    const marque = new RegExp(source);
    const bouton = el.querySelector('button');
    if (!bouton) return { libelle: false, marque: false, texte: '' };
    const cadre = bouton.getBoundingClientRect();
    const cellule = el.getBoundingClientRect();
    const dedans = (r: DOMRect) =>
      r.width > 0 &&
      r.left >= Math.max(cadre.left, cellule.left) - 1 &&
      r.right <= Math.min(cadre.right, cellule.right) + 1 &&
      r.top >= cadre.top - 1 &&
      r.bottom <= cadre.bottom + 1;
    const textes: Text[] = [];
    const marche = document.createTreeWalker(bouton, NodeFilter.SHOW_TEXT);
    for (let n = marche.nextNode(); n; n = marche.nextNode()) textes.push(n as Text);
    const plage = (n: Text, debut: number, fin: number) => {
      const r = document.createRange();
      r.setStart(n, debut);
      r.setEnd(n, fin);
      return r.getBoundingClientRect();
    };
    const premier = textes.find((n) => (n.textContent ?? '').trim() !== '');
    const debutLibelle = premier ? (premier.textContent ?? '').search(/\S/) : -1;
    let marqueVue = false;
    for (const n of textes) {
      const t = n.textContent ?? '';
      const i = t.search(marque);
      if (i >= 0) marqueVue = dedans(plage(n, i, t.trimEnd().length));
    }
    return {
      libelle: premier !== undefined && dedans(plage(premier, debutLibelle, debutLibelle + 1)),
      marque: marqueVue,
      texte: (bouton.textContent ?? '').replace(/\s+/g, ' ').trim(),
    };
  }, MARQUE.source);
}

/** Sorts by every column in turn and checks that its header shows its label and its marker. */
async function verifierEntetes(page: Page, id: IdModule): Promise<void> {
  await ouvrirModule(page, id);
  const entetes = page.locator('table.liste-module thead th:not(.col-case):not(.col-actions):not(.col-menu)');
  const n = await entetes.count();
  expect(n).toBeGreaterThan(0);
  for (let i = 0; i < n; i += 1) {
    const th = entetes.nth(i);
    // the default sort column is already marked; one click marks any other
    if (!MARQUE.test((await th.textContent()) ?? '')) await th.getByRole('button').click();
    await expect(th).toHaveText(MARQUE);
    const vu = await lecture(th);
    expect.soft(vu, `${id}, column ${i + 1}: « ${vu.texte} »`).toMatchObject({ libelle: true, marque: true });
    // each sorted header as the eye sees it, to be looked at
    await page.locator('table.liste-module thead').screenshot({ path: test.info().outputPath(`entetes-${id}-${i + 1}.png`) });
  }
}

for (const [taille, vue] of Object.entries(TAILLES)) {
  test.describe(`list headers at ${vue.width} px`, () => {
    test.use({ viewport: vue });

    test(`every module's sorted header keeps its marker in view (${taille})`, async ({ page }) => {
      await creerProprietaire(page);
      await chargerExemples(page);
      for (const id of Object.keys(MODULES) as IdModule[]) await verifierEntetes(page, id);
    });
  });
}
