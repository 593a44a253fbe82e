// Memory of the desktop application at scale: 5 × 10,000 records (with their journal)
// filled once through WebKitWebDriver, then the application started again on that
// folder, the owner signed in and each module opened once (its first rows painted).
// Prints VmRSS and PSS (smaps_rollup) of every process of the tree: the application,
// WebKitWebProcess, WebKitNetworkProcess. PSS shares the pages the processes have in
// common (libraries) instead of counting them in each, so its total is the honest one.
// Run under Xvfb: bash bench/memoire_modules.sh
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { CATALOGUE } from '../ui/engine/catalogue';
import { SessionDesktop, arbreProcessus, attendre } from '../ui/e2e/desktop/pilote';
import { connecter, remplirDossier } from './desktop_donnees';

const PAR_MODULE = Number(process.env.OKAPIX_BENCH_PAR_MODULE ?? 10_000);

function kio(pid: number, fichier: string, champ: string): number {
  try {
    const ligne = readFileSync(`/proc/${pid}/${fichier}`, 'utf8')
      .split('\n')
      .find((l) => l.startsWith(`${champ}:`));
    return ligne ? Number(ligne.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

function nom(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

const mio = (k: number) => `${(k / 1024).toFixed(1)} Mio`;

function memoire(pid: number): string {
  const lignes = arbreProcessus(pid).map((p) => ({
    nom: nom(p),
    rss: kio(p, 'status', 'VmRSS'),
    pss: kio(p, 'smaps_rollup', 'Pss'),
    anonyme: kio(p, 'smaps_rollup', 'Pss_Anon'),
  }));
  const somme = (cle: 'rss' | 'pss' | 'anonyme') => lignes.reduce((s, l) => s + l[cle], 0);
  return [
    ...lignes.map((l) => `  ${l.nom.padEnd(22)} RSS ${mio(l.rss).padStart(11)}  PSS ${mio(l.pss).padStart(11)}  (dont anonyme ${mio(l.anonyme)})`),
    `  ${'total'.padEnd(22)} RSS ${mio(somme('rss')).padStart(11)}  PSS ${mio(somme('pss')).padStart(11)}  (dont anonyme ${mio(somme('anonyme'))})`,
  ].join('\n');
}

const dossier = mkdtempSync(join(tmpdir(), 'okapix-memoire-'));
const env = {
  USERPROFILE: join(dossier, 'profil'),
  LOCALAPPDATA: join(dossier, 'local'),
  OKAPIX_DATA_DIR: join(dossier, 'donnees'),
};
try {
  console.log(`Dossier : ${await remplirDossier(env, PAR_MODULE, build)} (par WebKitWebDriver)`);
  const session = await SessionDesktop.ouvrir(env);
  try {
    if (!session.pidApplication) throw new Error("processus de l'application introuvable");
    await session.attendrePagePrete(60_000);
    await connecter(session);
    await attendre(2000); // the dashboard's counts
    console.log(`Tableau de bord affiché :\n${memoire(session.pidApplication)}`);
    for (const module of CATALOGUE) {
      await session.executer(
        `const nom = arguments[0];
         [...document.querySelectorAll('nav[aria-label="Navigation principale"] button')]
           .find((b) => b.textContent.trim().startsWith(nom)).click();`,
        [module.nom],
      );
      await session.attendreQue(
        `const bouton = [...document.querySelectorAll('nav[aria-label="Navigation principale"] button')]
           .find((b) => b.textContent.trim().startsWith(${JSON.stringify(module.nom)}));
         return bouton.getAttribute('aria-current') === 'page'
           && !!document.querySelector('table.liste-module tbody tr:not(.ligne-espaceur)');`,
        60_000,
      );
    }
    await attendre(2000); // let the last module settle
    console.log(`Après l'ouverture des ${CATALOGUE.length} modules (${PAR_MODULE} enregistrements chacun) :\n${memoire(session.pidApplication)}`);
  } finally {
    await session.fermer();
  }
  console.log(`Charge moyenne de la machine : ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
} finally {
  rmSync(dossier, { recursive: true, force: true });
}
