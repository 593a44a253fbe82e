import { describe, expect, it } from 'vitest';
import { CATALOGUE, type DefinitionModule } from '../engine/catalogue';
import { PNG, STRUCTURE } from './fixtures.test-utils';
import type { Orientation } from './layout';
import type { OptionsDocument, PaireFiche } from './options';
import { rangeesPaires } from './options';
import { definitionDocument, margesCellule, optionsFicheVierge, tailleTexteTableau } from './pdf';

const M5 = CATALOGUE[4] as DefinitionModule;

type Noeud = Record<string, unknown>;

/** Every object node of a PDF description, depth first. */
function noeuds(racine: unknown): Noeud[] {
  const tous: Noeud[] = [];
  const visiter = (n: unknown) => {
    if (Array.isArray(n)) n.forEach(visiter);
    else if (n && typeof n === 'object') {
      tous.push(n as Noeud);
      Object.values(n).forEach(visiter);
    }
  };
  visiter(racine);
  return tous;
}

/** All texts of a node, in order. */
function textes(racine: unknown): string[] {
  return noeuds(racine)
    .map((n) => n.text)
    .filter((t): t is string => typeof t === 'string' && t !== '');
}

const base = (o: Partial<OptionsDocument> = {}): OptionsDocument => ({
  titre: 'État — Test',
  dateDocument: '05/03/2026',
  structure: STRUCTURE,
  ...o,
});

const liste = (colonnes: number, orientation: Orientation, lignes = 3): OptionsDocument =>
  base({
    orientation,
    entetes: Array.from({ length: colonnes }, (_, i) => `Col ${i + 1}`),
    lignes: Array.from({ length: lignes }, (_, l) =>
      Array.from({ length: colonnes }, (_, c) => `v${l}-${c}`),
    ),
  });

type Tableau = {
  table: { headerRows: number; dontBreakRows: boolean; widths: unknown[]; body: Noeud[][] };
  layout: Record<string, (i: number, node: unknown) => number | string>;
  fontSize: number;
};
const tableauDe = (options: OptionsDocument): Tableau =>
  noeuds(definitionDocument(options).content).find(
    (n) => (n.table as Noeud | undefined)?.headerRows === 1,
  ) as unknown as Tableau;

describe('page', () => {
  it.each([
    ['portrait', 9, 'A4 Portrait'],
    ['landscape', 8.5, 'A4 Paysage'],
  ] as const)('%s: margins, base size and the numbered footer', (orientation, taille, format) => {
    const d = definitionDocument(base({ orientation }));
    expect(d.pageOrientation).toBe(orientation);
    expect(d.pageMargins).toEqual([28, 28, 28, 42]);
    expect(d.defaultStyle).toMatchObject({ font: 'Roboto', fontSize: taille, color: '#111318' });
    const pied = (d.footer as (p: number, n: number) => unknown)(2, 7);
    expect(textes(pied)).toEqual([`${format} · Page 2 sur 7`]);
  });

  it('band and double rule span the usable width, blue then gold', () => {
    const [bande, , filet] = definitionDocument(base({ orientation: 'landscape' }))
      .content as unknown as Noeud[];
    expect(bande.canvas).toEqual([
      expect.objectContaining({ x: 0, w: 582, h: 5, color: '#1D3F91' }),
      expect.objectContaining({ x: 582, w: 204, color: '#E8A808' }),
    ]);
    expect(filet.canvas).toEqual([
      expect.objectContaining({ x2: 786, lineWidth: 1.5, lineColor: '#1D3F91' }),
      expect.objectContaining({ x2: 786, lineWidth: 0.8, lineColor: '#E8A808' }),
    ]);
  });

  it('header: name and levels, mentions, reference and date; title in capitals', () => {
    const d = definitionDocument(base({ reference: 'OPC-2026-0001', sousTitre: 'Sous' }));
    const [, entete] = d.content as unknown as Noeud[];
    const [gauche, centre, droite] = entete.columns as Noeud[];
    expect(gauche.stack).toEqual(['Ballet Ngoma Ya Kongo', 'Association culturelle']);
    expect(centre).not.toHaveProperty('image');
    expect(droite.stack).toEqual([
      'République du Congo',
      'Devise : FCFA (XAF)',
      'Réf. : OPC-2026-0001',
      'Date : 05/03/2026',
    ]);
    expect(textes(d.content)).toContain('ÉTAT — TEST');
  });

  it.each([
    [true, undefined, false],
    [false, PNG, false],
    [true, PNG, true],
  ])('logo shown=%s picture=%s → drawn %s', (afficherLogo, logoDataUrl, dessine) => {
    const d = definitionDocument(base({ structure: { ...STRUCTURE, afficherLogo, logoDataUrl } }));
    const centre = ((d.content as unknown as Noeud[])[1].columns as Noeud[])[1];
    expect('image' in centre).toBe(dessine);
  });
});

