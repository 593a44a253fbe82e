import { describe, expect, it } from 'vitest';
import { CATALOGUE } from './catalogue';
import {
  PAYS,
  estChampMontant,
  formaterMontant,
  formaterValeur,
  libelleAvecDevise,
  lireDecimal,
  lireNombre,
  montantEnLettres,
  paysParCode,
} from './money';

const NBSP = '\u00a0';
const NNBSP = '\u202f';

describe('countries', () => {
  it('lists the 13 countries in their fixed order with unique codes', () => {
    expect(PAYS.map((p) => p.code)).toEqual([
      'CM',
      'CF',
      'CG',
      'GA',
      'TD',
      'BJ',
      'BF',
      'CI',
      'ML',
      'NE',
      'SN',
      'TG',
      'CD',
    ]);
  });

  it('gives every country but DR Congo the CFA franc of its zone', () => {
    for (const pays of PAYS) {
      const zone = ['BJ', 'BF', 'CI', 'ML', 'NE', 'SN', 'TG'].includes(pays.code) ? 'XOF' : 'XAF';
      if (pays.code === 'CD') {
        expect(pays).toMatchObject({ devise: 'CDF', deviseAffichee: 'CDF', indicatif: '+243' });
      } else {
        expect(pays).toMatchObject({ devise: zone, deviseAffichee: 'FCFA' });
      }
      expect(pays.indicatif).toMatch(/^\+2\d\d$/);
    }
  });

  it.each<[unknown, string, string]>([
    ['CG', 'République du Congo', '+242'],
    ['CM', 'Cameroun', '+237'],
    ['CD', 'République démocratique du Congo', '+243'],
    ['ci', "Côte d'Ivoire", '+225'],
    [' sn ', 'Sénégal', '+221'],
    ['FR', 'République du Congo', '+242'],
    ['', 'République du Congo', '+242'],
    // a stored settings record may hold anything under its country key
    [null, 'République du Congo', '+242'],
    [undefined, 'République du Congo', '+242'],
    [242, 'République du Congo', '+242'],
    [{ code: 'CM' }, 'République du Congo', '+242'],
  ])('paysParCode(%j) gives %s', (code, nom, indicatif) => {
    expect(paysParCode(code)).toMatchObject({ nom, indicatif });
  });
});

