// The window's bridge and navigation policy in the real desktop application: only the
// bridge of the application's own top-level page reaches the native commands, the view
// never leaves the application's pages nor opens windows, and the page runs without eval
// (the user interface's own work — PDF in its worker, CSV export — included).
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MODULE1 } from '../../engine/catalogue/artistes';
import { attendreTable, attendreTexte, cliquer, remplir } from './ecran-bureau';
import { attendre, SessionDesktop } from './pilote';

const ATTENTE_UI_MS = 20_000;
const REFUS_CADRE = 'Appel natif refusé : cadre non autorisé.';

// The old bridge's message format: a JSON text posted straight to the channel.
const MESSAGE_ENREGISTRER = JSON.stringify({
  commande: 'enregistrer_fichier_local',
  arguments: { dossierApp: 'OKAPIX Folkora Pro', nomFichier: 'intrus.csv', contenuBase64: 'QUJD', ouvrirApres: false },
});

// Posts one value to the channel directly, as a script of the page could.
const POSTER = `
  const [valeur, fin] = arguments;
  window.webkit.messageHandlers.okapix.postMessage(valeur)
    .then((v) => fin({ ok: true, valeur: v === undefined ? null : v }), (e) => fin({ ok: false, erreur: e.message }));`;

// A frame of the page (sandboxed: an origin of its own) posts to the channel and
// tries to reach the page's bridge; it reports back to the page.
const CADRE_SANDBOX = `
  const [message, fin] = arguments;
  const ecouter = (e) => {
    if (!e.data || e.data.essaiCadre !== true) return;
    window.removeEventListener('message', ecouter);
    fin(e.data);
  };
  window.addEventListener('message', ecouter);
  const cadre = document.createElement('iframe');
  cadre.sandbox = 'allow-scripts';
  cadre.srcdoc = '<script>' +
    'const envoyer = (r) => parent.postMessage(Object.assign({ essaiCadre: true }, r), "*");' +
    'let pont; try { pont = typeof parent.__OKAPIX__; } catch (e) { pont = e.name; }' +
    'const canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.okapix;' +
    'if (!canal) envoyer({ pont, canal: false });' +
    'else canal.postMessage(' + JSON.stringify(message) + ').then(' +
    '(v) => envoyer({ pont, canal: true, ok: true, valeur: String(v) }),' +
    '(e) => envoyer({ pont, canal: true, ok: false, erreur: e.message }));' +
    '</script>';
  document.body.appendChild(cadre);`;

// Frames asked to show other pages, and one asked to show an asset of the application;
// once that one has loaded, the others are looked at: a refused frame stays on its empty
// document, which the page can read (another page's would be out of its reach).
const CADRES = `
  const [refusees, permise, fin] = arguments;
  const messages = [];
  window.addEventListener('message', (e) => messages.push(String(e.data)));
  const cadres = refusees.map((adresse) => {
    const cadre = document.createElement('iframe');
    cadre.src = adresse;
    return cadre;
  });
  const temoin = document.createElement('iframe');
  temoin.src = permise;
  temoin.onload = () => {
    const lieu = (c) => { try { return c.contentWindow.location.href; } catch (e) { return 'inaccessible : ' + e.name; } };
    fin({
      temoin: lieu(temoin),
      refusees: cadres.map((c, i) => ({ adresse: refusees[i], lieu: lieu(c) })),
      messages,
    });
    [...cadres, temoin].forEach((c) => c.remove());
  };
  document.body.append(...cadres, temoin);`;

// Asks the top-level page to go elsewhere, then makes a round trip through the bridge:
// the host decides the navigation before it answers the next message of the page.
const NAVIGUER = `
  const [adresse, fin] = arguments;
  location.href = adresse;
  window.__OKAPIX__.core.invoke('etat_serveur_wifi', {})
    .then(() => fin({ lieu: location.href, titre: document.title }), (e) => fin({ erreur: e.message }));`;

// Opens the first window of a module of the side bar.
const ENTREE_NAVIGATION = `
  const [debut] = arguments;
  const nav = document.querySelector('nav[aria-label="Navigation principale"]');
  return nav ? [...nav.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(debut)) ?? null : null;`;

