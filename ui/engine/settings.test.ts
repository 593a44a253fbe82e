// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { db } from './db';
import {
  STRUCTURE_DEFAUT,
  appliquerPays,
  enregistrerStructure,
  fusionnerStructure,
  importerVisuel,
  lireStructure,
  lireStructureCourante,
  definirStructureCourante,
} from './settings';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('organisation settings', () => {
  beforeEach(async () => {
    await db.delete();
    await db.open();
    definirStructureCourante(fusionnerStructure(null));
  });

  it('a stored record is laid over the defaults', async () => {
    expect(await lireStructure()).toEqual(STRUCTURE_DEFAUT);
    await db.parametres.put({ cle: 'structure', valeur: { nomOrganisme: 'Troupe Likembé', apposerCachet: true } });
    expect(await lireStructure()).toEqual({
      ...STRUCTURE_DEFAUT,
      nomOrganisme: 'Troupe Likembé',
      apposerCachet: true,
    });
  });

  it('an unreadable entry gives the defaults', () => {
    expect(fusionnerStructure('texte')).toEqual(STRUCTURE_DEFAUT);
    expect(fusionnerStructure([1, 2])).toEqual(STRUCTURE_DEFAUT);
  });

  it.each([
    ['CD', 'CD', 'CDF', 'République démocratique du Congo\nDevise : CDF (CDF)'],
    ['SN', 'SN', 'FCFA', 'Sénégal\nDevise : FCFA (XOF)'],
    ['FR', 'CG', 'FCFA', 'République du Congo\nDevise : FCFA (XAF)'],
  ])('choosing %s sets code, currency and mentions', (code, paysCode, devise, mentions) => {
    const s = appliquerPays({ ...STRUCTURE_DEFAUT, mentionsDroite: 'écrit à la main' }, code);
    expect(s).toMatchObject({ paysCode, devise, mentionsDroite: mentions });
  });

  it('saving writes one "MAJ_PARAMETRES" entry with the organisation name', async () => {
    const s = { ...STRUCTURE_DEFAUT, nomOrganisme: 'Ballet Ngoma de Bacongo' };
    expect(await enregistrerStructure(s)).toEqual({
      ok: true,
      message: 'Identité et préférences documentaires enregistrées.',
    });
    const journal = await db.journal.toArray();
    expect(journal).toHaveLength(1);
    expect(journal[0]).toMatchObject({
      action: 'MAJ_PARAMETRES',
      cible: 'structure',
      details: 'Ballet Ngoma de Bacongo',
      utilisateur: 'proprietaire',
    });
    expect((await lireStructure()).nomOrganisme).toBe('Ballet Ngoma de Bacongo');
    expect(lireStructureCourante().nomOrganisme).toBe('Ballet Ngoma de Bacongo');
  });

  it('an empty name is stored as it is', async () => {
    await enregistrerStructure({ ...STRUCTURE_DEFAUT, nomOrganisme: '' });
    expect((await db.parametres.get('structure'))?.valeur).toMatchObject({ nomOrganisme: '' });
  });

  it('importing a picture stores it and switches its flag on', async () => {
    const png = new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], { type: 'image/png' });
    const r = await importerVisuel('cachetDataUrl', 'apposerCachet', png);
    expect(r).toEqual({ ok: true, message: 'Visuel importé et activé pour vos documents A4.' });
    const stockee = await lireStructure();
    expect(stockee.apposerCachet).toBe(true);
    expect(stockee.cachetDataUrl).toMatch(/^data:image\/png;base64,/);
  });

  it('a file that is not a PNG, JPEG or WebP picture changes nothing', async () => {
    const texte = new Blob(['<script>'], { type: 'text/html' });
    expect(await importerVisuel('logoDataUrl', 'afficherLogo', texte)).toEqual({
      ok: false,
      message: 'Impossible de charger ce fichier image.',
    });
    expect(await db.parametres.get('structure')).toBeUndefined();
    expect(await db.journal.count()).toBe(0);
  });
});
