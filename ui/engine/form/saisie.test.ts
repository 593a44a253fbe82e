import { afterEach, describe, expect, it } from 'vitest';
import { CATALOGUE } from '../catalogue';
import { afficherMilliers, lireSaisieNumerique } from './saisieNumerique';
import { validerFormulaire } from './validation';
import { cleBrouillon, ecrireBrouillon, effacerBrouillon, lireBrouillon, valeursModification, valeursNouvelles } from './brouillon';

const [M1, , , M4, M5] = CATALOGUE;

describe('lireSaisieNumerique', () => {
  it.each([
    ['250000', 250000],
    ['250 000', 250000],
    ['250\u00a0000\u202f5', 2500005],
    ['12,7', 127],
    ['12.7', 127],
    ['-5', -5],
    ['abc12', 12],
    ['', ''],
    ['-', ''],
    ['   ', ''],
    ['1-2', ''],
    ['FCFA', ''],
  ])('%j → %j', (texte, attendu) => {
    expect(lireSaisieNumerique(texte)).toBe(attendu);
  });
});

describe('afficherMilliers', () => {
  it.each([
    [250000, '250 000'],
    [-1234567, '-1 234 567'],
    [999, '999'],
    [1500.5, '1 500'],
    ['175000', '175 000'],
    ['abc', 'abc'],
    ['', ''],
    [undefined, ''],
    [0, '0'],
  ])('%j → %j', (valeur, attendu) => {
    expect(afficherMilliers(valeur)).toBe(attendu);
  });
});

describe('validerFormulaire', () => {
  const valide5 = {
    code_operation: 'ENT-2026-0001',
    date_reglement: '28/11/2026',
    tiers_concerne: 'Famille Itoua',
    nature_mouvement: 'Cachet cérémonie / Mariage',
    canal_paiement: 'Mobile Money',
    montant_attendu: 350000,
    montant_verse: 175000,
    reste_a_payer: 175000,
    statut: 'Soldé',
    observations: '',
  };

  it('accepts a complete record', () => {
    expect(validerFormulaire(M5, valide5)).toEqual({});
  });

  it('reports every faulty field with its own message', () => {
    expect(
      validerFormulaire(M5, {
        ...valide5,
        code_operation: '   ',
        date_reglement: '31/02/2026',
        montant_attendu: -1,
        montant_verse: '',
        tiers_concerne: undefined,
      }),
    ).toEqual({
      code_operation: 'Le champ « N° reçu / bordereau » est obligatoire.',
      date_reglement: "La date 31/02/2026 n'existe pas dans le calendrier.",
      tiers_concerne: 'Le champ « Famille cliente, Institution ou Équipe » est obligatoire.',
      montant_attendu: 'Le champ « Montant convenu » ne peut pas être négatif.',
      montant_verse: 'Le champ « Somme encaissée/versée » est obligatoire.',
    });
  });

  it('names the catalogue label of a negative count', () => {
    const erreurs = validerFormulaire(M4, { quantite_stock: -5 });
    expect(erreurs.quantite_stock).toBe('Le champ « Quantité » ne peut pas être négatif.');
  });

  it.each([
    ['-1 500', true],
    ['-1\u00a0500,50', true],
    ['1 500', false],
    ['0x10', false],
  ])('reads the typed amount %j as decimal writing (negative: %s)', (saisi, negatif) => {
    const erreurs = validerFormulaire(M4, { quantite_stock: saisi });
    expect(erreurs.quantite_stock === 'Le champ « Quantité » ne peut pas être négatif.').toBe(negatif);
  });

  it('gives the required message before the date message', () => {
    expect(validerFormulaire(M1, { date_adhesion: '' }).date_adhesion).toBe(
      "Le champ « Date d'entrée » est obligatoire.",
    );
    expect(validerFormulaire(M1, { date_adhesion: '2026-01-01' }).date_adhesion).toBe(
      'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).',
    );
  });
});

