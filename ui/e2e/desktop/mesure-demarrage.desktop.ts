// Start-up timings exist only on demand: with OKAPIX_MESURE_DEMARRAGE=1 the executable
// prints one report line on standard error once the page has painted its first screen;
// without it the page has no flag and the host does not know the report's command.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BINAIRE, SessionDesktop } from './pilote';

const RAPPORT =
  /^Démarrage mesuré \(ms depuis le lancement du processus\) : main (\d+|\?) ; fenêtre affichée \d+ ; page chargée \d+ ; premier écran peint \d+$/m;

interface Issue {
  ok: boolean;
  valeur?: unknown;
  erreur?: string;
}

const INVOKE = `
  const [commande, fin] = arguments;
  window.__OKAPIX__.core.invoke(commande, {})
    .then((valeur) => fin({ ok: true, valeur }), (e) => fin({ ok: false, erreur: e instanceof Error ? e.message : String(e) }));`;

/** The first titled screen is in the page and a frame holding it has been painted. */
const PREMIER_ECRAN_PEINT = `
  const fin = arguments[0];
  const attendre = () => document.querySelector('#root h1')
    ? requestAnimationFrame(() => requestAnimationFrame(() => fin(true)))
    : requestAnimationFrame(attendre);
  attendre();`;

describe('mesure du démarrage', () => {
  let dossier: string;
  let numero = 0;
  const environnement = (mesure: string) => {
    numero += 1;
    return {
      OKAPIX_MESURE_DEMARRAGE: mesure,
      OKAPIX_DATA_DIR: join(dossier, `donnees-${numero}`),
      USERPROFILE: join(dossier, 'profil'),
      LOCALAPPDATA: join(dossier, 'local'),
    };
  };

  beforeAll(() => {
    dossier = mkdtempSync(join(tmpdir(), 'okapix-mesure-'));
  });
  afterAll(() => {
    if (dossier) rmSync(dossier, { recursive: true, force: true });
  });

  it('prints one report line on standard error when the variable asks for it', async () => {
    const application = spawn(BINAIRE, [], {
      env: { ...process.env, ...environnement('1') },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let erreurs = '';
    application.stderr.setEncoding('utf8');
    const fin = new Promise<number | null>((ok) => application.once('exit', (code) => ok(code)));
    try {
      const rapport = await new Promise<boolean>((ok) => {
        const delai = setTimeout(() => ok(false), 60_000);
        application.stderr.on('data', (morceau: string) => {
          erreurs += morceau;
          if (RAPPORT.test(erreurs)) {
            clearTimeout(delai);
            ok(true);
          }
        });
        void fin.then(() => {
          clearTimeout(delai);
          ok(RAPPORT.test(erreurs));
        });
      });
      expect(rapport, erreurs).toBe(true);
    } finally {
      application.kill('SIGTERM');
    }
    const code = await Promise.race([fin, new Promise<'délai'>((ok) => setTimeout(() => ok('délai'), 10_000))]);
    if (code === 'délai') application.kill('SIGKILL');
    expect(code).toBe(0);
    expect(erreurs.match(/Démarrage mesuré/g)).toHaveLength(1);
  });

  it.each([
    ['without the variable', '', { drapeau: false, issue: { ok: false, erreur: 'Commande native inconnue : « signaler_premier_ecran ».' } }],
    ['with another value than 1', '0', { drapeau: false, issue: { ok: false, erreur: 'Commande native inconnue : « signaler_premier_ecran ».' } }],
    ['with the variable', '1', { drapeau: true, issue: { ok: true, valeur: null } }],
  ])('%s: the page flag and the report command as the host knows them', async (_cas, valeur, attendu) => {
    const session = await SessionDesktop.ouvrir(environnement(valeur));
    try {
      await session.attendrePagePrete();
      expect(await session.executerAsync<boolean>(PREMIER_ECRAN_PEINT)).toBe(true);
      expect(await session.executer<boolean>("return window.__OKAPIX_MESURE_DEMARRAGE__ === true")).toBe(attendu.drapeau);
      expect(await session.executerAsync<Issue>(INVOKE, ['signaler_premier_ecran'])).toEqual(attendu.issue);
    } finally {
      await session.fermer();
    }
  });
});
