import { describe, expect, it } from 'vitest';
import {
  APPLICATION,
  CATALOGUE,
  EDITEUR,
  calculerChamps,
  calculerIndicateur,
  champParCle,
  champStatut,
  genererCode,
  moduleParId,
  moduleParTable,
  valeurInitiale,
  type DefinitionModule,
  type DefinitionIndicateur,
  type ValeursEnregistrement,
} from './';
import { aujourdhui, verifierDate } from '../dates';
import { estChampMontant } from '../money';

const modulesParId = CATALOGUE.map((m) => [m.id, m] as const);

function module(id: string): DefinitionModule {
  const trouve = moduleParId(id);
  if (!trouve) throw new Error(`module ${id} absent`);
  return trouve;
}

function indicateur(id: string, libelle: string): DefinitionIndicateur {
  const trouve = module(id).indicateurs.find((i) => i.libelle === libelle);
  if (!trouve) throw new Error(`indicateur ${libelle} absent`);
  return trouve;
}

/** The examples as generated: computed fields filled in. */
const exemplesCalcules = (m: DefinitionModule) => m.exemples.map((e) => calculerChamps(m, e));

describe('application and publisher constants', () => {
  it('holds the identity that database, updates and documents depend on', () => {
    expect(APPLICATION).toMatchObject({
      nom: 'OKAPIX Folkora Pro',
      identifiantPaquet: 'com.okapix.folkora',
      version: '2.1.0',
      sigleProduit: 'FKR',
    });
    expect(APPLICATION.finalite).toMatch(
      /^Chef de troupe d'une compagnie .* cachets et défraiements\.$/,
    );
  });

  it('carries two distinct 32-byte Ed25519 keys in unpadded Base64URL', () => {
    expect(APPLICATION.clesPubliquesMaj).toHaveLength(2);
    expect(new Set(APPLICATION.clesPubliquesMaj).size).toBe(2);
    for (const cle of APPLICATION.clesPubliquesMaj) {
      expect(cle).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(Buffer.from(cle, 'base64url')).toHaveLength(32);
    }
  });

  it('gives a support number whose digits-only twin matches it', () => {
    expect(EDITEUR.mot).toBe('OKAPIX');
    expect(EDITEUR.titreSignataire).toBe('Le Manager');
    expect(EDITEUR.siteWeb).toBe('https://www.okapix.africa/');
    expect(EDITEUR.telephoneSupport).toMatch(/^\+\d[\d ]+$/);
    expect(EDITEUR.telephoneSupportChiffres).toBe(EDITEUR.telephoneSupport.replace(/\D/g, ''));
  });
});

