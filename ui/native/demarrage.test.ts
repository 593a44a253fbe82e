// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { signalerPremierEcranSiMesure } from './demarrage';

type Globaux = Record<string, unknown>;
const globaux = globalThis as Globaux;

const image = () => new Promise<void>((r) => requestAnimationFrame(() => r()));
/** More frames than the report waits for, so a report that would come has come. */
async function images(n = 4): Promise<void> {
  for (let i = 0; i < n; i += 1) await image();
}

function afficher(html: string): void {
  document.getElementById('root')!.innerHTML = html;
}

beforeEach(() => {
  document.body.innerHTML = '<div id="root"></div>';
});

afterEach(() => {
  delete globaux.__OKAPIX__;
  delete globaux.__OKAPIX_MESURE_DEMARRAGE__;
});

describe('signalerPremierEcranSiMesure', () => {
  it('sends nothing in normal use, even with the bridge and a first screen', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    globaux.__OKAPIX__ = { core: { invoke } };
    signalerPremierEcranSiMesure();
    afficher('<h1>Tableau de bord</h1>');
    await images();
    expect(invoke).not.toHaveBeenCalled();
  });

  it('does nothing without the bridge when the flag is set (a page outside the window)', async () => {
    globaux.__OKAPIX_MESURE_DEMARRAGE__ = true;
    expect(() => signalerPremierEcranSiMesure()).not.toThrow();
    afficher('<h1>Connexion</h1>');
    await images();
  });

  it('reports once, after the first titled screen is painted, not for the loading text', async () => {
    // Frames seen since the title appeared, read when the report leaves.
    let imagesDepuisTitre = 0;
    let imagesAuRapport = -1;
    const invoke = vi.fn(() => {
      imagesAuRapport = imagesDepuisTitre;
      return Promise.resolve(null);
    });
    globaux.__OKAPIX__ = { core: { invoke } };
    globaux.__OKAPIX_MESURE_DEMARRAGE__ = true;
    signalerPremierEcranSiMesure();
    afficher('<div role="status"><p>Chargement...</p></div>');
    await images();
    expect(invoke).not.toHaveBeenCalled();

    afficher('<h1>OKAPIX Folkora Pro</h1>');
    const compter = () => {
      imagesDepuisTitre += 1;
      if (imagesDepuisTitre < 8) requestAnimationFrame(compter);
    };
    requestAnimationFrame(compter);
    await images();
    expect(invoke).toHaveBeenCalledTimes(1);
    // The DOM change alone is not the report: a frame holding it has gone by first.
    expect(imagesAuRapport).toBeGreaterThanOrEqual(1);
    expect(invoke).toHaveBeenCalledWith('signaler_premier_ecran', {});

    afficher('<h1>Tableau de bord</h1>');
    await images();
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('reports a screen already there when it is called', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    globaux.__OKAPIX__ = { core: { invoke } };
    globaux.__OKAPIX_MESURE_DEMARRAGE__ = true;
    afficher('<h1>Tableau de bord</h1>');
    signalerPremierEcranSiMesure();
    await images();
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('keeps a refused report to itself', async () => {
    const rejets: unknown[] = [];
    const garder = (e: unknown) => rejets.push(e);
    process.on('unhandledRejection', garder);
    try {
      const invoke = vi.fn().mockRejectedValue(new Error('Commande native inconnue : « signaler_premier_ecran ».'));
      globaux.__OKAPIX__ = { core: { invoke } };
      globaux.__OKAPIX_MESURE_DEMARRAGE__ = true;
      signalerPremierEcranSiMesure();
      afficher('<h1>Connexion</h1>');
      await images();
      expect(invoke).toHaveBeenCalledTimes(1);
      await new Promise((r) => setTimeout(r, 0));
      expect(rejets).toEqual([]);
    } finally {
      process.off('unhandledRejection', garder);
    }
  });
});