describe('table', () => {
  it.each([
    ['landscape', 9, 8],
    ['landscape', 8, 8],
    ['landscape', 7, 8.5],
    ['portrait', 6, 8.2],
    ['portrait', 5, 9],
  ] as const)('%s with %i columns uses %s-point text', (orientation, n, taille) => {
    expect(tailleTexteTableau(orientation, n)).toBe(taille);
    expect(tableauDe(liste(n, orientation)).fontSize).toBe(taille);
  });

  it('repeats its header row, never splits a row, shares the width equally', () => {
    const t = tableauDe(liste(4, 'portrait'));
    expect(t.table).toMatchObject({ headerRows: 1, dontBreakRows: true });
    expect(t.table.widths).toEqual(['*', '*', '*', '*']);
    expect(t.table.body[0][0]).toMatchObject({
      bold: true,
      color: '#FFFFFF',
      fillColor: '#1D3F91',
    });
  });

  const quatre = ['*', '*', '*', '*'];
  it.each([
    [
      [24, 19, 10, 47],
      ['24%', '19%', '10%', '47%'],
    ],
    [
      [1, 1, 2, 4],
      ['12.5%', '12.5%', '25%', '50%'],
    ],
    [[1, 2, 3], quatre],
    [[1, 0, 1, 1], quatre],
    [[1, Number.NaN, 1, 1], quatre],
  ])('column shares %j give the widths %j', (parts, largeurs) => {
    const t = tableauDe({ ...liste(4, 'landscape'), largeursColonnes: parts });
    expect(t.table.widths).toEqual(largeurs);
  });

  it('shades every second body row and closes with the totals row', () => {
    const t = tableauDe({
      ...liste(3, 'landscape', 4),
      ligneTotaux: ['TOTAL (4)', '', '10 FCFA'],
      alignements: ['left', 'center', 'right'],
    });
    const fonds = t.table.body.map((r) => r[0].fillColor ?? null);
    expect(fonds).toEqual(['#1D3F91', null, '#F8FAFC', null, '#F8FAFC', '#E4E7EC']);
    expect(t.table.body[5].map((c) => [c.text, c.alignment, c.bold])).toEqual([
      ['TOTAL (4)', 'left', true],
      ['', 'center', true],
      ['10\u00A0FCFA', 'right', true],
    ]);
  });

  it('lines: outer 0.9 in #64748B, inner 0.65 in #94A3B8, 0.9 under the header', () => {
    const t = tableauDe(liste(3, 'landscape', 4));
    const noeud = { table: t.table };
    const h = [0, 1, 2, 5].map((i) => [
      t.layout.hLineWidth(i, noeud),
      t.layout.hLineColor(i, noeud),
    ]);
    expect(h).toEqual([
      [0.9, '#64748B'],
      [0.9, '#94A3B8'],
      [0.65, '#94A3B8'],
      [0.9, '#64748B'],
    ]);
    const v = [0, 1, 3].map((i) => [t.layout.vLineWidth(i, noeud), t.layout.vLineColor(i, noeud)]);
    expect(v).toEqual([
      [0.9, '#64748B'],
      [0.65, '#94A3B8'],
      [0.9, '#64748B'],
    ]);
  });

  it('cells follow their own alignment, else the column, else left', () => {
    const t = tableauDe({
      ...liste(3, 'portrait', 2),
      alignements: ['right', 'center'],
      alignementsEntetes: [{ h: 'center' }, {}, {}],
      alignementsCellules: [[{ h: 'left', v: 'top', pad: 'confort' }], []],
    });
    expect(t.table.body.map((r) => r.map((c) => c.alignment))).toEqual([
      ['center', 'center', 'left'],
      ['left', 'center', 'left'],
      ['right', 'center', 'left'],
    ]);
    expect(t.table.body[1][0].margin).toEqual(margesCellule('portrait', 'confort', 'top'));
  });

  it.each([
    ['landscape', 'normal', 'middle', [5, 4.8, 5, 4.8]],
    ['portrait', 'normal', 'middle', [4.5, 4.8, 4.5, 4.8]],
    ['portrait', 'compact', 'middle', [3.5, 3, 3.5, 3]],
    ['landscape', 'compact', 'top', [3.5, 3, 3.5, 6]],
    ['landscape', 'confort', 'middle', [7.5, 11.2, 7.5, 11.2]],
    ['portrait', 'confort', 'bottom', [7, 15.2, 7, 7.2]],
    ['landscape', 'normal', 'bottom', [5, 9.8, 5, 4.8]],
  ] as const)('%s %s %s → margins %j', (o, pad, v, attendu) => {
    expect(margesCellule(o, pad, v)).toEqual(attendu);
  });

  it('no table without headers', () => {
    expect(tableauDe(base({ entetes: [], lignes: [['x']] }))).toBeUndefined();
  });
});

