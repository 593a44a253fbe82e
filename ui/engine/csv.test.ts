import { viderBase } from '../test-setup';
import { describe, expect, it, vi } from 'vitest';
import { CATALOGUE, calculerChamps, type EnregistrementModule } from './catalogue';
import {
  BOM,
  construireCsv,
  decouperCellules,
  exporterCsv,
  importerCsv,
  lireCsv,
  lireNombreCsv,
  MESSAGE_CSV_ILLISIBLE,
  nomFichierCsv,
  base64SansMoteur,
  octetsEnBase64,
  texteEnBase64,
  TYPE_CSV,
} from './csv';
import { db } from './db';
import { verifierJournal } from './journal';
import { enregistrerLot } from './store';

const [M1, , M3, , M5] = CATALOGUE;
const stocke = (module: typeof M1, valeurs: Record<string, unknown>, id: string): EnregistrementModule => ({
  id,
  op_uuid: 'op',
  version_enregistrement: 1,
  cree_le: '2026-01-01T00:00:00.000Z',
  modifie_le: '2026-01-01T00:00:00.000Z',
  est_exemple: true,
  est_formation: false,
  ...calculerChamps(module, valeurs),
});
const exemples = (module: typeof M1) => module.exemples.map((e, i) => stocke(module, { ...e }, `ex-${i}`));

describe('construireCsv', () => {
  it('writes module 1 with its examples: BOM, labels, CR LF, no final line break', () => {
    const texte = construireCsv(M1, exemples(M1));
    expect(texte.startsWith(BOM)).toBe(true);
    expect(texte.endsWith('\r\n')).toBe(false);
    const lignes = texte.slice(1).split('\r\n');
    expect(lignes).toHaveLength(4);
    expect(lignes[0]).toBe(
      "Matricule troupe;Date d'entrée;Nom & Prénom de l'artiste;Pupitre / Spécialité;Téléphone / Quartier;Taille tenue / Pagne;Quote-part par sortie;Statut;Danses maîtrisées & contact familial",
    );
    expect(lignes[1]).toBe(
      "ART-FKR-01;12/01/2025;M. Roch Bikindou;Maître batteur Ngoma / Tam-tam;'+242 06 111 22 33 · Bacongo;Taille L;15000;Titulaire défrayé;Chef d'orchestre percussions · Dirige les appels rythmiques d'entrée des mariés.",
    );
  });

  it('quotes values holding ";", quotes or line breaks, and leaves bookkeeping out', () => {
    const fiche = stocke(M1, { nom_artiste: 'Flore; "la" Reine', observations: 'a\nb', defraiement_sortie: 2500 }, 'x');
    const ligne = construireCsv(M1, [fiche]).split('\r\n')[1];
    expect(ligne).toBe(';;"Flore; ""la"" Reine";;;;2500;;"a\nb"');
  });

  it('writes the computed field of module 5 as digits', () => {
    const ligne = construireCsv(M5, exemples(M5)).split('\r\n')[3];
    expect(ligne.split(';').slice(5, 8)).toEqual(['350000', '175000', '175000']);
  });
});

