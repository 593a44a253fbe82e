// Desktop start-up benchmark: time from asking WebKitWebDriver for a session
// (which starts the executable) to the page being ready (embedded page loaded,
// #root present, bridge injected), median of 5 runs; memory of the running
// process tree; size of the executable. Run under Xvfb:
//   bash bench/desktop_startup.sh
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BINAIRE, SessionDesktop, attendre } from '../ui/e2e/desktop/pilote';
import { memoireArbre } from './memoire_processus';

const ESSAIS = 5;

function mediane(valeurs: number[]): number {
  const triees = [...valeurs].sort((a, b) => a - b);
  return triees[Math.floor(triees.length / 2)];
}

const dossier = mkdtempSync(join(tmpdir(), 'okapix-bench-'));
const durees: number[] = [];
const sessions: number[] = [];
let memoire = '';
try {
  for (let i = 0; i < ESSAIS; i += 1) {
    // A fresh data folder each time: a first start, the slowest case.
    const env = { OKAPIX_DATA_DIR: join(dossier, `donnees-${i}`), USERPROFILE: join(dossier, 'profil') };
    const debut = performance.now();
    const session = await SessionDesktop.ouvrir(env);
    sessions.push(performance.now() - debut);
    try {
      await session.attendrePagePrete(60_000);
      durees.push(performance.now() - debut);
      if (i === ESSAIS - 1 && session.pidApplication) {
        await attendre(2000); // let the page settle
        memoire = memoireArbre(session.pidApplication);
      }
    } finally {
      await session.fermer();
    }
  }
} finally {
  rmSync(dossier, { recursive: true, force: true });
}

const taille = statSync(BINAIRE).size;
const copie = join(tmpdir(), `okapix-folkora-strip-${process.pid}`);
let tailleStrip = 0;
try {
  execFileSync('strip', ['-o', copie, BINAIRE]);
  tailleStrip = statSync(copie).size;
} finally {
  rmSync(copie, { force: true });
}

console.log(`Démarrage jusqu'à la page prête (${ESSAIS} essais, ms) : ${durees.map((d) => d.toFixed(0)).join(', ')}`);
console.log(`Médiane : ${mediane(durees).toFixed(0)} ms (dont session WebDriver établie : médiane ${mediane(sessions).toFixed(0)} ms)`);
console.log(`Charge moyenne de la machine pendant la mesure : ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
console.log(`Mémoire de l'arbre de processus, page prête :\n${memoire}`);
console.log(`Exécutable : ${(taille / 1048576).toFixed(1)} Mio (${(tailleStrip / 1048576).toFixed(1)} Mio sans symboles de débogage)`);