describe('record sheet boxes', () => {
  const p = (libelle: string, pleineLargeur = false): PaireFiche => ({
    libelle,
    valeur: 'v',
    estMontant: false,
    pleineLargeur,
  });
  const forme = (r: ReturnType<typeof rangeesPaires>) =>
    r.map((x) => x.paires.map((q) => q?.libelle ?? null));

  it.each([
    [
      '5 short pairs in portrait',
      [p('a'), p('b'), p('c'), p('d'), p('e')],
      2,
      [
        ['a', 'b'],
        ['c', 'd'],
        ['e', null],
      ],
    ],
    [
      'a text area closes the row',
      [p('a'), p('b'), p('c'), p('T', true), p('d')],
      2,
      [['a', 'b'], ['c', null], ['T'], ['d', null]],
    ],
    [
      'landscape rows of three',
      [p('a'), p('T', true), p('b'), p('c'), p('d'), p('e')],
      3,
      [['a', null, null], ['T'], ['b', 'c', 'd'], ['e', null, null]],
    ],
  ])('%s', (_nom, paires, parRangee, attendu) => {
    expect(forme(rangeesPaires(paires, parRangee))).toEqual(attendu);
  });

  it('draws the rows in the PDF; amounts bold blue, right-aligned on the amount fill', () => {
    const paires = [p('a'), { ...p('Montant'), estMontant: true, valeur: '5 000 FCFA' }, p('c')];
    const d = definitionDocument(base({ pairesFiche: paires }));
    const rangees = (d.content as unknown as Noeud[]).filter(
      (n) => Array.isArray(n.columns) && n.columnGap === 8,
    );
    expect(rangees).toHaveLength(2);
    const montant = noeuds(rangees[0]).find((n) => n.text === '5\u00A0000\u00A0FCFA');
    expect(montant).toMatchObject({ bold: true, color: '#1D3F91', alignment: 'right' });
    expect(noeuds(rangees[0]).some((n) => n.fillColor === '#EEF2FF')).toBe(true);
    expect(textes(rangees[0])).toContain('MONTANT');
  });
});

