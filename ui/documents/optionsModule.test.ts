// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { CATALOGUE, type DefinitionModule } from '../engine/catalogue';
import { exemples, fiche } from '../engine/fixtures.test-utils';
import {
  colonnesDocumentListe,
  documentAvecSommeEnLettres,
  nomPdfEnregistre,
  nomPdfSuggere,
  optionsDocumentModule,
  optionsFiche,
  optionsListe,
  resultatExport,
  resultatImpression,
  sommeEnLettresFiche,
} from './optionsModule';
import { STRUCTURE } from './fixtures.test-utils';
import { alignementsParDefaut, LIGNE_ENTETE, modifierCellule, modifierColonne } from './layout';

const [M1, M2, M3, M4, M5] = CATALOGUE as unknown as DefinitionModule[];
const JOUR = new Date(2026, 2, 5, 10, 0, 0);

beforeEach(() => localStorage.clear());

describe('list document columns', () => {
  it.each([
    [M1, 'landscape', ['date_adhesion', 'taille_tenue']],
    [M2, 'landscape', ['lieu_cour', 'frais_eau_collation']],
    [M3, 'landscape', ['lieu_prestation', 'statut']],
    [M4, 'landscape', ['date_controle', 'responsable_garde']],
    [M5, 'landscape', ['nature_mouvement', 'canal_paiement', 'statut']],
  ] as const)('%s in landscape: the six list columns then %j', (module, o, ajout) => {
    const cles = colonnesDocumentListe(module, o).map((c) => c.cle);
    expect(cles).toEqual([...module.colonnes, ...ajout]);
    expect(cles).not.toContain('observations');
  });

  it.each(CATALOGUE.map((m) => [m.id, m] as const))('%s in portrait: six columns', (_id, m) => {
    expect(colonnesDocumentListe(m, 'portrait').map((c) => c.cle)).toEqual(m.colonnes.slice(0, 6));
  });

  it('module 1 landscape has 8 columns, module 5 landscape 9', () => {
    expect(colonnesDocumentListe(M1, 'landscape')).toHaveLength(8);
    expect(colonnesDocumentListe(M5, 'landscape')).toHaveLength(9);
  });
});

describe('list document options', () => {
  const enr = exemples(M5);

  it('formats cells, labels headers with the currency and totals the amount columns', () => {
    const o = optionsListe(M5, enr, 'État — Caisse', 'portrait', STRUCTURE, undefined, JOUR);
    expect(o.entetes).toEqual([
      'N° reçu / bordereau',
      'Date opération',
      'Famille cliente',
      'Montant convenu (FCFA)',
      'Somme encaissée/versée (FCFA)',
      'Reste à régler (FCFA)',
    ]);
    const total = (cle: string) => enr.reduce((t, e) => t + Number(e[cle]), 0);
    const montant = (n: number) => `${String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ' ')} FCFA`;
    expect(o.ligneTotaux).toEqual([
      'TOTAL (3)',
      '',
      '',
      montant(total('montant_attendu')),
      montant(total('montant_verse')),
      montant(total('reste_a_payer')),
    ]);
    expect(o.lignes?.[2][3]).toBe('350 000 FCFA');
    expect(o).toMatchObject({
      dateDocument: '05/03/2026',
      signable: true,
      densiteTableau: 'normal',
    });
    expect(o.reference).toBeUndefined();
    expect(o.alignements).toEqual(['center', 'center', 'left', 'right', 'right', 'right']);
  });

  it('non-numeric amounts count 0; no totals row without rows or amount columns', () => {
    const deux = [
      fiche({ montant_attendu: 'abc', montant_verse: 1000 }),
      fiche({ montant_attendu: 2500 }),
    ];
    const o = optionsListe(M5, deux, 't', 'portrait', STRUCTURE);
    expect(o.ligneTotaux?.slice(3, 5)).toEqual(['2 500 FCFA', '1 000 FCFA']);
    expect(optionsListe(M5, [], 't', 'portrait', STRUCTURE).ligneTotaux).toBeUndefined();
    const sansMontant = optionsListe(M2, exemples(M2), 't', 'portrait', STRUCTURE);
    expect(sansMontant.entetes).toHaveLength(6);
    expect(sansMontant.ligneTotaux).toBeUndefined();
  });

  it('one row carries its reference', () => {
    const o = optionsListe(M5, [enr[1]], 't', 'landscape', STRUCTURE);
    expect(o.reference).toBe(String(enr[1].code_operation));
  });

  it('alignment settings give header, cell and plain column alignments', () => {
    let r = modifierColonne(alignementsParDefaut(), 'montant_verse', { h: 'center' });
    r = modifierCellule(r, enr[0].id, 'montant_verse', { h: 'left', v: 'top' });
    r = modifierCellule(r, LIGNE_ENTETE, 'tiers_concerne', { pad: 'compact' });
    r = { ...r, densiteGlobale: 'confort' };
    const o = optionsListe(M5, enr, 't', 'portrait', STRUCTURE, r);
    expect(o.alignements?.[4]).toBe('center');
    expect(o.alignementsEntetes?.[2]).toEqual({ h: 'left', v: 'middle', pad: 'compact' });
    expect(o.alignementsCellules?.map((l) => l[4])).toEqual([
      { h: 'left', v: 'top', pad: 'confort' },
      { h: 'center', v: 'middle', pad: 'confort' },
      { h: 'center', v: 'middle', pad: 'confort' },
    ]);
    expect(o.densiteTableau).toBe('confort');
  });
});