// Records come from collaborators too: a text a spreadsheet would run as a formula is
// written behind an apostrophe, and the import takes exactly that apostrophe away again.
describe('formula cells', () => {
  // One cell of an exported module 5 line as written, quotes included.
  const cellule = (cle: string, valeur: unknown) => {
    const ligne = construireCsv(M5, [{ [cle]: valeur }]).split('\r\n')[1];
    const brutes = ligne.match(/("(?:[^"]|"")*"|[^;"]*)(?:;|$)/g) ?? [];
    return brutes[M5.champs.findIndex((c) => c.cle === cle)].replace(/;$/, '');
  };

  it.each([
    ['=1+1', "'=1+1"],
    ['+242 06 111 22 33', "'+242 06 111 22 33"],
    ['-10 % de remise', "'-10 % de remise"],
    ['@SOMME(A1:A9)', "'@SOMME(A1:A9)"],
    ['\tcmd', "'\tcmd"],
    ['\r=1', `"'\r=1"`],
    ['=HYPERLINK("https://exemple.test";"ici")', `"'=HYPERLINK(""https://exemple.test"";""ici"")"`],
    ["'=1+1", "''=1+1"],
    ["''@x", "'''@x"],
    ["'déjà cité", "'déjà cité"],
    ['Bakala = chef', 'Bakala = chef'],
    [' =1', ' =1'],
    ['', ''],
  ])('text %j is written as %s', (valeur, attendu) => {
    expect(cellule('tiers_concerne', valeur)).toBe(attendu);
    expect(cellule('observations', valeur)).toBe(attendu);
  });

  it.each([
    ['montant_attendu', -3, '-3'],
    ['montant_attendu', '-3', '-3'],
    ['montant_verse', '-2500,50', '-2500,50'],
    ['reste_a_payer', 0, '0'],
    ['date_reglement', '02/12/2026', '02/12/2026'],
    // Not a number, whatever the field says: neutralised like any text.
    ['montant_attendu', '=1+1', "'=1+1"],
    ['montant_attendu', '-1+2', "'-1+2"],
    ['date_reglement', '=AUJOURDHUI()', "'=AUJOURDHUI()"],
  ])('%s holding %j is written as %s', (cle, valeur, attendu) => {
    expect(cellule(cle, valeur)).toBe(attendu);
  });

  it('reads every text back exactly after an export', () => {
    const textes = ['=1+1', '+242 06', '-x', '@y', '\tz', "'=1", "''+2", "'simple", 'a;=b', '="x";-', 'normal'];
    const fiches = textes.map((t, i) =>
      stocke(M5, { tiers_concerne: t, observations: t, date_reglement: '02/12/2026', montant_attendu: -100 * (i + 1) }, `f${i}`),
    );
    const lecture = lireCsv(M5, construireCsv(M5, fiches), new Date(2026, 11, 2));
    expect(lecture.ok).toBe(true);
    if (!lecture.ok) return;
    expect(lecture.enregistrements.map((e) => [e.tiers_concerne, e.observations, e.montant_attendu])).toEqual(
      textes.map((t, i) => [t, t, -100 * (i + 1)]),
    );
  });

  it('takes one apostrophe off an imported formula cell and leaves other apostrophes', () => {
    const texte = "tiers_concerne;observations;montant_attendu\n'=1+1;'l'avance;-500\n''@x;'-;'12";
    const lecture = lireCsv(M5, texte, new Date(2026, 11, 2));
    expect(
      lecture.ok && lecture.enregistrements.map((e) => [e.tiers_concerne, e.observations, e.montant_attendu]),
    ).toEqual([
      ['=1+1', "'l'avance", -500],
      ["'@x", '-', 0],
    ]);
  });
});

describe('nomFichierCsv', () => {
  it('names the file after the module and today', () => {
    expect(nomFichierCsv('module3', new Date(2026, 11, 2))).toBe('module3-02-12-2026.csv');
  });
});

describe('decouperCellules', () => {
  it.each([
    ['a;b;c', ';', ['a', 'b', 'c']],
    [' a ; b ;', ';', ['a', 'b', '']],
    ['"a;b";c', ';', ['a;b', 'c']],
    ['"say ""hi""";x', ';', ['say "hi"', 'x']],
    ['a,b;c', ',', ['a', 'b;c']],
    ['x"y"z;w', ';', ['xyz', 'w']],
    ['"open;never closed', ';', ['open;never closed']],
    ['', ';', ['']],
  ])('%j with %j', (ligne, separateur, attendu) => {
    expect(decouperCellules(ligne, separateur)).toEqual(attendu);
  });
});

