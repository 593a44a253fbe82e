import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { PNG, STRUCTURE } from './fixtures.test-utils';
import { documentHtmlImpression } from './html';
import type { OptionsDocument } from './options';
import { PALETTE, variablesPalette } from './palette';
import { definitionDocument } from './pdfDefinition';

const HEX = /#[0-9A-Fa-f]{6}\b|#[0-9A-Fa-f]{3}\b/g;
const majuscules = (valeurs: Iterable<string>) => new Set([...valeurs].map((v) => v.toUpperCase()));
const PALETTE_HEX = majuscules(Object.values(PALETTE));

// Every part of a page at once: boxes, table with totals, both framed sections, amount in
// words, signature with pictures.
const complet: OptionsDocument = {
  titre: 'Reçu',
  sousTitre: 'Sous-titre',
  reference: 'R-1',
  dateDocument: '05/03/2026',
  structure: { ...STRUCTURE, apposerSignature: true, signatureDataUrl: PNG },
  pairesFiche: [
    { libelle: 'Montant', valeur: '5 000 FCFA', estMontant: true, pleineLargeur: false },
    { libelle: 'Nom', valeur: 'Awa', estMontant: false, pleineLargeur: true },
  ],
  entetes: ['A', 'B'],
  lignes: [
    ['1', '2'],
    ['3', '4'],
  ],
  ligneTotaux: ['TOTAL', '6'],
  sections: [
    { titre: 'S', paragraphes: ['p'], encadre: 'simple' },
    { titre: 'J', paragraphes: ['p'], points: ['x'], encadre: 'juridique' },
  ],
  mentionSommeEnLettres: 'Cinq mille francs CFA',
  signable: true,
};

describe('one palette for every document twin', () => {
  it.each([
    ['PDF description', () => JSON.stringify(definitionDocument(complet))],
    ['printable page', () => documentHtmlImpression(complet)],
  ])('the %s draws palette colours only', (_nom, produire) => {
    const vues = majuscules(produire().match(HEX) ?? []);
    expect(vues.size).toBeGreaterThanOrEqual(8);
    expect([...vues].filter((c) => !PALETTE_HEX.has(c))).toEqual([]);
  });

  it("the viewer's style sheet takes the sheet's colours from palette properties only", () => {
    const css = readFileSync(new URL('./apercu.css', import.meta.url), 'utf8');
    const feuille = css.slice(css.indexOf('.feuille-a4 {'));
    expect(feuille.length).toBeGreaterThan(1000);
    expect(feuille.match(HEX) ?? []).toEqual([]);
    const definies = new Set(Object.keys(variablesPalette()));
    const employees = new Set([...css.matchAll(/var\((--doc-[a-z-]+)\)/g)].map((m) => m[1]));
    expect(employees.size).toBeGreaterThanOrEqual(15);
    expect([...employees].filter((v) => !definies.has(v))).toEqual([]);
  });

  it('names each role as a custom property', () => {
    expect(variablesPalette()).toMatchObject({
      '--doc-bleu': '#1D3F91',
      '--doc-fond-montant-ecran': '#F1F5FE',
      '--doc-gris-ardoise': '#64748B',
    });
  });
});
