import { describe, expect, it } from 'vitest';
import { libelleAppareil } from './appareils';

describe('device label from the user agent', () => {
  it.each([
    ['Mozilla/5.0 (Linux; Android 13; TECNO KI5q) AppleWebKit/537.36 Chrome/120 Mobile Safari/537.36', 'Téléphone / Tablette Android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148', 'iPhone / iPad'],
    ['Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15', 'iPhone / iPad'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120 Safari/537.36', 'Ordinateur Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Safari/605.1.15', 'Ordinateur Mac'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120 Safari/537.36', 'Navigateur collaborateur'],
    ['ANDROID in capitals, with Windows too', 'Téléphone / Tablette Android'],
    ['', 'Navigateur collaborateur'],
  ])('%s', (agent, attendu) => {
    expect(libelleAppareil(agent)).toBe(attendu);
  });
});
