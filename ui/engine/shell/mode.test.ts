import { describe, expect, it } from 'vitest';
import { modeSansReseau, type FaitsMode } from './mode';

const faits = (f: Partial<FaitsMode>): FaitsMode => ({
  invitation: '',
  cheminRejoindre: false,
  marqueur: false,
  hoteNatif: false,
  ...f,
});

describe('mode decision without network', () => {
  it.each([
    ['plain page', {}, 'principal'],
    ['desktop window', { hoteNatif: true }, 'principal'],
    ['desktop window with the marker', { hoteNatif: true, marqueur: true }, 'principal'],
    ['served by the LAN server', { marqueur: true }, 'collaborateur-possible'],
    ['join path', { cheminRejoindre: true }, 'collaborateur-possible'],
    ['invitation parameter in the desktop window', { hoteNatif: true, invitation: '123456' }, 'collaborateur-possible'],
  ])('%s → %s', (_, f, attendu) => {
    expect(modeSansReseau(faits(f))).toBe(attendu);
  });
});
