import { afterEach, describe, expect, it, vi } from 'vitest';
import { plateformeExecution, ponteNatif, texteErreurNative, type PonteNatif } from './bridge';

type Globaux = Record<string, unknown>;
const globaux = globalThis as Globaux;

afterEach(() => {
  delete globaux.__OKAPIX__;
  delete globaux.__OKAPIX_INTERNALS__;
});

describe('ponteNatif', () => {
  it('finds nothing in a plain browser and reports the web platform', () => {
    expect(ponteNatif()).toBeUndefined();
    expect(plateformeExecution()).toBe('web');
  });

  it('prefers the public object over the internal one', async () => {
    const publique = vi.fn().mockResolvedValue('publique');
    const interne = vi.fn().mockResolvedValue('interne');
    globaux.__OKAPIX__ = { core: { invoke: publique } };
    globaux.__OKAPIX_INTERNALS__ = { invoke: interne };
    const pont = ponteNatif();
    expect(pont).toBeDefined();
    await expect(pont?.invoke('etat_serveur_wifi')).resolves.toBe('publique');
    expect(publique).toHaveBeenCalledWith('etat_serveur_wifi', {});
    expect(interne).not.toHaveBeenCalled();
    expect(plateformeExecution()).toBe('windows');
  });

  it('falls back to the internal object and passes the arguments as given', async () => {
    const interne = vi.fn().mockResolvedValue(null);
    globaux.__OKAPIX_INTERNALS__ = { invoke: interne };
    await expect(ponteNatif()?.invoke('ouvrir_url_externe', { url: 'https://wa.me/1' })).resolves.toBeNull();
    expect(interne).toHaveBeenCalledWith('ouvrir_url_externe', { url: 'https://wa.me/1' });
  });

  it.each([
    ['a public object without a function', { core: { invoke: 'non' } }],
    ['a public object without core', {}],
  ])('ignores %s', (_cas, valeur) => {
    globaux.__OKAPIX__ = valeur;
    expect(ponteNatif()).toBeUndefined();
    expect(plateformeExecution()).toBe('web');
  });

  it('turns an undefined answer into null and passes rejections through', async () => {
    const invoke = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('Refus'));
    globaux.__OKAPIX__ = { core: { invoke } };
    const pont = ponteNatif();
    await expect(pont?.invoke('arreter_serveur_wifi')).resolves.toBeNull();
    await expect(pont?.invoke('arreter_serveur_wifi')).rejects.toThrow('Refus');
  });
});

describe('texteErreurNative', () => {
  it.each([
    ['Caractère base64 invalide', 'Caractère base64 invalide'],
    [new Error('Écriture fichier impossible : disque plein'), 'Écriture fichier impossible : disque plein'],
    [{ message: 'objet' }, 'objet'],
    [42, '42'],
  ])('reads %o as %s', (erreur, attendu) => {
    expect(texteErreurNative(erreur)).toBe(attendu);
  });
});

describe('the command map', () => {
  it('refuses unknown commands and wrong arguments when compiled', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    const pont = { invoke } as unknown as PonteNatif;
    // @ts-expect-error: not a native command
    await pont.invoke('supprimer_tout');
    // @ts-expect-error: the address is required
    await pont.invoke('ouvrir_url_externe');
    // @ts-expect-error: the port is a number
    await pont.invoke('demarrer_serveur_wifi', { port: '47820', snapshotJson: '{}' });
    await pont.invoke('etat_serveur_wifi');
    await pont.invoke('revoquer_session_wifi', { token: 'abc' });
    expect(invoke).toHaveBeenCalledTimes(5);
  });
});
