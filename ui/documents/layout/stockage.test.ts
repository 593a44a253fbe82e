// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  alignementsParDefaut,
  CLE_ALIGNEMENTS,
  CLE_ORIENTATIONS,
  enregistrerAlignements,
  lireAlignements,
  lireOrientations,
  memoriserOrientation,
  modifierColonne,
  modifierDensite,
  orientationPour,
  reinitialiserAlignements,
  retablirOrientations,
} from '.';

const PANNES = [
  [
    'full',
    () =>
      vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
        throw new DOMException('plein', 'QuotaExceededError');
      }),
  ],
  [
    'unavailable',
    () =>
      vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
        throw new DOMException('refusé', 'SecurityError');
      }),
  ],
] as const;

const centre = modifierColonne(alignementsParDefaut(), 'montant_verse', { h: 'center' });

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  // writes that succeed again drop what was kept in memory
  retablirOrientations();
  reinitialiserAlignements('module5');
  localStorage.clear();
});

describe.each(PANNES)('storage %s: settings stay in force for the run', (_panne, tomber) => {
  it('an orientation chosen is read back, and the next choice builds on it', () => {
    tomber();
    memoriserOrientation('liste', 'portrait');
    expect(orientationPour('liste')).toBe('portrait');
    memoriserOrientation('fiche', 'landscape');
    expect(lireOrientations()).toMatchObject({
      liste: 'portrait',
      fiche: 'landscape',
      derniere: 'landscape',
    });
  });

  it("a module's alignment is read back; the next module's change keeps it", () => {
    tomber();
    enregistrerAlignements('module5', centre);
    enregistrerAlignements('module1', modifierDensite(alignementsParDefaut(), 'compact'));
    expect(lireAlignements('module5').colonnes).toEqual({ montant_verse: { h: 'center' } });
    expect(lireAlignements('module1').densiteGlobale).toBe('compact');
  });

  it('restoring the orientations gives the defaults at once', () => {
    tomber();
    memoriserOrientation('vierge', 'portrait');
    retablirOrientations();
    expect(orientationPour('vierge')).toBe('landscape');
  });
});

describe('once the storage takes writes again', () => {
  it('the next change stores everything in force, and the storage is read again', () => {
    const panne = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('plein', 'QuotaExceededError');
    });
    memoriserOrientation('liste', 'portrait');
    enregistrerAlignements('module5', centre);
    panne.mockRestore();
    memoriserOrientation('fiche', 'landscape');
    enregistrerAlignements('module1', modifierDensite(alignementsParDefaut(), 'confort'));
    expect(JSON.parse(localStorage.getItem(CLE_ORIENTATIONS) ?? '{}')).toMatchObject({
      liste: 'portrait',
      fiche: 'landscape',
    });
    expect(JSON.parse(localStorage.getItem(CLE_ALIGNEMENTS) ?? '{}')).toMatchObject({
      module5: centre,
      module1: { densiteGlobale: 'confort' },
    });
    localStorage.setItem(CLE_ORIENTATIONS, '{"liste":"landscape"}');
    expect(orientationPour('liste')).toBe('landscape');
  });

  it('a refused write does not hide settings stored earlier', () => {
    enregistrerAlignements('module1', modifierDensite(alignementsParDefaut(), 'compact'));
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('plein', 'QuotaExceededError');
    });
    enregistrerAlignements('module5', centre);
    expect(lireAlignements('module1').densiteGlobale).toBe('compact');
    expect(lireAlignements('module5')).toEqual(centre);
  });
});