describe('catalogue structure', () => {
  it('lists module1 to module5 in order, with the tables the database uses', () => {
    expect(CATALOGUE.map((m) => [m.id, m.table])).toEqual([
      ['module1', 'membres_troupe_danse'],
      ['module2', 'repetitions_repertoire_danse'],
      ['module3', 'prestations_ceremonies_danse'],
      ['module4', 'instruments_tenues_raphia'],
      ['module5', 'caisse_defraiements_troupe_danse'],
    ]);
  });

  it('finds each module by id and by table, and nothing for unknown names', () => {
    for (const m of CATALOGUE) {
      expect(moduleParId(m.id)).toBe(m);
      expect(moduleParTable(m.table)).toBe(m);
    }
    expect(new Set(CATALOGUE.map((m) => m.id)).size).toBe(CATALOGUE.length);
    expect(new Set(CATALOGUE.map((m) => m.table)).size).toBe(CATALOGUE.length);
    expect(moduleParId('module6')).toBeUndefined();
    expect(moduleParTable('journal')).toBeUndefined();
    expect(moduleParId('membres_troupe_danse')).toBeUndefined();
  });

  describe.each(modulesParId)('%s', (_id, m) => {
    const cles = m.champs.map((c) => c.cle);

    it('has unique lower-case snake_case field keys', () => {
      expect(new Set(cles).size).toBe(cles.length);
      for (const cle of cles) expect(cle).toMatch(/^[a-z]+(_[a-z]+)*$/);
    });

    it('has exactly one status field, keyed statut, found by champStatut', () => {
      const statuts = m.champs.filter((c) => c.type === 'statut');
      expect(statuts.map((c) => c.cle)).toEqual(['statut']);
      expect(champStatut(m)).toBe(statuts[0]);
      expect(champParCle(m, 'statut')).toBe(statuts[0]);
    });

    it('gives options to select and status fields only, without duplicates', () => {
      for (const champ of m.champs) {
        if (champ.type === 'select' || champ.type === 'statut') {
          expect(champ.options?.length, champ.cle).toBeGreaterThan(1);
          expect(new Set(champ.options).size).toBe(champ.options?.length);
        } else {
          expect(champ.options, champ.cle).toBeUndefined();
        }
        expect(champ.calcule !== undefined, champ.cle).toBe(champ.type === 'calcule');
      }
    });

    it('shows six columns that are all fields, and sorts by one of them', () => {
      expect(m.colonnes).toHaveLength(6);
      for (const colonne of m.colonnes) expect(cles).toContain(colonne);
      expect(cles).toContain(m.triDefaut.colonne);
    });

    it('declares one signable A4 document', () => {
      expect(m.documents).toHaveLength(1);
      expect(m.documents[0]).toMatchObject({ format: 'A4', signable: true });
      expect(m.documents[0].id).toMatch(/-a4$/);
    });

    it('computes indicators over its own fields and status options', () => {
      const options = champStatut(m).options ?? [];
      for (const { formule, estMontant, libelle } of m.indicateurs) {
        expect(estMontant === true, libelle).toBe(formule.kind === 'somme');
        if (formule.kind === 'somme') {
          const champ = champParCle(m, formule.cle);
          expect(champ && estChampMontant(champ.cle, champ.type), libelle).toBe(true);
        }
        if (formule.kind === 'compte_statut') expect(options).toContain(formule.option);
      }
      expect(m.indicateurs.at(-1)?.formule.kind).toBe('total');
    });

    it('has three examples holding a valid value for every field but computed ones', () => {
      expect(m.exemples).toHaveLength(3);
      for (const exemple of m.exemples) {
        const saisis = m.champs.filter((c) => c.type !== 'calcule').map((c) => c.cle);
        expect(Object.keys(exemple).sort()).toEqual([...saisis].sort());
        for (const champ of m.champs) {
          const valeur = exemple[champ.cle];
          if (champ.type === 'calcule') continue;
          if (champ.type === 'montant' || champ.type === 'entier') {
            expect(Number.isInteger(valeur), champ.cle).toBe(true);
          } else {
            expect(typeof valeur, champ.cle).toBe('string');
          }
          if (champ.type === 'date')
            expect(verifierDate(String(valeur)).valide, champ.cle).toBe(true);
          if (champ.options) expect(champ.options, champ.cle).toContain(valeur);
        }
      }
    });
  });
});

describe('field details that other screens read', () => {
  it.each([
    ['module2', 'code_repetition', 'REP'],
    ['module3', 'code_prestation', 'PRE'],
    ['module4', 'code_equipement', 'INS'],
    ['module5', 'code_operation', 'ENT'],
  ])('%s numbers its records in its first field %s with prefix %s', (id, cle, prefixe) => {
    const premier = module(id).champs[0];
    expect(premier.cle).toBe(cle);
    expect(premier.auto).toEqual({ kind: 'code', prefixe });
  });

  it('gives module 1 no code rule', () => {
    expect(CATALOGUE.flatMap((m) => m.champs).filter((c) => c.auto).length).toBe(4);
    expect(module('module1').champs[0].auto).toBeUndefined();
  });

  it('marks only the notes as optional, besides the computed remainder', () => {
    const optionnels = CATALOGUE.flatMap((m) => m.champs.filter((c) => !c.obligatoire)).map(
      (c) => c.cle,
    );
    expect(optionnels).toEqual([
      'observations',
      'observations',
      'observations',
      'observations',
      'reste_a_payer',
      'observations',
    ]);
  });
});

describe('code rules', () => {
  // 15 June, far from a year boundary in any time zone; the time ends in ...0000 ms.
  const base = Date.UTC(2026, 5, 15, 12, 0, 0);

  it.each([
    [base + 42, 'PRE-2026-0042'],
    [base + 9999, 'PRE-2026-9999'],
    [base, 'PRE-2026-0000'],
    [base + 123456, 'PRE-2026-3456'],
  ])('at %d ms writes %s', (ms, code) => {
    expect(genererCode('PRE', new Date(ms))).toBe(code);
  });

  it('gives the same code to two module 3 records created ten seconds apart', () => {
    const champ = module('module3').champs[0];
    const premier = valeurInitiale(champ, new Date(base + 1234));
    const second = valeurInitiale(champ, new Date(base + 1234 + 10_000));
    expect(premier).toBe('PRE-2026-1234');
    expect(second).toBe(premier);
    expect(valeurInitiale(champ, new Date(base + 1234 + 9_999))).not.toBe(premier);
  });
});

