import { describe, expect, it } from 'vitest';
import { profilPage } from './profil';

describe('page profiles', () => {
  it('landscape for "landscape", portrait for anything else', () => {
    expect(profilPage('landscape')).toMatchObject({
      largeurUtilePt: 786,
      margeCssMm: 10,
      maxColonnes: 9,
      maxChampsVierge: 8,
      taillePolicePt: 8.5,
    });
    for (const o of ['portrait', 'paysage', undefined]) {
      expect(profilPage(o)).toMatchObject({
        orientation: 'portrait',
        largeurUtilePt: 539,
        margePt: 28,
        margeCssMm: 12,
        maxColonnes: 6,
        maxChampsVierge: 5,
        taillePolicePt: 9,
      });
    }
  });
});