describe('lireCsv', () => {
  const maintenant = new Date(2026, 11, 2, 9, 30, 0, 0);

  it('reads back an exported value holding ";" and a quote exactly', () => {
    const valeur = 'Danse "Ngoma"; entrée; fin';
    const texte = construireCsv(M1, [stocke(M1, { nom_artiste: valeur, defraiement_sortie: 15000 }, 'x')]);
    const lecture = lireCsv(M1, texte, maintenant);
    expect(lecture.ok && lecture.enregistrements[0]).toMatchObject({
      nom_artiste: valeur,
      defraiement_sortie: 15000,
      est_exemple: false,
    });
  });

  it('maps columns by key or label in any case, computes and generates', () => {
    const texte = 'Montant convenu,SOMME ENCAISSÉE/VERSÉE,colonne inconnue\n250000,100000,zzz\n';
    const lecture = lireCsv(M5, texte, maintenant);
    expect(lecture.ok).toBe(true);
    if (!lecture.ok) return;
    const [e] = lecture.enregistrements;
    expect(e).toMatchObject({
      montant_attendu: 250000,
      montant_verse: 100000,
      reste_a_payer: 150000,
      date_reglement: '02/12/2026',
      est_exemple: false,
    });
    expect(e.code_operation).toMatch(/^ENT-2026-\d{4}$/);
    expect(e.statut).toBeUndefined();
    expect(e.nature_mouvement).toBeUndefined();
  });

  it('accepts the field keys, a BOM, CR LF and blank lines', () => {
    const texte = `${BOM}CODE_OPERATION;date_reglement;montant_attendu\r\n\r\nENT-1;01/02/2026;25 000,50\r\n  \r\nENT-2;;abc\r\nENT-3`;
    const lecture = lireCsv(M5, texte, maintenant);
    expect(lecture.ok && lecture.enregistrements.map((e) => [e.code_operation, e.date_reglement, e.montant_attendu])).toEqual([
      ['ENT-1', '01/02/2026', 25000.5],
      ['ENT-2', '02/12/2026', 0],
      ['ENT-3', '02/12/2026', undefined],
    ]);
  });

  it.each([[''], ['Montant convenu;Statut'], [`${BOM}Montant convenu\r\n   \r\n`]])('refuses a file without data %j', (texte) => {
    expect(lireCsv(M5, texte)).toEqual({ ok: false, message: 'Le fichier CSV ne contient aucune donnée à importer.' });
  });

  it.each([
    ['25 000,50', 25000.5],
    ['1\u00a0500', 1500],
    ['12.5', 12.5],
    ['-3', -3],
    ['abc', 0],
    ['', 0],
    ['0x10', 0],
    ['1e3', 0],
    ['Infinity', 0],
  ])('number cell %j → %s', (cellule, attendu) => {
    expect(lireNombreCsv(cellule)).toBe(attendu);
  });
});

