import { describe, expect, it } from 'vitest';
import type { EnregistrementModule } from '../engine/catalogue';
import { clesEcrites, TextesRegistres } from './textesRegistres';

const fiche = (id: string, nom: string): EnregistrementModule =>
  ({ id, nom, version_enregistrement: 1 }) as unknown as EnregistrementModule;

describe('clesEcrites', () => {
  it.each([
    ['one key', { d: 1, from: 'b', to: 'b' }, ['b']],
    [
      'a tree of keys',
      { d: 2, from: 'c', to: 'c', l: { from: 'a', to: 'a', d: 1, l: null, r: null }, r: { from: 'd', to: 'd', d: 1 } },
      ['a', 'c', 'd'],
    ],
    ['the empty tree', { d: 0 }, []],
    ['a cleared table', { d: 1, from: null, to: [[]] }, 'tout'],
    ['a range of keys', { d: 1, from: 'a', to: 'm' }, 'tout'],
    ['a number key', { d: 1, from: 3, to: 3 }, 'tout'],
    ['a range below a key', { d: 2, from: 'c', to: 'c', l: { from: 'a', to: 'b', d: 1 } }, 'tout'],
    ['not a tree', 'idb://', 'tout'],
  ])('%s', (_nom, arbre, attendu) => {
    const cles = clesEcrites(arbre);
    expect(cles === 'tout' ? cles : [...cles].sort()).toEqual(attendu);
  });
});

describe('TextesRegistres', () => {
  const texte = (t: TextesRegistres, table: string) => `[${t.textes(table).join(',')}]`;

  it('reads a register whole once, then only the records written, in key order', () => {
    const t = new TextesRegistres();
    expect(t.prendreALire('m1')).toBe('tout');
    t.remplir('m1', [fiche('b', 'Awa'), fiche('a', 'Binta')]);
    expect(texte(t, 'm1')).toBe(JSON.stringify([fiche('a', 'Binta'), fiche('b', 'Awa')]));
    expect(t.prendreALire('m1')).toEqual([]);

    t.noterEcriture('m1', ['b', 'c']);
    t.noterEcriture('m1', ['a']);
    const aLire = t.prendreALire('m1');
    expect(aLire === 'tout' ? aLire : [...aLire].sort()).toEqual(['a', 'b', 'c']);
    // a gone (deleted or training), b changed, c new
    t.mettreAJour('m1', ['a', 'b', 'c'], [undefined, fiche('b', 'Awa K.'), fiche('c', 'Coumba')]);
    expect(texte(t, 'm1')).toBe(JSON.stringify([fiche('b', 'Awa K.'), fiche('c', 'Coumba')]));
    expect(t.prendreALire('m1')).toEqual([]);
  });

  it('keeps writes noted while a first read is under way, and reads ranges whole', () => {
    const t = new TextesRegistres();
    expect(t.prendreALire('m1')).toBe('tout');
    t.noterEcriture('m1', ['z']); // committed after the read's snapshot
    t.remplir('m1', [fiche('a', 'Awa')]);
    expect(t.prendreALire('m1')).toEqual(['z']);
    t.noterEcriture('m1', ['a']);
    t.noterEcriture('m1', 'tout');
    t.noterEcriture('m1', ['b']);
    expect(t.prendreALire('m1')).toBe('tout');
  });

  it('ignores registers it never read, and forgets everything when sharing stops', () => {
    const t = new TextesRegistres();
    t.noterEcriture('m2', ['a']);
    expect(t.prendreALire('m2')).toBe('tout');
    t.remplir('m2', [fiche('a', 'Awa')]);
    t.oublier();
    expect(t.textes('m2')).toEqual([]);
    t.noterEcriture('m2', ['a']);
    expect(t.prendreALire('m2')).toBe('tout');
  });
});
