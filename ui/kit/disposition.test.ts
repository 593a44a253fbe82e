import { describe, expect, it } from 'vitest';
import { ajusterTitre, classeDisposition, clavierOuvert, estDispositionTelephone } from './disposition';

describe('layout classes', () => {
  it.each([
    [360, 'telephone'],
    [639, 'telephone'],
    [640, 'tablette'],
    [1023, 'tablette'],
    [1024, 'bureau'],
    [1920, 'bureau'],
  ])('%i px is %s', (largeur, classe) => {
    expect(classeDisposition(largeur)).toBe(classe);
  });

  it.each([
    [639, 900, false, true],
    [640, 900, false, false],
    [915, 412, true, true], // phone in landscape
    [915, 412, false, false], // small desktop window: fine pointer
    [921, 412, true, false],
    [800, 501, true, false],
  ])('%i × %i, coarse %s → phone layout %s', (l, h, grossier, attendu) => {
    expect(estDispositionTelephone(l, h, grossier)).toBe(attendu);
  });
});

describe('phone header title fitting', () => {
  it('keeps 16.5 px when the title fits', () => {
    expect(ajusterTitre(() => false)).toEqual({ taillePx: 16.5, espacementEm: 0 });
  });

  it('shrinks the size first, down to 11.2 px', () => {
    // fits from 14 px down
    expect(ajusterTitre((t) => t > 14.1)).toEqual({ taillePx: 14.1, espacementEm: 0 });
  });

  it('then tightens the letter spacing, then shrinks to 10 px', () => {
    expect(ajusterTitre((_t, e) => e > -0.02)).toEqual({ taillePx: 11.3, espacementEm: -0.02 });
    expect(ajusterTitre((t) => t > 10.5)).toEqual({ taillePx: 10.4, espacementEm: -0.04 });
  });

  it('stops at 10 px and -0.04 em when nothing fits', () => {
    let appels = 0;
    const r = ajusterTitre(() => {
      appels += 1;
      return true;
    });
    expect(r).toEqual({ taillePx: 10.1, espacementEm: -0.04 });
    expect(appels).toBeLessThanOrEqual(60);
  });
});

describe('on-screen keyboard', () => {
  it.each([
    [500, 800, null, true],
    [700, 800, null, false],
    [800, 800, { balise: 'INPUT', type: 'text' }, true],
    [800, 800, { balise: 'input', type: 'tel' }, true],
    [800, 800, { balise: 'input', type: 'checkbox' }, false],
    [800, 800, { balise: 'input', type: 'range' }, false],
    [800, 800, { balise: 'TEXTAREA' }, true],
    [800, 800, { balise: 'SELECT' }, true],
    [800, 800, { balise: 'div', role: 'listbox' }, true],
    [800, 800, { balise: 'BUTTON' }, false],
  ])('viewport %i of %i, focus %o → open %s', (visible, fenetre, focus, attendu) => {
    expect(clavierOuvert(visible, fenetre, focus)).toBe(attendu);
  });
});
