import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { EDITEUR } from './';
import { CACHET_EDITEUR, LOGO_EDITEUR, SIGNATURE_EDITEUR } from './editeur-visuels';

const PREFIXE = 'data:image/png;base64,';

describe('publisher pictures', () => {
  it.each([
    ['logo', LOGO_EDITEUR, EDITEUR.logo],
    ['signature', SIGNATURE_EDITEUR, EDITEUR.signature],
    ['cachet', CACHET_EDITEUR, EDITEUR.cachet],
  ])('%s: the data URL holds the PNG file of the assets and is what EDITEUR carries', (nom, dataUrl, constante) => {
    expect(constante).toBe(dataUrl);
    expect(dataUrl.startsWith(PREFIXE)).toBe(true);
    const octets = Buffer.from(dataUrl.slice(PREFIXE.length), 'base64');
    const fichier = readFileSync(join(__dirname, '..', '..', 'assets', 'medias', 'editeur', `${nom}.png`));
    expect(octets.equals(fichier)).toBe(true);
    // PNG signature, then an IHDR with a usable size.
    expect(octets.subarray(0, 8).toString('hex')).toBe('89504e470d0a1a0a');
    expect(octets.readUInt32BE(16)).toBeGreaterThanOrEqual(200);
    expect(octets.readUInt32BE(20)).toBeGreaterThanOrEqual(100);
  });
});
