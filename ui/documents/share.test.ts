import { afterEach, describe, expect, it, vi } from 'vitest';
import { adresseWhatsApp, envoyerWhatsApp, MESSAGE_WHATSAPP_OUVERT } from './share';

describe('adresseWhatsApp', () => {
  it.each([
    ['+242 06 111 22 33', 'https://wa.me/242061112233?text=a%20b'],
    [undefined, 'https://wa.me/242065000000?text=a%20b'],
    ['pas de chiffre', 'https://wa.me/242065000000?text=a%20b'],
  ])('number %j', (numero, attendu) => {
    expect(adresseWhatsApp('a b', numero)).toBe(attendu);
  });

  it('percent-encodes line breaks, stars, apostrophes and accents', () => {
    expect(adresseWhatsApp("*Org — Fiche*\n- Date d'entrée : (x) ~._-", '1')).toBe(
      'https://wa.me/1?text=%2AOrg%20%E2%80%94%20Fiche%2A%0A-%20Date%20d%27entr%C3%A9e%20%3A%20%28x%29%20~._-',
    );
  });
});

describe('envoyerWhatsApp', () => {
  const globaux = globalThis as { __OKAPIX_INTERNALS__?: unknown; open?: unknown };
  afterEach(() => {
    delete globaux.__OKAPIX_INTERNALS__;
    delete globaux.open;
  });

  it('opens the address through the host when it has a bridge', async () => {
    const invoke = vi.fn(async () => null);
    const ouvrir = vi.fn();
    globaux.__OKAPIX_INTERNALS__ = { invoke };
    globaux.open = ouvrir;
    expect(await envoyerWhatsApp('x', '12')).toEqual({ ok: true, message: MESSAGE_WHATSAPP_OUVERT });
    expect(invoke).toHaveBeenCalledWith('ouvrir_url_externe', { url: 'https://wa.me/12?text=x' });
    expect(ouvrir).not.toHaveBeenCalled();
  });

  it.each([
    ['without a bridge', undefined],
    ['when the host refuses', { invoke: async () => Promise.reject(new Error('refus')) }],
  ])('falls back to a new tab %s', async (_cas, pont) => {
    const ouvrir = vi.fn();
    if (pont) globaux.__OKAPIX_INTERNALS__ = pont;
    globaux.open = ouvrir;
    await envoyerWhatsApp('x', '12');
    expect(ouvrir).toHaveBeenCalledWith('https://wa.me/12?text=x', '_blank', 'noopener,noreferrer');
  });
});