describe('valeurInitiale', () => {
  const maintenant = new Date(2026, 10, 20, 9, 30, 0, 7);
  const m5 = module('module5');

  it.each<[string, string, string]>([
    ['module1', 'matricule_membre', ''],
    ['module1', 'date_adhesion', '20/11/2026'],
    ['module1', 'nom_artiste', ''],
    ['module1', 'role_artistique', 'Danseuse / Danseur de ligne'],
    ['module1', 'taille_tenue', 'Taille S'],
    ['module1', 'defraiement_sortie', ''],
    ['module1', 'statut', 'Titulaire défrayé'],
    ['module1', 'observations', ''],
    ['module2', 'artistes_presents', ''],
    ['module4', 'statut', 'Prêt pour sortie'],
    ['module5', 'canal_paiement', 'Espèces contre reçu'],
    ['module5', 'reste_a_payer', ''],
  ])('%s.%s starts as %j', (id, cle, attendu) => {
    const champ = champParCle(module(id), cle);
    expect(champ).toBeDefined();
    if (champ) expect(valeurInitiale(champ, maintenant)).toBe(attendu);
  });

  it('uses the code rule and today by default', () => {
    const code = champParCle(m5, 'code_operation');
    const date = champParCle(m5, 'date_reglement');
    if (!code || !date) throw new Error('champs absents');
    expect(valeurInitiale(code)).toMatch(new RegExp(`^ENT-${new Date().getFullYear()}-\\d{4}$`));
    expect([aujourdhui(), aujourdhui(new Date(Date.now() - 1000))]).toContain(valeurInitiale(date));
  });
});

describe('reste_a_payer', () => {
  const m5 = module('module5');

  it.each<[unknown, unknown, number]>([
    [350000, 175000, 175000],
    [250000, 250000, 0],
    [100000, 250000, 0], // overpaid: never negative
    ['', '', 0],
    [undefined, undefined, 0],
    [5000, '', 5000],
    ['', 5000, 0],
    ['12 000', '2000', 10000],
    ['beaucoup', 100, 0],
  ])('agreed %j, paid %j → %d', (montant_attendu, montant_verse, reste) => {
    const resultat: ValeursEnregistrement = calculerChamps(m5, {
      montant_attendu,
      montant_verse,
      statut: 'Soldé',
    });
    expect(resultat.reste_a_payer).toBe(reste);
  });

  it('is computed for the examples as 0, 0 and 175000', () => {
    expect(exemplesCalcules(m5).map((e) => e.reste_a_payer)).toEqual([0, 0, 175000]);
  });

  it('replaces a stale value, keeps other keys and leaves the input untouched', () => {
    const valeurs = {
      id: 'x',
      montant_attendu: 10,
      montant_verse: 4,
      reste_a_payer: 99,
      autre: 'a',
    };
    expect(calculerChamps(m5, valeurs)).toEqual({ ...valeurs, reste_a_payer: 6 });
    expect(valeurs.reste_a_payer).toBe(99);
  });

  it('changes nothing in modules without computed fields', () => {
    const exemple = module('module3').exemples[0];
    expect(calculerChamps(module('module3'), exemple)).toEqual(exemple);
  });
});

