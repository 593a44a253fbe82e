// Start-up as a user waits for it, without WebDriver: the real executable runs with
// OKAPIX_MESURE_DEMARRAGE=1 and prints, on standard error, the time from its process's
// start to the window shown, the page loaded and the first screen painted. Five runs on
// a fresh data folder and five on a used one (owner account, 5 × 2,000 records with their
// journal, filled once beforehand through WebKitWebDriver), one warm-up run not counted.
// Run under Xvfb: bash bench/demarrage_sans_pilote.sh
// OKAPIX_BINAIRES compares builds (see desktop_donnees.ts).
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { attendre, processusVivant } from '../ui/e2e/desktop/pilote';
import { executables, remplirDossier } from './desktop_donnees';

const ESSAIS = 5;
const PAR_MODULE = Number(process.env.OKAPIX_BENCH_PAR_MODULE ?? 2000);
const DELAI_MS = 60_000;
const LIGNE = /main (\d+|\?) ; fenêtre affichée (\d+|\?) ; page chargée (\d+|\?) ; premier écran peint (\d+)/;

interface Essai {
  main: number;
  fenetre: number;
  page: number;
  ecran: number;
  /** From this script's spawn to the report line read: the same path seen from outside. */
  exterieur: number;
}

/** Starts the executable, waits for its report line, then ends it. */
async function essai(binaire: string, env: Record<string, string>): Promise<Essai> {
  const debut = performance.now();
  const application = spawn(binaire, [], {
    env: { ...process.env, ...env, OKAPIX_MESURE_DEMARRAGE: '1' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  try {
    const ligne = await new Promise<RegExpExecArray>((resoudre, rejeter) => {
      let texte = '';
      const minuterie = setTimeout(() => rejeter(new Error(`pas de mesure en ${DELAI_MS} ms : ${texte}`)), DELAI_MS);
      application.stderr.setEncoding('utf8');
      application.stderr.on('data', (morceau: string) => {
        texte += morceau;
        const trouve = LIGNE.exec(texte);
        if (trouve) {
          clearTimeout(minuterie);
          resoudre(trouve);
        }
      });
      application.once('exit', (code) => {
        clearTimeout(minuterie);
        rejeter(new Error(`fin du programme (code ${code}) sans mesure : ${texte}`));
      });
    });
    const exterieur = performance.now() - debut;
    const n = (i: number) => (ligne[i] === '?' ? Number.NaN : Number(ligne[i]));
    return { main: n(1), fenetre: n(2), page: n(3), ecran: n(4), exterieur };
  } finally {
    // The window closes on SIGTERM; its web processes end with it.
    application.kill('SIGTERM');
    const limite = Date.now() + 10_000;
    while (application.pid && processusVivant(application.pid) && Date.now() < limite) await attendre(50);
    if (application.pid && processusVivant(application.pid)) application.kill('SIGKILL');
  }
}

const mediane = (valeurs: number[]) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];

function resume(nom: string, essais: Essai[]): string {
  const colonne = (cle: keyof Essai) => essais.map((e) => e[cle].toFixed(0)).join(', ');
  return [
    `${nom} (${essais.length} essais, ms depuis le lancement du processus) :`,
    `  avant main           ${colonne('main')}  → médiane ${mediane(essais.map((e) => e.main)).toFixed(0)}`,
    `  fenêtre affichée     ${colonne('fenetre')}  → médiane ${mediane(essais.map((e) => e.fenetre)).toFixed(0)}`,
    `  page chargée         ${colonne('page')}  → médiane ${mediane(essais.map((e) => e.page)).toFixed(0)}`,
    `  premier écran peint  ${colonne('ecran')}  → médiane ${mediane(essais.map((e) => e.ecran)).toFixed(0)}`,
    `  vu de l'extérieur    ${colonne('exterieur')}  → médiane ${mediane(essais.map((e) => e.exterieur)).toFixed(0)}`,
  ].join('\n');
}

const binaires = executables().map((b) => ({ ...b, neufs: [] as Essai[], utilises: [] as Essai[] }));

const dossier = mkdtempSync(join(tmpdir(), 'okapix-demarrage-'));
const commun = { USERPROFILE: join(dossier, 'profil'), LOCALAPPDATA: join(dossier, 'local') };
try {
  const utilise = { ...commun, OKAPIX_DATA_DIR: join(dossier, 'utilise') };
  console.log(`Dossier utilisé : ${await remplirDossier(utilise, PAR_MODULE, build)} (par WebKitWebDriver)`);
  for (const b of binaires) await essai(b.chemin, { ...commun, OKAPIX_DATA_DIR: join(dossier, `chauffe-${b.nom}`) });
  // Alternated, so that a slower moment of the machine weighs on every case.
  for (let i = 0; i < ESSAIS; i += 1) {
    for (const b of binaires) {
      b.neufs.push(await essai(b.chemin, { ...commun, OKAPIX_DATA_DIR: join(dossier, `neuf-${b.nom}-${i}`) }));
      b.utilises.push(await essai(b.chemin, utilise));
    }
  }
  for (const b of binaires) {
    console.log(`== ${b.nom} : ${b.chemin}`);
    console.log(resume('Dossier de données neuf', b.neufs));
    console.log(resume(`Dossier utilisé (${PAR_MODULE} enregistrements par module)`, b.utilises));
  }
  console.log(`Charge moyenne de la machine : ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
} finally {
  rmSync(dossier, { recursive: true, force: true });
}