describe('pont natif et politique de la fenêtre', () => {
  let dossier: string;
  let profil: string;
  let session: SessionDesktop;
  const documents = () => join(profil, 'Documents', 'OKAPIX Folkora Pro');

  beforeAll(async () => {
    dossier = mkdtempSync(join(tmpdir(), 'okapix-pont-'));
    profil = join(dossier, 'profil');
    mkdirSync(profil);
    session = await SessionDesktop.ouvrir({
      USERPROFILE: profil,
      LOCALAPPDATA: join(dossier, 'local'),
      OKAPIX_DATA_DIR: join(dossier, 'donnees'),
    });
    await session.attendrePagePrete();
  });

  afterAll(async () => {
    await session?.fermer();
    if (dossier) rmSync(dossier, { recursive: true, force: true });
  });

  it('answers only its own bridge: a message posted around it is refused and runs nothing', async () => {
    const cas: [string, unknown][] = [
      ['the old format, a JSON text', MESSAGE_ENREGISTRER],
      ['no secret', { message: MESSAGE_ENREGISTRER }],
      ['a forged secret', { jeton: '0123456789abcdef0123456789abcdef', message: MESSAGE_ENREGISTRER }],
      ['an empty secret', { jeton: '', message: MESSAGE_ENREGISTRER }],
      ['a number', 42],
    ];
    for (const [nom, valeur] of cas) {
      expect(await session.executerAsync(POSTER, [valeur]), nom).toEqual({ ok: false, erreur: REFUS_CADRE });
    }
    expect(existsSync(join(profil, 'Documents'))).toBe(false);
    // The page's own bridge still answers.
    expect(
      await session.executerAsync(
        "const fin = arguments[0]; window.__OKAPIX__.core.invoke('arreter_serveur_wifi', {}).then((v) => fin({ ok: true, valeur: v }), (e) => fin({ ok: false, erreur: e.message }));",
      ),
    ).toEqual({ ok: true, valeur: null });
  });

  it('refuses a script in a frame of the page, which cannot reach the bridge either', async () => {
    for (const message of [MESSAGE_ENREGISTRER, { message: MESSAGE_ENREGISTRER }]) {
      const r = await session.executerAsync<Record<string, unknown>>(CADRE_SANDBOX, [message]);
      expect(r).toMatchObject({ pont: 'SecurityError' });
      // Either the frame has no channel at all, or the host refuses it.
      if (r.canal) expect(r).toMatchObject({ ok: false, erreur: REFUS_CADRE });
    }
    expect(existsSync(join(profil, 'Documents'))).toBe(false);
  });

  it('never leaves the application: other pages and new windows are refused', async () => {
    for (const adresse of [
      'data:text/html,<title>autre</title>',
      'https://www.okapix.africa/',
      'file:///etc/hostname',
    ]) {
      expect(await session.executerAsync(NAVIGUER, [adresse]), adresse).toEqual({
        lieu: 'okapix://localhost/index.html',
        titre: 'OKAPIX Folkora Pro',
      });
    }

    const cadres = await session.executerAsync<{
      temoin: string;
      refusees: { adresse: string; lieu: string }[];
      messages: string[];
    }>(CADRES, [
      ['data:text/html,<script>parent.postMessage("autre page","*")</script>', 'https://wa.me/242065000000'],
      'okapix://localhost/favicon.svg',
    ]);
    expect(cadres.temoin).toBe('okapix://localhost/favicon.svg');
    expect(cadres.refusees.map((r) => r.lieu)).toEqual(['about:blank', 'about:blank']);
    expect(cadres.messages).toEqual([]);

    // window.open answers null: no window is created, whatever the address.
    expect(
      await session.executer<string[]>(
        "return ['https://wa.me/242065000000', 'okapix://localhost/index.html', ''].map((a) => String(window.open(a, '_blank')))",
      ),
    ).toEqual(['null', 'null', 'null']);
    expect(await session.executer('return location.href')).toBe('okapix://localhost/index.html');
  });

  it('runs without eval, and the CSV export and the PDF in its worker still work', async () => {
    // Every refusal of the policy is noted, and the PDF worker's answers are counted (the
    // page falls back to its own thread when no worker can run).
    await session.executer(`
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
      window.__reponsesTravailleur = 0;
      const Travailleur = window.Worker;
      window.Worker = class extends Travailleur {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', () => { window.__reponsesTravailleur += 1; });
        }
      };`);

    await remplir(session, 'Code PIN personnel (6 chiffres) *', '246810');
    await cliquer(session, 'Créer le compte et démarrer');
    await attendreTexte(session, 'Tableau de bord — ', ATTENTE_UI_MS);
    await cliquer(session, 'Charger des exemples (5 modules)');
    await attendreTable(session, MODULE1.table, (l) => l.length === 3, ATTENTE_UI_MS);
    await session.cliquer(await session.element(ENTREE_NAVIGATION, [MODULE1.nom]));

    // CSV: the phone numbers that begin with "+" are written behind an apostrophe.
    await cliquer(session, 'CSV');
    await attendreTexte(session, '3 ligne(s) CSV exportée(s).', ATTENTE_UI_MS);
    const csv = readdirSync(documents()).find((n) => /^module1-\d\d-\d\d-\d{4}\.csv$/.test(n));
    expect(csv).toBeDefined();
    const lignes = readFileSync(join(documents(), csv ?? ''), 'utf8').slice(1).split('\r\n');
    expect(lignes).toHaveLength(4);
    expect(lignes[1].split(';')[4]).toBe("'+242 06 111 22 33 · Bacongo");

    // PDF: made in its worker (pdfmake and its fonts), saved through the bridge.
    await cliquer(session, 'PDF / Imprimer la liste');
    await cliquer(session, 'Enregistrer PDF');
    const limite = Date.now() + ATTENTE_UI_MS;
    let pdf: string | undefined;
    while (!pdf && Date.now() < limite) {
      pdf = readdirSync(documents()).find((n) => n.endsWith('.pdf'));
      if (!pdf) await attendre(100);
    }
    expect(pdf).toBeDefined();
    expect(readFileSync(join(documents(), pdf ?? '')).subarray(0, 5).toString('latin1')).toBe('%PDF-');
    expect(await session.executer('return window.__reponsesTravailleur')).toBeGreaterThan(0);
    expect(await session.executer('return window.__violations')).toEqual([]);

    // The policy forbids eval in every form.
    expect(
      await session.executer<string[]>(`
        const essais = [() => eval('1 + 1'), () => new Function('return 1')()];
        return essais.map((f) => { try { f(); return 'permis'; } catch (e) { return e.name; } });`),
    ).toEqual(['EvalError', 'EvalError']);
  });
});