describe('indicators', () => {
  it.each<[string, Record<string, number>]>([
    [
      'module1',
      {
        'Total quote-part par sortie': 35000,
        'Artistes (Titulaire défrayé)': 2,
        'Total artistes': 3,
      },
    ],
    [
      'module2',
      {
        'Total eau & collation cour': 37000,
        'Répétitions (Tableau prêt)': 1,
        'Total répétitions': 3,
      },
    ],
    [
      'module3',
      {
        'Total cachet global convenu': 900000,
        'Prestations (Prestation assurée)': 1,
        'Total prestations': 3,
      },
    ],
    [
      'module4',
      {
        'Total valeur du lot': 740000,
        'Articles en alerte stock': 0,
        'Patrimoine (Prêt pour sortie)': 3,
        'Total patrimoine': 3,
      },
    ],
    [
      'module5',
      {
        'Total encaissé': 595000,
        'Reste à recouvrer': 175000,
        'Caisse Troupe (Soldé)': 1,
        'Total caisse troupe': 3,
      },
    ],
  ])('%s: on the three examples', (id, attendus) => {
    const m = module(id);
    const valeurs = Object.fromEntries(
      m.indicateurs.map((i) => [i.libelle, calculerIndicateur(i, exemplesCalcules(m))]),
    );
    expect(valeurs).toEqual(attendus);
  });

  it('leaves an "Annulée" record out of amount sums but counts it in the total', () => {
    const m5 = module('module5');
    const annulee = calculerChamps(m5, {
      ...m5.exemples[2],
      montant_attendu: 500000,
      montant_verse: 100000,
      statut: 'Annulée',
    });
    const enregistrements = [...exemplesCalcules(m5), annulee];
    expect(calculerIndicateur(indicateur('module5', 'Total encaissé'), enregistrements)).toBe(
      595000,
    );
    expect(calculerIndicateur(indicateur('module5', 'Reste à recouvrer'), enregistrements)).toBe(
      175000,
    );
    expect(calculerIndicateur(indicateur('module5', 'Total caisse troupe'), enregistrements)).toBe(
      4,
    );
  });

  it('skips only the exact status "Annulée" in sums', () => {
    const somme = {
      libelle: 'S',
      estMontant: true,
      formule: { kind: 'somme', cle: 'montant' },
    } as const;
    const enregistrements = [
      { montant: 1, statut: 'Annulée' },
      { montant: 10, statut: 'annulée' },
      { montant: 100, statut: 'Annulée ' },
      { montant: 1000 },
      { montant: '', statut: 'Soldé' },
      { montant: '20 000', statut: 'Soldé' },
    ];
    expect(calculerIndicateur(somme, enregistrements)).toBe(21110);
  });

  it('counts only exact status matches', () => {
    const compte = { libelle: 'C', formule: { kind: 'compte_statut', option: 'Soldé' } } as const;
    const enregistrements = [{ statut: 'Soldé' }, { statut: 'soldé' }, { statut: 'Soldé ' }, {}];
    expect(calculerIndicateur(compte, enregistrements)).toBe(1);
  });

  it('gives 0 for every formula on an empty list', () => {
    for (const m of CATALOGUE) {
      for (const i of m.indicateurs) expect(calculerIndicateur(i, []), i.libelle).toBe(0);
    }
  });

  it.each<[string, ValeursEnregistrement, number]>([
    ['quantity 0', { quantite_stock: 0, statut: 'Prêt pour sortie' }, 1],
    ['quantity 1', { quantite_stock: 1, statut: 'Prêt pour sortie' }, 0],
    ['negative quantity', { quantite_stock: -2, statut: 'Prêt pour sortie' }, 1],
    ['empty quantity', { quantite_stock: '', statut: 'Prêt pour sortie' }, 1],
    ['status "Stock bas" whatever the quantity', { quantite_stock: 50, statut: 'Stock bas' }, 1],
    ['quantity at a threshold from elsewhere', { quantite_stock: 5, seuil_alerte: 5 }, 1],
    ['quantity above a threshold from elsewhere', { quantite_stock: 6, seuil_alerte: 5 }, 0],
  ])('stock alert: %s', (_cas, enregistrement, attendu) => {
    const alerte = indicateur('module4', 'Articles en alerte stock');
    expect(calculerIndicateur(alerte, [enregistrement])).toBe(attendu);
    const avecExemples = [...module('module4').exemples, enregistrement];
    expect(calculerIndicateur(alerte, avecExemples)).toBe(attendu);
  });

  it('survives a JSON round trip of the definitions', () => {
    const m4 = module('module4');
    const copie = JSON.parse(JSON.stringify(m4.indicateurs)) as DefinitionIndicateur[];
    const enregistrements = [
      ...m4.exemples,
      { quantite_stock: 0, valeur_estimee: 1000, statut: 'Stock bas' },
    ];
    expect(copie.map((i) => calculerIndicateur(i, enregistrements))).toEqual(
      m4.indicateurs.map((i) => calculerIndicateur(i, enregistrements)),
    );
    expect(copie).toEqual(m4.indicateurs);
  });
});