describe('lireNombre', () => {
  it.each<[unknown, number]>([
    [250000, 250000],
    ['250000', 250000],
    [`25 000`, 25000],
    [`1${NBSP}500${NNBSP}000`, 1500000],
    ['1500,5', 1500.5],
    ['', 0],
    ['  ', 0],
    [null, 0],
    [undefined, 0],
    ['abc', 0],
    ['12abc', 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    [true, 0],
  ])('reads %j as %j', (valeur, attendu) => {
    expect(lireNombre(valeur)).toBe(attendu);
  });
});

describe('lireDecimal: decimal writing only', () => {
  it.each<[string, number]>([
    ['250000', 250000],
    ['-1500', -1500],
    ['1500.5', 1500.5],
    ['1500,5', 1500.5],
    ['  1 500,50  ', 1500.5],
    [`-1${NBSP}500${NNBSP}000`, -1500000],
    ['1\u2009000', 1000],
    ['- 25 000', -25000],
    ['007', 7],
    ['12,', 12],
    [',5', 0.5],
    ['-.5', -0.5],
  ])('reads %j as %j', (texte, attendu) => {
    expect(lireDecimal(texte)).toBe(attendu);
  });

  it.each([
    // forms that JavaScript reads as numbers and people do not write as amounts
    '0x10',
    '0X1F',
    '0b101',
    '0o17',
    '1e3',
    '1E3',
    '2,5e2',
    'Infinity',
    '-Infinity',
    '+5',
    '1_000',
    // more than one decimal mark, a misplaced sign, no digit at all
    '1.500.000',
    '1,500.50',
    '1,5,0',
    '15-',
    '--5',
    '-',
    ',',
    '',
    '   ',
    // digits JavaScript does not read as such, and numbers too large to hold
    '\u0661\u0662',
    '9'.repeat(400),
    'abc',
    '12abc',
  ])('refuses %j', (texte) => {
    expect(lireDecimal(texte)).toBeNull();
  });

  it.each<[string, number]>([
    ['0x10', 0],
    ['1e3', 0],
    ['Infinity', 0],
    ['+5', 0],
  ])('lireNombre reads %j as %j', (texte, attendu) => {
    expect(lireNombre(texte)).toBe(attendu);
  });

  it('amounts and words follow the same reading', () => {
    const montant = { cle: 'cachet_convenu', type: 'montant' } as const;
    const effectif = { cle: 'effectif_deplace', type: 'entier' } as const;
    expect(formaterMontant('0x10')).toBe('0 FCFA');
    expect(formaterValeur(montant, '1e3')).toBe('0 FCFA');
    expect(formaterValeur(effectif, '0x10')).toBe('0x10');
    expect(formaterValeur(effectif, '1 200,4')).toBe('1 200');
    expect(montantEnLettres('1e3')).toBe('Zéro franc CFA');
    expect(montantEnLettres('1 000')).toBe('Mille francs CFA');
  });
});

describe('formaterMontant', () => {
  it.each<[unknown, string | undefined, string]>([
    [250000, undefined, '250 000 FCFA'],
    [0, undefined, '0 FCFA'],
    [1500.5, undefined, '1 501 FCFA'],
    [-1500, undefined, '-1 500 FCFA'],
    [-1500.5, undefined, '-1 500 FCFA'], // halves go towards +infinity
    [-1500.6, undefined, '-1 501 FCFA'],
    [0.5, undefined, '1 FCFA'],
    [-0.5, undefined, '0 FCFA'], // never "-0"
    [-0.4, undefined, '0 FCFA'],
    [999, undefined, '999 FCFA'],
    [1000, undefined, '1 000 FCFA'],
    [1000000, undefined, '1 000 000 FCFA'],
    [1e21, undefined, '1 000 000 000 000 000 000 000 FCFA'],
    ['abc', undefined, '0 FCFA'],
    [null, undefined, '0 FCFA'],
    [Number.NaN, undefined, '0 FCFA'],
    [2000000, 'CDF', '2 000 000 CDF'],
    [12, '€', '12 €'],
  ])('formats %j (%s) as %j', (valeur, devise, attendu) => {
    expect(formaterMontant(valeur, devise)).toBe(attendu);
  });
});

describe('formaterValeur', () => {
  const montant = { cle: 'cachet_convenu', type: 'montant' } as const;
  const reste = { cle: 'reste_a_payer', type: 'calcule' } as const;
  const effectif = { cle: 'effectif_deplace', type: 'entier' } as const;
  const texte = { cle: 'lieu_cour', type: 'texte' } as const;
  const date = { cle: 'date_sortie', type: 'date' } as const;

  it.each<[string, { cle: string; type: string }, unknown, string]>([
    ['empty amount', montant, '', '0 FCFA'],
    ['missing amount', montant, undefined, '0 FCFA'],
    ['amount as number', montant, 250000, '250 000 FCFA'],
    ['amount typed with spaces', montant, '25 000', '25 000 FCFA'],
    ['amount with non-breaking spaces and comma', montant, `1${NBSP}500,5`, '1 501 FCFA'],
    ['amount with narrow spaces', montant, `2${NNBSP}000${NNBSP}000`, '2 000 000 FCFA'],
    ['non-numeric amount', montant, 'beaucoup', '0 FCFA'],
    ['computed amount', reste, 175000, '175 000 FCFA'],
    ['empty text', texte, '', '—'],
    ['blank text', texte, '   ', '—'],
    ['null text', texte, null, '—'],
    ['text, trimmed', texte, '  Cour Siège · Moungali ', 'Cour Siège · Moungali'],
    ['entier 12', effectif, 12, '12'],
    ['entier 12000 grouped', effectif, 12000, '12 000'],
    ['entier as text', effectif, '18', '18'],
    ['entier without decimals', effectif, 14.6, '15'],
    ['empty entier', effectif, '', '—'],
    ['non-numeric entier kept as text', effectif, ' une dizaine ', 'une dizaine'],
    ['date', date, '28/11/2026', '28/11/2026'],
  ])('%s', (_cas, champ, valeur, attendu) => {
    expect(formaterValeur(champ, valeur)).toBe(attendu);
  });

  it('writes amounts with the given currency text', () => {
    expect(formaterValeur(montant, 2000000, 'CDF')).toBe('2 000 000 CDF');
  });
});

describe('estChampMontant', () => {
  it('finds exactly the money fields of the five modules', () => {
    const montants = CATALOGUE.flatMap((m) => m.champs)
      .filter((c) => estChampMontant(c.cle, c.type))
      .map((c) => c.cle);
    expect(montants).toEqual([
      'defraiement_sortie',
      'frais_eau_collation',
      'cachet_convenu',
      'valeur_estimee',
      'montant_attendu',
      'montant_verse',
      'reste_a_payer',
    ]);
  });

  it.each([
    ['montant', 'montant', true],
    ['quantite_stock', 'montant', true], // the type decides first
    ['solde_final', 'calcule', true],
    ['Total_Recette', 'entier', true], // letter case ignored
    ['prix_unitaire', 'entier', true],
    ['nb_total', 'entier', false], // a quantity word wins over a money word
    ['total_jours', 'calcule', false],
    ['taux_remise', 'calcule', false],
    ['effectif_deplace', 'entier', false],
    ['quantite_stock', 'entier', false],
    ['montant_attendu', 'texte', false],
    ['frais', 'select', false],
  ])('%s of type %s → %s', (cle, type, attendu) => {
    expect(estChampMontant(cle, type)).toBe(attendu);
  });
});

describe('montantEnLettres', () => {
  it.each<[unknown, string | undefined, string]>([
    [175000, undefined, 'Cent soixante-quinze mille francs CFA'],
    [250000, undefined, 'Deux cent cinquante mille francs CFA'],
    [200, undefined, 'Deux cents francs CFA'],
    [80000, undefined, 'Quatre-vingt mille francs CFA'],
    [1, undefined, 'Un franc CFA'],
    [2000000, 'CDF', 'Deux millions francs congolais'],
    [0, undefined, 'Zéro franc CFA'],
    [71, undefined, 'Soixante et onze francs CFA'],
    [1001, undefined, 'Mille un francs CFA'],
    [91, undefined, 'Quatre-vingt-onze francs CFA'],
    [21000, undefined, 'Vingt et un mille francs CFA'],
  ])('writes the documented example %j (%s)', (valeur, devise, attendu) => {
    expect(montantEnLettres(valeur, devise)).toBe(attendu);
  });

  it.each<[number, string]>([
    [17, 'Dix-sept'],
    [21, 'Vingt et un'],
    [22, 'Vingt-deux'],
    [61, 'Soixante et un'],
    [70, 'Soixante-dix'],
    [77, 'Soixante-dix-sept'],
    [80, 'Quatre-vingts'],
    [81, 'Quatre-vingt-un'],
    [99, 'Quatre-vingt-dix-neuf'],
    [100, 'Cent'],
    [101, 'Cent un'],
    [180, 'Cent quatre-vingts'],
    [280, 'Deux cent quatre-vingts'],
    [201, 'Deux cent un'],
    [1000, 'Mille'],
    [2000, 'Deux mille'],
    [200000, 'Deux cent mille'],
    [280000, 'Deux cent quatre-vingt mille'],
    [1000000, 'Un million'],
    [80000000, 'Quatre-vingts millions'],
    [300000000, 'Trois cents millions'],
    [1000000000, 'Un milliard'],
    [2000000000, 'Deux milliards'],
    [1002003004, 'Un milliard deux millions trois mille quatre'],
    [
      999999999999,
      'Neuf cent quatre-vingt-dix-neuf milliards neuf cent quatre-vingt-dix-neuf millions neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf',
    ],
    [1e12, 'Mille milliards'],
    [2.5e12, 'Deux mille cinq cents milliards'],
  ])('spells %j', (valeur, mots) => {
    expect(montantEnLettres(valeur)).toBe(`${mots} ${valeur > 1 ? 'francs' : 'franc'} CFA`);
  });

  it.each<[unknown, string]>([
    [-1, 'Moins un franc CFA'],
    [-1500, 'Moins mille cinq cents francs CFA'],
    [-0.5, 'Zéro franc CFA'],
    [1.5, 'Deux francs CFA'],
    [1.4, 'Un franc CFA'],
    ['25 000', 'Vingt-cinq mille francs CFA'],
    ['abc', 'Zéro franc CFA'],
  ])('rounds and signs %j', (valeur, attendu) => {
    expect(montantEnLettres(valeur)).toBe(attendu);
  });

  it.each([
    ['CDF', 1, 'Un franc congolais'],
    [' cdf ', 5, 'Cinq francs congolais'],
    ['EUR', 1, 'Un euro'],
    ['€', 2, 'Deux euros'],
    ['usd', 1, 'Un dollar américain'],
    ['$', 3, 'Trois dollars américains'],
    ['XOF', 2, 'Deux francs CFA'],
    ['', 2, 'Deux francs CFA'],
  ])('names the currency %j', (devise, valeur, attendu) => {
    expect(montantEnLettres(valeur, devise)).toBe(attendu);
  });
});

describe('libelleAvecDevise', () => {
  it.each<[string, boolean, string, string]>([
    ['Cachet global convenu', true, 'FCFA', 'Cachet global convenu (FCFA)'],
    ['Cachet global convenu', true, 'CDF', 'Cachet global convenu (CDF)'],
    ['Statut', false, 'FCFA', 'Statut'],
    ['Montant (FCFA)', true, 'CDF', 'Montant (CDF)'],
    ['Montant (F CFA / mois)', true, 'FCFA', 'Montant (FCFA)'],
    ['Prix (XOF)  unitaire', true, 'FCFA', 'Prix unitaire (FCFA)'],
    ['Loyer (EUR hors charges) payé', false, 'FCFA', 'Loyer payé'],
    ['Solde (Ar, ariary)', true, 'Ar', 'Solde (Ar)'], // parenthesis beginning with the currency text
    ['Quote-part par', true, 'FCFA', 'Quote-part (FCFA)'],
    ['Frais de transport /', true, 'FCFA', 'Frais de transport (FCFA)'],
    ['Avance versée au (FCFA) :', true, 'FCFA', 'Avance versée (FCFA)'],
    ["Nom de l'", false, 'FCFA', 'Nom de'], // one linking word only
    ['Eau & Collation cour &', true, 'FCFA', 'Eau & Collation cour (FCFA)'],
    ['Remarques...', false, 'FCFA', 'Remarques'],
    ['Montant convenu', true, '', 'Montant convenu'],
    ['Etude de cas', false, 'FCFA', 'Etude de cas'], // "cas" is no linking word
  ])('%j (amount %s, %j) → %j', (libelle, estMontant, devise, attendu) => {
    expect(libelleAvecDevise(libelle, estMontant, devise)).toBe(attendu);
  });
});
