// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appliquerAffichage, appliquerTheme, lireAffichage, lireTheme } from './preferences';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('theme', () => {
  it.each([
    ['general key wins', { 'okapix-theme': 'sombre', 'okapix-theme-u1': 'clair' }, 'sombre'],
    ['account key when no general key', { 'okapix-theme-u1': 'sombre' }, 'sombre'],
    ['invalid general key falls to the account key', { 'okapix-theme': 'bleu', 'okapix-theme-u1': 'sombre' }, 'sombre'],
    ['nothing stored', {}, 'clair'],
    ['another account key is ignored', { 'okapix-theme-u2': 'sombre' }, 'clair'],
  ])('%s', (_, stocke: Record<string, string>, attendu) => {
    for (const [k, v] of Object.entries(stocke)) localStorage.setItem(k, v);
    expect(lireTheme('u1')).toBe(attendu);
  });

  it('a storage failure reads as light', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('refusé');
    });
    expect(lireTheme('u1')).toBe('clair');
  });

  it('applies to the root element and stores under both keys', () => {
    appliquerTheme('sombre', 'u1');
    expect(document.documentElement.dataset.theme).toBe('sombre');
    expect([localStorage.getItem('okapix-theme'), localStorage.getItem('okapix-theme-u1')]).toEqual([
      'sombre',
      'sombre',
    ]);
    // "okapix-theme" set to dark opens dark for every account of the device
    expect(lireTheme('autre')).toBe('sombre');
  });
});

describe('form display', () => {
  const stocker = (cle: string, v: object) => localStorage.setItem(cle, JSON.stringify(v));

  it.each([
    ['too large and too small', { hauteurChampPx: 60, espacementLibellePx: 1 }, false, [56, 2]],
    ['non-numeric values take the defaults', { hauteurChampPx: 'abc', espacementLibellePx: null }, false, [44, 8]],
    ['phone defaults for missing values', {}, true, [40, 2]],
    ['numeric text is read', { hauteurChampPx: '50', espacementLibellePx: '12' }, false, [50, 12]],
  ])('%s', (_, stocke, telephone, [h, e]) => {
    stocker(telephone ? 'okapix-form-affichage-android' : 'okapix-form-affichage', stocke);
    expect(lireAffichage(null, telephone)).toMatchObject({
      hauteurChampPx: h,
      espacementLibellePx: e,
    });
  });

  it('nothing stored gives the layout defaults', () => {
    expect(lireAffichage('u1', false)).toMatchObject({ hauteurChampPx: 44, espacementLibellePx: 8 });
    expect(lireAffichage('u1', true)).toMatchObject({ hauteurChampPx: 40, espacementLibellePx: 2 });
  });

  it('on a phone a not personalised 44/8 becomes 40/2 and is stored back', () => {
    stocker('okapix-form-affichage-android-u1', { hauteurChampPx: 44, espacementLibellePx: 8 });
    expect(lireAffichage('u1', true)).toMatchObject({ hauteurChampPx: 40, espacementLibellePx: 2 });
    for (const cle of ['okapix-form-affichage-android', 'okapix-form-affichage-android-u1']) {
      expect(JSON.parse(localStorage.getItem(cle) ?? 'null')).toEqual({
        hauteurChampPx: 40,
        espacementLibellePx: 2,
        personnaliseParUtilisateur: false,
        versionSchema: 2,
      });
    }
  });

  it('a personalised 44/8 stays on a phone, and 44/8 stays on a larger screen', () => {
    stocker('okapix-form-affichage-android', {
      hauteurChampPx: 44,
      espacementLibellePx: 8,
      personnaliseParUtilisateur: true,
    });
    expect(lireAffichage(null, true)).toMatchObject({ hauteurChampPx: 44, espacementLibellePx: 8 });
    stocker('okapix-form-affichage', { hauteurChampPx: 44, espacementLibellePx: 8 });
    expect(lireAffichage(null, false)).toMatchObject({ hauteurChampPx: 44, espacementLibellePx: 8 });
  });

  it('the account entry comes before the general entry', () => {
    stocker('okapix-form-affichage', { hauteurChampPx: 50, espacementLibellePx: 10 });
    stocker('okapix-form-affichage-u1', { hauteurChampPx: 48, espacementLibellePx: 4 });
    expect(lireAffichage('u1', false)).toMatchObject({ hauteurChampPx: 48, espacementLibellePx: 4 });
    expect(lireAffichage('u2', false)).toMatchObject({ hauteurChampPx: 50, espacementLibellePx: 10 });
  });

  it('applying clamps, sets the CSS variables and keeps the stored personalised flag', () => {
    stocker('okapix-form-affichage', { hauteurChampPx: 50, espacementLibellePx: 10, personnaliseParUtilisateur: true });
    const a = appliquerAffichage({ hauteurChampPx: 99, espacementLibellePx: 0 }, 'u1', false);
    expect(a).toEqual({ hauteurChampPx: 56, espacementLibellePx: 2, personnaliseParUtilisateur: true });
    expect(document.documentElement.style.getPropertyValue('--champ-hauteur')).toBe('56px');
    expect(document.documentElement.style.getPropertyValue('--libelle-ecart')).toBe('2px');
    expect(JSON.parse(localStorage.getItem('okapix-form-affichage-u1') ?? '{}')).toMatchObject({
      hauteurChampPx: 56,
      versionSchema: 2,
      personnaliseParUtilisateur: true,
    });
  });

  it('storage failures are ignored', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('plein');
    });
    expect(appliquerAffichage({ hauteurChampPx: 48, espacementLibellePx: 6 }, 'u1', false)).toMatchObject({
      hauteurChampPx: 48,
    });
  });
});