describe('exporterCsv', () => {
  it('hands the Base64 UTF-8 file to the saving service and reports the count', async () => {
    const enregistrerFichier = vi.fn(async () => ({ ok: true, chemin: '/d/module3.csv', message: 'Fichier enregistré dans : /d/module3.csv' }));
    const resultat = await exporterCsv(M3, exemples(M3), enregistrerFichier, new Date(2026, 11, 2));
    expect(resultat.message).toBe('3 ligne(s) CSV exportée(s). Fichier enregistré dans : /d/module3.csv');
    const [nom, type, base64, ouvrir] = enregistrerFichier.mock.calls[0] as unknown as [string, string, string, boolean];
    expect([nom, type, ouvrir]).toEqual(['module3-02-12-2026.csv', TYPE_CSV, false]);
    const texte = new TextDecoder('utf-8', { ignoreBOM: true }).decode(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
    expect(texte).toBe(construireCsv(M3, exemples(M3)));
  });

  it('shows the service message on failure', async () => {
    const resultat = await exporterCsv(M3, [], async () => ({ ok: false, message: 'Écriture fichier impossible : disque plein' }));
    expect(resultat).toEqual({ ok: false, message: 'Écriture fichier impossible : disque plein' });
  });

  it('encodes large texts', () => {
    const texte = 'é'.repeat(100_000);
    expect(atob(texteEnBase64(texte)).length).toBe(200_000);
  });

  // Slices meet inside multi-byte characters and at every remainder of three.
  it.each([0, 1, 2, 3, 4, 5, 24_575, 24_576, 24_577, 50_000])('matches Node for %i characters of mixed text', (n) => {
    const texte = 'aé€😀'.repeat(n).slice(0, n);
    expect(texteEnBase64(texte)).toBe(Buffer.from(texte, 'utf8').toString('base64'));
  });

  it('encodes every byte value and every remainder of three with its own encoder', () => {
    const octets = Uint8Array.from({ length: 259 }, (_, i) => (i * 97) % 256);
    for (const n of [0, 1, 2, 3, 256, 257, 258, 259]) {
      const tranche = octets.slice(0, n);
      expect(base64SansMoteur(tranche)).toBe(Buffer.from(tranche).toString('base64'));
      expect(octetsEnBase64(tranche)).toBe(Buffer.from(tranche).toString('base64'));
    }
  });
});

describe('importerCsv', () => {
  const texte = 'code_operation;montant_attendu\nA;1\nB;2\nC;3';

  it('saves each line through the save path and counts the successes', async () => {
    const sauves: unknown[] = [];
    const progression = vi.fn();
    const resultat = await importerCsv(M5, async () => texte, {
      peutEcrire: true,
      sauver: async (v) => {
        sauves.push(v.code_operation);
        return v.code_operation !== 'B';
      },
      progression,
      ceder: async () => undefined,
    });
    expect(sauves).toEqual(['A', 'B', 'C']);
    expect(resultat).toEqual({ ok: true, importes: 2, message: '2 ligne(s) importée(s) depuis le fichier CSV.' });
    expect(progression).toHaveBeenLastCalledWith(3, 3);
  });

  it('refuses a reader role without reading the file', async () => {
    const lire = vi.fn(async () => texte);
    const resultat = await importerCsv(M5, lire, { peutEcrire: false, sauver: async () => true });
    expect(resultat.message).toBe('Rôle Lecteur : import CSV refusé.');
    expect(lire).not.toHaveBeenCalled();
  });

  // What each line's save does: saved, refused (skipped), or failing (the import stops).
  it.each([
    ['the first line fails: nothing saved, the plain text', ['erreur'], 0, MESSAGE_CSV_ILLISIBLE],
    [
      'the second line fails: the line saved before is named',
      ['ok', 'erreur'],
      1,
      `${MESSAGE_CSV_ILLISIBLE} 1 ligne(s) déjà importée(s) avant l'erreur.`,
    ],
    [
      'a refused line is not counted',
      ['ok', 'refus', 'erreur'],
      1,
      `${MESSAGE_CSV_ILLISIBLE} 1 ligne(s) déjà importée(s) avant l'erreur.`,
    ],
  ] as const)('a failure part-way keeps what was saved and counts it: %s', async (_cas, issues, importes, message) => {
    let n = 0;
    const resultat = await importerCsv(M5, async () => texte, {
      peutEcrire: true,
      sauver: async () => {
        const issue = issues[n++];
        if (issue === 'erreur') throw new Error('base indisponible');
        return issue === 'ok';
      },
      ceder: async () => undefined,
    });
    expect(resultat).toEqual({ ok: false, importes, message });
  });

  it('reports an unreadable file', async () => {
    const resultat = await importerCsv(M5, async () => Promise.reject(new Error('encodage')), {
      peutEcrire: true,
      sauver: async () => true,
    });
    expect(resultat.message).toBe(MESSAGE_CSV_ILLISIBLE);
  });
});

describe('importerCsv through the bulk save path', () => {
  const lignes = Array.from({ length: 7 }, (_, i) => `L${i};${1000 * (i + 1)}`);
  const texte = ['code_operation;montant_attendu', ...lignes].join('\r\n');
  const options = (progression: (faits: number, total: number) => void) => ({
    peutEcrire: true,
    sauver: async () => {
      throw new Error('one line at a time is not expected here');
    },
    sauverLot: (valeurs: readonly Record<string, unknown>[], apresLot: (faits: number) => Promise<void>) =>
      enregistrerLot(M5.table, valeurs, 'chef', false, { taille: 3, apresLot }).then(() => undefined),
    progression,
    ceder: async () => undefined,
  });
  const codesStockes = async () => (await db.table(M5.table).toArray()).map((e) => e.code_operation).sort();

  it('saves every line, tells the progress after each batch and journals each record', async () => {
    await viderBase();
    const progression = vi.fn();
    const resultat = await importerCsv(M5, async () => texte, options(progression));
    expect(resultat).toEqual({ ok: true, importes: 7, message: '7 ligne(s) importée(s) depuis le fichier CSV.' });
    expect(progression.mock.calls).toEqual([[0, 7], [3, 7], [6, 7], [7, 7]]);
    expect(await codesStockes()).toEqual(['L0', 'L1', 'L2', 'L3', 'L4', 'L5', 'L6']);
    const entrees = await db.journal.orderBy('horodatage').toArray();
    expect(entrees.map((e) => e.action)).toEqual(Array(7).fill('CREATION'));
    expect(await verifierJournal()).toEqual({ intact: true, total: 7 });
  });

  it('after a failure in the third batch keeps the two batches before and names their count', async () => {
    await viderBase();
    // The seventh journal entry, the first of the third batch, cannot be written.
    let ecrites = 0;
    const panne = () => {
      if (++ecrites > 6) throw new Error('disque plein');
    };
    db.journal.hook('creating', panne);
    try {
      const resultat = await importerCsv(M5, async () => texte, options(() => undefined));
      expect(resultat).toEqual({
        ok: false,
        importes: 6,
        message: `${MESSAGE_CSV_ILLISIBLE} 6 ligne(s) déjà importée(s) avant l'erreur.`,
      });
    } finally {
      db.journal.hook('creating').unsubscribe(panne);
    }
    expect(await codesStockes()).toEqual(['L0', 'L1', 'L2', 'L3', 'L4', 'L5']);
    expect(await verifierJournal()).toEqual({ intact: true, total: 6 });
  });
});
