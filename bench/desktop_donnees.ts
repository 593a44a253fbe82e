// Shared by the desktop benchmarks: a data folder filled through the real window
// (WebKitWebDriver), and the sign-in of its owner. Packages resolve from ui/ only for
// the entry file that vite-node runs, so the entry hands Vite's `build` in.
import { fileURLToPath } from 'node:url';
import type { build as Construire } from 'vite';
import { BINAIRE, SessionDesktop } from '../ui/e2e/desktop/pilote';

/**
 * The executables to measure: OKAPIX_BINAIRES="avant=/a/okapix-folkora,après=/b/okapix-folkora"
 * compares builds (their runs alternate, so that a slower moment of a busy machine weighs on
 * each alike); otherwise the one executable of the desktop tests.
 */
export function executables(): { nom: string; chemin: string }[] {
  return (process.env.OKAPIX_BINAIRES ?? `exécutable=${BINAIRE}`).split(',').map((paire) => {
    const [nom, ...chemin] = paire.split('=');
    return { nom, chemin: chemin.join('=') };
  });
}

const ENTREE_PAGE = fileURLToPath(new URL('./desktop.page.ts', import.meta.url));
export const PIN = '246810';

/** desktop.page.ts as one ES module text. */
async function codePage(build: typeof Construire): Promise<string> {
  const sortie = await build({
    configFile: false,
    logLevel: 'silent',
    build: { write: false, minify: false, lib: { entry: ENTREE_PAGE, formats: ['es'], fileName: 'page' } },
  });
  for (const resultat of Array.isArray(sortie) ? sortie : [sortie]) {
    if (!('output' in resultat)) continue;
    const entree = resultat.output.find((m) => m.type === 'chunk' && m.isEntry);
    if (entree && entree.type === 'chunk') return entree.code;
  }
  throw new Error('Module de page introuvable dans la sortie de Vite');
}

/** Runs the application once on `env`'s data folder and saves `parModule` records per module. */
export async function remplirDossier(
  env: Record<string, string>,
  parModule: number,
  build: typeof Construire,
): Promise<string> {
  const code = await codePage(build);
  const session = await SessionDesktop.ouvrir(env);
  try {
    await session.attendrePagePrete(60_000);
    // One module per call: each call stays well inside the driver's script time-out.
    let modules = 0;
    let ms = 0;
    for (;;) {
      const issue = await session.executerAsync<{ ok: boolean; valeur?: { ms: number } | null; erreur?: string }>(
        `const [code, indice, n, pin, fin] = arguments;
         (async () => {
           if (!window.__pageBanc) window.__pageBanc = await import(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
           return window.__pageBanc.peupler(indice, n, pin);
         })().then((valeur) => fin({ ok: true, valeur }), (e) => fin({ ok: false, erreur: String(e && e.message || e) }));`,
        [code, modules, parModule, PIN],
      );
      if (!issue.ok) throw new Error(`Remplissage impossible : ${issue.erreur}`);
      if (!issue.valeur) break;
      modules += 1;
      ms += issue.valeur.ms;
    }
    return `${modules} × ${parModule} enregistrements en ${(ms / 1000).toFixed(1)} s`;
  } finally {
    await session.fermer();
  }
}

/** On the sign-in screen: types the owner's PIN on the keypad and waits for the dashboard. */
export async function connecter(session: SessionDesktop): Promise<void> {
  await session.attendreQue("return !!document.querySelector('.pave')", 60_000);
  await session.executerAsync(
    `const [pin, fin] = arguments;
     const image = () => new Promise((r) => requestAnimationFrame(() => r()));
     (async () => {
       for (const chiffre of pin) {
         [...document.querySelectorAll('.pave button')].find((b) => b.textContent.trim() === chiffre).click();
         await image();
       }
       document.querySelector('form.formulaire button[type=submit]').click();
     })().then(() => fin(true));`,
    [PIN],
  );
  await session.attendreQue(
    "return [...document.querySelectorAll('h1')].some((h) => h.textContent.startsWith('Tableau de bord'))",
    60_000,
  );
}
