// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { definirNomProduit, dossierApplication, enregistrerFichier } from './files';

definirNomProduit('OKAPIX Folkora Pro');

type Globaux = Record<string, unknown>;
const globaux = globalThis as Globaux;

afterEach(() => {
  delete globaux.__OKAPIX__;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('dossierApplication', () => {
  it.each([
    ['OKAPIX Folkora Pro', 'OKAPIX Folkora Pro'],
    ['Été à Café', 'Ete a Cafe'],
    ['  Ça-va_1 ', 'Ca-va_1'],
    ['Rapport/2026: final.pdf', 'Rapport2026 finalpdf'],
    ['!!! ???', 'OKAPIX'],
    ['', 'OKAPIX'],
  ])('%j gives %j', (nom, attendu) => {
    expect(dossierApplication(nom)).toBe(attendu);
  });

  it('uses the product name by default', () => {
    expect(dossierApplication()).toBe('OKAPIX Folkora Pro');
  });
});

describe('enregistrerFichier with the native bridge', () => {
  it('sends the four named arguments (no media type) and reports the path', async () => {
    const invoke = vi.fn().mockResolvedValue('/home/u/Documents/OKAPIX Folkora Pro/a.pdf');
    globaux.__OKAPIX__ = { core: { invoke } };
    const resultat = await enregistrerFichier('a.pdf', 'application/pdf', 'QUJD');
    expect(invoke).toHaveBeenCalledWith('enregistrer_fichier_local', {
      dossierApp: 'OKAPIX Folkora Pro',
      nomFichier: 'a.pdf',
      contenuBase64: 'QUJD',
      ouvrirApres: false,
    });
    expect(resultat).toEqual({
      ok: true,
      chemin: '/home/u/Documents/OKAPIX Folkora Pro/a.pdf',
      message: 'Fichier enregistré dans : /home/u/Documents/OKAPIX Folkora Pro/a.pdf',
    });
  });

  it('passes the open-after flag', async () => {
    const invoke = vi.fn().mockResolvedValue('/x/b.csv');
    globaux.__OKAPIX__ = { core: { invoke } };
    await enregistrerFichier('b.csv', 'text/csv', 'QUI=', true);
    expect(invoke.mock.calls[0][1]).toMatchObject({ ouvrirApres: true });
  });

  it.each([
    [new Error('Caractère base64 invalide'), "Échec d'enregistrement Windows : Caractère base64 invalide"],
    [
      'Création dossier impossible : Permission denied',
      "Échec d'enregistrement Windows : Création dossier impossible : Permission denied",
    ],
  ])('turns the rejection %o into a message', async (erreur, message) => {
    globaux.__OKAPIX__ = { core: { invoke: vi.fn().mockRejectedValue(erreur) } };
    await expect(enregistrerFichier('c.pdf', 'application/pdf', 'QU JD')).resolves.toEqual({ ok: false, message });
  });
});

describe('enregistrerFichier without the bridge (browser download)', () => {
  let creer: ReturnType<typeof vi.fn>;
  let liberer: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    creer = vi.fn().mockReturnValue('blob:okapix/1');
    liberer = vi.fn();
    Object.assign(URL, { createObjectURL: creer, revokeObjectURL: liberer });
  });

  it('downloads the exact bytes under the file name and releases the address 1.5 s later', async () => {
    vi.useFakeTimers();
    const clics: { download: string; href: string; attache: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clics.push({ download: this.download, href: this.href, attache: document.body.contains(this) });
    });
    const resultat = await enregistrerFichier('Etat.csv', 'text/csv', 'QUJD');
    expect(resultat).toEqual({ ok: true, chemin: 'Etat.csv', message: 'Fichier « Etat.csv » téléchargé.' });
    expect(clics).toEqual([{ download: 'Etat.csv', href: 'blob:okapix/1', attache: true }]);
    expect(document.querySelectorAll('a').length).toBe(0);
    const blob = creer.mock.calls[0][0] as Blob;
    expect(blob.type).toBe('text/csv');
    expect(Array.from(new Uint8Array(await blob.arrayBuffer()))).toEqual([65, 66, 67]);
    vi.advanceTimersByTime(1499);
    expect(liberer).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(liberer).toHaveBeenCalledWith('blob:okapix/1');
  });

  it('reports a failure instead of throwing', async () => {
    const resultat = await enregistrerFichier('x.pdf', 'application/pdf', 'QU JD!');
    expect(resultat.ok).toBe(false);
    expect(resultat.message.startsWith('Échec du téléchargement : ')).toBe(true);
    expect(creer).not.toHaveBeenCalled();
  });
});
