// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  abonnerOrientations,
  CLE_ORIENTATIONS,
  libelleOrientation,
  lireOrientations,
  memoriserOrientation,
  orientationPour,
  orientationRecommandee,
  retablirOrientations,
} from './orientation';

beforeEach(() => localStorage.clear());

describe('document orientation', () => {
  it('with nothing stored: sheets portrait, lists and blank forms landscape', () => {
    expect(['fiche', 'liste', 'vierge', 'contrat', 'autre'].map(orientationPour)).toEqual([
      'portrait',
      'landscape',
      'landscape',
      'portrait',
      'portrait',
    ]);
    expect(orientationRecommandee('inconnu')).toBe('portrait');
  });

  it('remembering a kind sets it and "derniere", other kinds kept', () => {
    const prefs = memoriserOrientation('liste', 'portrait');
    expect(prefs).toEqual({
      fiche: 'portrait',
      liste: 'portrait',
      vierge: 'landscape',
      contrat: 'portrait',
      derniere: 'portrait',
    });
    expect(JSON.parse(localStorage.getItem(CLE_ORIENTATIONS) ?? '{}')).toEqual(prefs);
  });

  it.each([
    ['{"fiche":"paysage"}', { fiche: 'portrait' }],
    ['{"fiche":"landscape","derniere":"landscape"}', { fiche: 'landscape', derniere: 'landscape' }],
    ['not json', { liste: 'landscape' }],
    ['[1]', { vierge: 'landscape' }],
  ])('stored %s reads member by member', (texte, attendu) => {
    localStorage.setItem(CLE_ORIENTATIONS, texte);
    expect(lireOrientations()).toMatchObject(attendu);
  });

  it('restoring removes the stored preferences', () => {
    memoriserOrientation('fiche', 'landscape');
    expect(retablirOrientations().fiche).toBe('portrait');
    expect(localStorage.getItem(CLE_ORIENTATIONS)).toBeNull();
  });

  it('subscribers hear every change until they unsubscribe', () => {
    const vus: string[] = [];
    const fin = abonnerOrientations((p) => vus.push(`${p.liste}/${p.fiche}`));
    memoriserOrientation('liste', 'portrait');
    memoriserOrientation('fiche', 'landscape');
    retablirOrientations();
    fin();
    memoriserOrientation('liste', 'portrait');
    expect(vus).toEqual(['portrait/portrait', 'portrait/landscape', 'landscape/portrait']);
  });

  it('labels', () => {
    expect([libelleOrientation('landscape'), libelleOrientation('x')]).toEqual([
      'Paysage (A4 horizontal)',
      'Portrait (A4 vertical)',
    ]);
  });
});