describe('drafts', () => {
  const stockage = new Map<string, string>();
  globalThis.localStorage = {
    getItem: (k: string) => stockage.get(k) ?? null,
    setItem: (k: string, v: string) => void stockage.set(k, v),
    removeItem: (k: string) => void stockage.delete(k),
    clear: () => stockage.clear(),
    key: () => null,
    get length() {
      return stockage.size;
    },
  };
  afterEach(() => stockage.clear());

  it('keeps one draft per module and mode', () => {
    expect(cleBrouillon('module5', false)).toBe('okapix-draft-module5-op');
    expect(cleBrouillon('module5', true)).toBe('okapix-draft-module5-form');
    ecrireBrouillon('module5', false, { tiers_concerne: 'A' });
    ecrireBrouillon('module5', true, { tiers_concerne: 'B' });
    expect(lireBrouillon('module5', false)).toEqual({ tiers_concerne: 'A' });
    expect(lireBrouillon('module5', true)).toEqual({ tiers_concerne: 'B' });
    effacerBrouillon('module5', false);
    expect(lireBrouillon('module5', false)).toBeNull();
  });

  it.each([['not json {'], ['[1,2]'], ['"texte"'], ['null']])('ignores an unreadable draft %j', (brut) => {
    stockage.set('okapix-draft-module1-op', brut);
    expect(lireBrouillon('module1', false)).toBeNull();
  });

  it('opens a new form on the draft, initial values filling its gaps', () => {
    const maintenant = new Date(2026, 11, 2, 10, 0, 0, 1234);
    const valeurs = valeursNouvelles(
      M5,
      { code_operation: 'ENT-2026-7777', tiers_concerne: 'Famille Itoua', montant_attendu: 350000, montant_verse: 175000, statut: '' },
      maintenant,
    );
    expect(valeurs).toMatchObject({
      code_operation: 'ENT-2026-7777',
      date_reglement: '02/12/2026',
      tiers_concerne: 'Famille Itoua',
      nature_mouvement: 'Cachet cérémonie / Mariage',
      statut: 'Soldé',
      reste_a_payer: 175000,
      observations: '',
    });
    expect(valeursNouvelles(M5, null, maintenant).code_operation).toBe(`ENT-2026-${String(maintenant.getTime() % 10000).padStart(4, '0')}`);
  });

  // Imports store dates as the file wrote them; the form shows them as the date field does.
  describe('a year-first date entering the form', () => {
    const maintenant = new Date(2026, 11, 2, 10, 0, 0);
    const entrees = [
      ['edit', (v: Record<string, unknown>) => valeursModification(M5, { id: 'r1', ...v })],
      ['draft', (v: Record<string, unknown>) => valeursNouvelles(M5, v, maintenant)],
    ] as const;
    const cas = [
      ['year-first', '2026-11-20', '20/11/2026'],
      ['year-first with a time', '2026-11-20T08:30:00.000Z', '20/11/2026'],
      ['already day-first', '20/11/2026', '20/11/2026'],
      ['not a date: kept for the save check to refuse', '20-11', '20-11'],
    ] as const;
    it.each(entrees.flatMap(([entree, ouvrir]) => cas.map(([nom, stockee, montree]) => [entree, nom, ouvrir, stockee, montree] as const)))(
      '%s, %s',
      (_entree, _nom, ouvrir, stockee, montree) => {
        const valeurs = ouvrir({ date_reglement: stockee, observations: '2026-11-20', tiers_concerne: 'Mairie', montant_attendu: 1000, statut: 'Soldé' });
        expect(valeurs.date_reglement).toBe(montree);
        // only date fields are rewritten
        expect(valeurs.observations).toBe('2026-11-20');
        expect(validerFormulaire(M5, valeurs).date_reglement === undefined).toBe(montree === '20/11/2026');
      },
    );
  });

  it('opens an edit on the record values, missing ones empty', () => {
    const valeurs = valeursModification(M1, { id: 'r1', nom_artiste: 'Flore', defraiement_sortie: 0, version_enregistrement: 3 });
    expect(valeurs).toMatchObject({ id: 'r1', nom_artiste: 'Flore', defraiement_sortie: 0, statut: '', matricule_membre: '' });
    expect(valeurs).not.toHaveProperty('version_enregistrement');
  });
});
