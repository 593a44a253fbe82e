import { describe, expect, it } from 'vitest';
import { plageVisible } from './virtualisation';

describe('plageVisible', () => {
  it.each([
    ['list below the fold', 2000, 800, 48, 10000, 2, { debut: 0, fin: 0 }],
    ['top of the list visible', 300, 800, 48, 10000, 2, { debut: 0, fin: 13 }],
    ['scrolled into the middle', -48000, 800, 48, 10000, 2, { debut: 998, fin: 1019 }],
    ['end of the list', -479500, 800, 48, 10000, 2, { debut: 9987, fin: 10000 }],
    ['scrolled past the list', -600000, 800, 48, 10000, 2, { debut: 10000, fin: 10000 }],
    ['short list fully painted', 100, 800, 48, 5, 12, { debut: 0, fin: 5 }],
    ['empty list', 0, 800, 48, 0, 12, { debut: 0, fin: 0 }],
  ])('%s', (_cas, haut, fenetre, ligne, nombre, marge, attendu) => {
    expect(plageVisible(haut, fenetre, ligne, nombre, marge)).toEqual(attendu);
  });
});