describe('amount in words on a record document', () => {
  it.each([
    [M1, 'Membre de la troupe', false],
    [M2, 'Séance de répétition', false],
    [M3, 'Prestation réservée', false],
    [M4, 'Instrument ou lot de tenues', false],
    [M5, 'Opération de caisse', true],
    [M3, 'Contrat de prestation', true],
    [M1, 'Décharge de matériel', true],
    [M1, 'Reçu', true],
  ] as const)('%s titled %s → %s', (module, titre, attendu) => {
    expect(documentAvecSommeEnLettres(module, titre)).toBe(attendu);
  });

  it.each([
    [{ montant_verse: 175000, montant_attendu: 350000 }, 'Cent soixante-quinze mille francs CFA'],
    [{ montant_verse: 0, montant_attendu: 350000 }, 'Trois cent cinquante mille francs CFA'],
    [{ montant_verse: '', montant_attendu: 0, reste_a_payer: 2000 }, 'Deux mille francs CFA'],
    [{ montant_verse: 0, montant_attendu: 0, reste_a_payer: 0 }, undefined],
  ])('module 5 %j → %s', (valeurs, attendu) => {
    expect(sommeEnLettresFiche(M5, M5.objetCentral, fiche(valeurs), 'FCFA')).toBe(attendu);
  });

  it('a module 3 record document carries no amount in words', () => {
    const o = optionsFiche(M3, exemples(M3)[0], M3.objetCentral, 'portrait', STRUCTURE);
    expect(o.mentionSommeEnLettres).toBeUndefined();
  });
});

describe('record sheet options', () => {
  it('one pair per field in form order; text areas and long values take the full width', () => {
    const e = fiche({
      code_operation: 'OPC-2026-0001',
      tiers_concerne: 'x'.repeat(49),
      montant_attendu: 350000,
      montant_verse: 175000,
      reste_a_payer: 175000,
      observations: 'court',
    });
    const o = optionsFiche(M5, e, 'Opération de caisse', 'landscape', STRUCTURE, JOUR);
    expect(o.pairesFiche?.map((p) => p.libelle)).toEqual([
      'N° reçu / bordereau',
      'Date opération',
      'Famille cliente',
      'Nature financière',
      'Mode règlement',
      'Montant convenu (FCFA)',
      'Somme encaissée/versée (FCFA)',
      'Reste à régler (FCFA)',
      'Statut',
      'Part retenue caisse troupe & émargements',
    ]);
    expect(o.pairesFiche?.map((p) => p.pleineLargeur)).toEqual([
      false,
      false,
      true,
      false,
      false,
      false,
      false,
      false,
      false,
      true,
    ]);
    expect(o.pairesFiche?.filter((p) => p.estMontant).map((p) => p.valeur)).toEqual([
      '350 000 FCFA',
      '175 000 FCFA',
      '175 000 FCFA',
    ]);
    expect(o).toMatchObject({
      titre: 'Opération de caisse',
      sousTitre:
        'Cachets, Défraiements & Caisse Troupe — Document officiel Paysage (A4 horizontal)',
      reference: 'OPC-2026-0001',
      dateDocument: '05/03/2026',
      mentionSommeEnLettres: 'Cent soixante-quinze mille francs CFA',
      signable: true,
    });
  });

  it('dispatches a request by kind', () => {
    const e = exemples(M4);
    const demande = { titre: 'T', enregistrements: e, orientation: 'portrait' } as const;
    const r = alignementsParDefaut();
    expect(
      optionsDocumentModule(M4, { ...demande, type: 'liste' }, STRUCTURE, r).lignes,
    ).toHaveLength(3);
    expect(
      optionsDocumentModule(M4, { ...demande, type: 'fiche' }, STRUCTURE, r).pairesFiche,
    ).toHaveLength(M4.champs.length);
    expect(
      optionsDocumentModule(M4, { ...demande, type: 'vierge' }, STRUCTURE, r).lignes,
    ).toHaveLength(12);
  });
});

describe('file names and outcome texts', () => {
  it('names', () => {
    expect(nomPdfSuggere('liste', 'module5', 'landscape')).toBe('module5-landscape.pdf');
    expect(nomPdfSuggere('vierge', 'module2', 'portrait')).toBe(
      'fiche-vierge-module2-portrait.pdf',
    );
    expect(nomPdfEnregistre('fiche', 'module1', 'portrait', 1741170000000)).toBe(
      'module1-portrait-1741170000000.pdf',
    );
    expect(nomPdfEnregistre('vierge', 'module3', 'landscape', 7)).toBe(
      'fiche-vierge-module3-landscape-7.pdf',
    );
  });

  it.each([
    [
      async () => ({ ok: true, message: 'Fichier enregistré dans : /d/x.pdf' }),
      'Fichier enregistré dans : /d/x.pdf (Paysage (A4 horizontal))',
    ],
    [async () => ({ ok: true }), 'Export PDF terminé (Paysage (A4 horizontal)).'],
    [async () => ({ ok: false }), "Échec de l'export PDF."],
    [async () => Promise.reject(new Error('police absente')), 'Erreur export PDF : police absente'],
  ])('export outcome %#', async (op, attendu) => {
    expect(await resultatExport(op, 'landscape')).toBe(attendu);
  });

  it.each([
    [
      () => ({ ok: true, message: 'Fenêtre ouverte.' }),
      'Fenêtre ouverte. (Portrait (A4 vertical))',
    ],
    [() => ({ ok: true }), 'Impression prête (Portrait (A4 vertical)).'],
    [() => ({ ok: false }), 'Impression impossible.'],
    [
      () => {
        throw new Error('bloquée');
      },
      'Erreur impression : bloquée',
    ],
  ])('print outcome %#', async (op, attendu) => {
    expect(await resultatImpression(op, 'portrait')).toBe(attendu);
  });
});
