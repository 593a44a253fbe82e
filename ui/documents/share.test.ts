import { afterEach, describe, expect, it, vi } from 'vitest';
import { adresseWhatsApp, envoyerWhatsApp, MESSAGE_WHATSAPP_OUVERT } from './share';

describe('adresseWhatsApp', () => {
  it.each([
    ['+242 06 111 22 33', 'https://wa.me/242061112233?text=a%20b'],
    ['06 111 22 33', 'https://wa.me/061112233?text=a%20b'],
    [undefined, 'https://wa.me/242065000000?text=a%20b'],
    ['', 'https://wa.me/242065000000?text=a%20b'],
    ['pas de chiffre', 'https://wa.me/242065000000?text=a%20b'],
    // Only a dialling code (the field's initial value): nobody to write to, the default contact.
    ['+242 ', 'https://wa.me/242065000000?text=a%20b'],
    ['+242', 'https://wa.me/242065000000?text=a%20b'],
    ['+1', 'https://wa.me/242065000000?text=a%20b'],
    // Four digits are more than any dialling code: used as given.
    ['+243 0', 'https://wa.me/2430?text=a%20b'],
  ])('number %j', (numero, attendu) => {
    expect(adresseWhatsApp('a b', numero)).toBe(attendu);
  });

  it('percent-encodes line breaks, stars, apostrophes and accents', () => {
    expect(adresseWhatsApp("*Org — Fiche*\n- Date d'entrée : (x) ~._-", '+242 06 111 22 33')).toBe(
      'https://wa.me/242061112233?text=%2AOrg%20%E2%80%94%20Fiche%2A%0A-%20Date%20d%27entr%C3%A9e%20%3A%20%28x%29%20~._-',
    );
  });
});

describe('envoyerWhatsApp', () => {
  const globaux = globalThis as { __OKAPIX_INTERNALS__?: unknown; open?: unknown };
  const numero = '+242 06 111 22 33';
  const adresse = 'https://wa.me/242061112233?text=x';
  afterEach(() => {
    delete globaux.__OKAPIX_INTERNALS__;
    delete globaux.open;
  });

  it('opens the address through the host when it has a bridge', async () => {
    const invoke = vi.fn(async () => null);
    const ouvrir = vi.fn();
    globaux.__OKAPIX_INTERNALS__ = { invoke };
    globaux.open = ouvrir;
    expect(await envoyerWhatsApp('x', numero)).toEqual({
      ok: true,
      message: MESSAGE_WHATSAPP_OUVERT,
    });
    expect(invoke).toHaveBeenCalledWith('ouvrir_url_externe', { url: adresse });
    expect(ouvrir).not.toHaveBeenCalled();
  });

  // The desktop window opens no tab: a refused or failed command is the outcome to show.
  it.each([
    [
      'the host refuses the address',
      new Error(
        'Adresse refusée : seules les destinations autorisées (messagerie et site OKAPIX) peuvent être ouvertes.',
      ),
      "WhatsApp n'a pas pu être ouvert : Adresse refusée : seules les destinations autorisées (messagerie et site OKAPIX) peuvent être ouvertes.",
    ],
    [
      'no program can open it',
      'Ouverture externe impossible : aucune application pour https',
      "WhatsApp n'a pas pu être ouvert : Ouverture externe impossible : aucune application pour https",
    ],
  ])('reports a failure when %s, without a tab', async (_cas, refus, message) => {
    const ouvrir = vi.fn();
    globaux.__OKAPIX_INTERNALS__ = { invoke: async () => Promise.reject(refus) };
    globaux.open = ouvrir;
    expect(await envoyerWhatsApp('x', numero)).toEqual({ ok: false, message });
    expect(ouvrir).not.toHaveBeenCalled();
  });

  it('opens a new tab without opener or referrer in a plain browser', async () => {
    // With "noopener" a browser answers null even when the tab opened.
    const ouvrir = vi.fn(() => null);
    globaux.open = ouvrir;
    expect(await envoyerWhatsApp('x', numero)).toEqual({
      ok: true,
      message: MESSAGE_WHATSAPP_OUVERT,
    });
    expect(ouvrir).toHaveBeenCalledWith(adresse, '_blank', 'noopener,noreferrer');
  });

  it.each([
    ['has no window.open', undefined],
    [
      'throws on window.open',
      () => {
        throw new Error('bloqué');
      },
    ],
  ])('reports a failure when the browser %s', async (_cas, ouvrir) => {
    if (ouvrir) globaux.open = ouvrir;
    expect(await envoyerWhatsApp('x', numero)).toEqual({
      ok: false,
      message:
        "WhatsApp n'a pas pu être ouvert : ce navigateur ne peut pas ouvrir de nouvel onglet.",
    });
  });
});