describe('amount in words, sections and signature', () => {
  it('frames the amount in words with the fixed wording and a full stop', () => {
    const d = definitionDocument(
      base({ mentionSommeEnLettres: 'Cent soixante-quinze mille francs CFA' }),
    );
    expect(textes(d.content).join('|')).toContain(
      'Arrêté le présent document à la somme de : |Cent soixante-quinze mille francs CFA.',
    );
  });

  it.each([
    ['simple', '#F8FAFC', '#CBD5E1'],
    ['juridique', '#FFFBEB', '#E8A808'],
  ] as const)('a %s section sits in its frame', (encadre, fond, trait) => {
    const d = definitionDocument(
      base({
        sections: [{ titre: 'Article 1', paragraphes: ['Texte'], points: ['un', 'deux'], encadre }],
      }),
    );
    const cadre = noeuds(d.content).find(
      (n) => (n.layout as Noeud | undefined)?.hLineColor,
    ) as Noeud;
    expect(noeuds(cadre).some((n) => n.fillColor === fond)).toBe(true);
    expect((cadre.layout as { hLineColor: () => string }).hLineColor()).toBe(trait);
    expect(noeuds(cadre).find((n) => Array.isArray(n.ul))?.ul).toEqual(['un', 'deux']);
  });

  const signature = (s: Partial<typeof STRUCTURE>) =>
    textes(
      (
        definitionDocument(base({ signable: true, structure: { ...STRUCTURE, ...s } }))
          .content as unknown as Noeud[]
      ).at(-1),
    );

  it.each([
    [
      {},
      [
        'Fait à Brazzaville, le 05/03/2026',
        'Chef de troupe',
        'Signature et cachet',
        'M. Jean Mabiala',
      ],
    ],
    [
      { villeSignature: ' ', signataireFonction: '', signataireTitre: '', signataireNom: '' },
      ['Fait à ________, le 05/03/2026', 'Le Responsable', 'Signature et cachet'],
    ],
    [
      { apposerSignature: true, signatureDataUrl: PNG },
      [
        'Fait à Brazzaville, le 05/03/2026',
        'Chef de troupe',
        'Signature importée',
        'M. Jean Mabiala',
      ],
    ],
    [
      { apposerSignature: true, apposerCachet: false, cachetDataUrl: PNG },
      [
        'Fait à Brazzaville, le 05/03/2026',
        'Chef de troupe',
        'Signature et cachet',
        'M. Jean Mabiala',
      ],
    ],
  ])('signature block %j', (s, attendu) => {
    expect(signature(s)).toEqual(attendu);
  });

  it('no signature block unless signable', () => {
    expect(textes(definitionDocument(base()).content)).not.toContain('Signature et cachet');
  });
});

describe('empty paper form', () => {
  it('module 5 in landscape: 11 columns, 10 numbered rows, no signature', () => {
    const o = optionsFicheVierge(M5, STRUCTURE, 'landscape', new Date(2026, 2, 5));
    expect(o.entetes).toEqual([
      'Repère',
      'N° reçu / bordereau',
      'Date opération',
      'Famille cliente, Institution ou Équipe',
      'Nature financière',
      'Mode de règlement',
      'Montant convenu',
      'Somme encaissée/versée',
      'Statut',
      'Reporté',
      'Réf. app',
    ]);
    expect(o.lignes).toHaveLength(10);
    expect(o.lignes?.[9]).toEqual(['10', '', '', '', '', '', '', '', '', '[ ]', '']);
    expect(o).toMatchObject({
      titre: 'Fiche de saisie vierge — Cachets, Défraiements & Caisse Troupe',
      sousTitre: "Registre papier de terrain à reporter sans doublon dans l'application",
      dateDocument: '05/03/2026',
      signable: false,
      orientation: 'landscape',
    });
    expect(o.reference).toBeUndefined();
  });

  it('module 5 in portrait keeps the first five fields and has 12 rows', () => {
    const o = optionsFicheVierge(M5, STRUCTURE, 'portrait');
    expect(o.entetes).toHaveLength(8);
    expect(o.entetes?.slice(1, 6)).toEqual([
      'N° reçu / bordereau',
      'Date opération',
      'Famille cliente, Institution ou Équipe',
      'Nature financière',
      'Mode de règlement',
    ]);
    expect(o.lignes?.map((l) => l[0])).toEqual(Array.from({ length: 12 }, (_, i) => String(i + 1)));
  });
});
