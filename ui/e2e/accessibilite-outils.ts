// Helpers of the accessibility browser tests: the axe-core audit of the page as it stands,
// the keyboard focus ring of every visible control, and the way to each tool screen.
import AxeBuilder from '@axe-core/playwright';
import { expect, type Page } from '@playwright/test';

/**
 * Findings the design asks for on purpose, each listed once with its reason. A finding
 * matches when its rule is `regle` and the element's markup holds `balise`.
 */
export const EXCEPTIONS: readonly { regle: string; balise: string; raison: string }[] = [
  {
    regle: 'label-content-name-mismatch',
    balise: 'aria-label="Menu principal"',
    raison:
      'The header button on phones and tablets shows "Modules" and is named "Menu principal" by the design, ' +
      'the name of the drawer it opens; the visible word is kept for sighted users and the name for screen readers.',
  },
];

/** Serious and critical problems that count, one line each; the rules that the design keeps are left out. */
const IMPACTS_BLOQUANTS = new Set(['serious', 'critical']);

/**
 * Every axe-core rule (with WCAG 2.5.3 "label in name", still marked experimental, switched
 * on) over the whole page. Returns the serious and critical findings as readable lines,
 * prefixed with `ecran`, so that one run lists every screen's problems at once.
 */
export async function auditer(page: Page, ecran: string): Promise<string[]> {
  // Contrast is read on settled colours: fonts in, theme transitions over.
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  await page.evaluate(() =>
    Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))),
  );
  const resultat = await new AxeBuilder({ page })
    .options({ rules: { 'label-content-name-mismatch': { enabled: true } } })
    .analyze();
  const lignes: string[] = [];
  for (const v of resultat.violations) {
    if (!IMPACTS_BLOQUANTS.has(v.impact ?? '')) continue;
    for (const n of v.nodes) {
      if (EXCEPTIONS.some((e) => e.regle === v.id && n.html.includes(e.balise))) continue;
      const detail = n.any[0]?.message ?? n.all[0]?.message ?? n.none[0]?.message ?? v.help;
      lignes.push(`${ecran}: ${v.id} (${v.impact}) ${n.target.join(' ')} — ${detail}`);
    }
  }
  return lignes;
}

/**
 * Focuses every visible control of the page in turn, as the keyboard would, and returns those
 * whose focus does not show: no `:focus-visible`, or no 2 px outline (on the control, or on
 * the box that draws it through `:focus-within`), or an outline under 3:1 against the colour
 * around it.
 */
export async function anneauxInvisibles(page: Page, ecran: string): Promise<string[]> {
  // A key press first: focus moved by script afterwards shows the way keyboard focus does.
  await page.keyboard.press('Shift');
  const defauts = await page.evaluate(() => {
    const rgba = (texte: string): [number, number, number, number] | null => {
      const m = /rgba?\(([\d.]+)[ ,]+([\d.]+)[ ,]+([\d.]+)(?:[ ,/]+([\d.]+))?\)/.exec(texte);
      return m
        ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])]
        : null;
    };
    const luminance = ([r, g, b]: number[]) => {
      const l = (c: number) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * l(r) + 0.7152 * l(g) + 0.0722 * l(b);
    };
    const rapport = (a: number[], b: number[]) => {
      const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
      return (x + 0.05) / (y + 0.05);
    };
    /** The first opaque background behind `el` (the page's own when none). */
    const fondDerriere = (el: Element | null): number[] => {
      for (let e = el; e; e = e.parentElement) {
        const c = rgba(getComputedStyle(e).backgroundColor);
        if (c && c[3] === 1) return c;
      }
      return rgba(getComputedStyle(document.body).backgroundColor) ?? [255, 255, 255, 1];
    };
    const anneau = (el: Element) => {
      const s = getComputedStyle(el);
      return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2 ? s : null;
    };
    const nom = (el: Element) =>
      `${el.tagName.toLowerCase()} « ${(el.getAttribute('aria-label') ?? el.textContent ?? '').trim().slice(0, 40)} »`;

    // An open modal dialog is all the keyboard reaches: the page behind it is left out.
    const modales = document.querySelectorAll('[aria-modal="true"]');
    const portee = modales.length > 0 ? modales[modales.length - 1] : document;
    const controles = [
      ...portee.querySelectorAll<HTMLElement>(
        'a[href], button:not(:disabled), input:not(:disabled):not([type=hidden]), select:not(:disabled), textarea:not(:disabled), summary, [tabindex]:not([tabindex="-1"])',
      ),
    ].filter(
      (el) =>
        el.checkVisibility({ visibilityProperty: true }) &&
        el.getClientRects().length > 0 &&
        !el.closest('[inert]'),
    );
    const avant = document.activeElement;
    const defauts: string[] = [];
    for (const el of controles) {
      el.focus({ preventScroll: true });
      if (document.activeElement !== el) continue; // not focusable after all (a hidden file input…)
      if (!el.matches(':focus-visible')) {
        defauts.push(`${nom(el)}: focus not shown as keyboard focus`);
        continue;
      }
      const porteur = [el, el.parentElement, el.parentElement?.parentElement].find(
        (e) => !!e && (e === el || e.matches(':focus-within')) && anneau(e) !== null,
      );
      if (!porteur) {
        defauts.push(`${nom(el)}: no 2 px outline`);
        continue;
      }
      const couleur = rgba(anneau(porteur)!.outlineColor);
      const fond = fondDerriere(porteur.parentElement);
      if (!couleur || rapport(couleur, fond) < 3) {
        defauts.push(
          `${nom(el)}: outline ${anneau(porteur)!.outlineColor} on ${fond.join(',')} under 3:1`,
        );
      }
    }
    // Focus goes back where it was: a dialog's trap and Escape listen inside the dialog.
    if (avant instanceof HTMLElement && avant !== document.body)
      avant.focus({ preventScroll: true });
    else (document.activeElement as HTMLElement | null)?.blur();
    return defauts;
  });
  return defauts.map((d) => `${ecran}: ${d}`);
}

/**
 * Puts the page at `taille` in `theme` from its first load on, and gives the check of one
 * screen (audit and focus rings), whose findings gather in `constats` for one assertion at the end.
 */
export async function preparerAudit(
  page: Page,
  theme: 'clair' | 'sombre',
  taille: { width: number; height: number },
) {
  await page.setViewportSize(taille);
  await page.addInitScript((t) => localStorage.setItem('okapix-theme', t), theme);
  const constats: string[] = [];
  const verifier = async (ecran: string) => {
    constats.push(...(await auditer(page, ecran)), ...(await anneauxInvisibles(page, ecran)));
  };
  return { constats, verifier };
}

/** Opens a tool screen: side bar entry on desktops, modules drawer entry on phones (titled in the context bar). */
export async function ouvrirOutil(
  page: Page,
  cote: string,
  tiroir: string,
  titre: string,
): Promise<void> {
  if ((page.viewportSize()?.width ?? 1280) >= 1024) {
    const entree = page
      .getByRole('navigation', { name: 'Navigation principale' })
      .getByRole('button', { name: cote, exact: true });
    await entree.click();
    await expect(entree).toHaveAttribute('aria-current', 'page');
  } else {
    await page.getByRole('button', { name: 'Menu principal' }).click();
    await page
      .getByRole('dialog', { name: 'Menu principal' })
      .getByRole('button', { name: tiroir, exact: true })
      .click();
    await expect(page.getByRole('heading', { level: 1, name: titre })).toBeVisible();
  }
  await expect(page.getByText('Chargement des données locales...')).toHaveCount(0);
}
