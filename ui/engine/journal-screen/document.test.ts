import { describe, expect, it } from 'vitest';
import { STRUCTURE_DEFAUT } from '../settings';
import { entree } from './test-fixtures';
import {
  messageExportJournal,
  messageImpressionJournal,
  nomFichierJournal,
  optionsDocumentJournal,
} from './document';

const LE_3_DECEMBRE = new Date(2026, 11, 3, 15, 30);

describe('optionsDocumentJournal', () => {
  const toutes = Array.from({ length: 95 }, (_, i) => entree(i));

  it('lists the 80 newest entries, newest first, with time and 16-digit fingerprint', () => {
    const o = optionsDocumentJournal([...toutes].reverse().slice(3).concat(toutes.slice(-3)), STRUCTURE_DEFAUT, null);
    expect(o.lignes).toHaveLength(80);
    const plusRecente = toutes[94];
    expect(o.lignes?.[0]).toEqual([
      formater(plusRecente.horodatage),
      'chef',
      'CREATION',
      'membres_troupe_danse:id-94',
      plusRecente.hash_courant.slice(0, 16),
    ]);
    expect(o.lignes?.[79][3]).toBe('membres_troupe_danse:id-15');
    for (const ligne of o.lignes ?? []) {
      expect(ligne[0]).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
      expect(ligne[4]).toMatch(/^[0-9a-f]{16}$/);
    }
  });

  it('fixes the title, reference, date, columns, alignment, signature and landscape default', () => {
    const o = optionsDocumentJournal(toutes, STRUCTURE_DEFAUT, null, undefined, LE_3_DECEMBRE);
    expect(o).toMatchObject({
      titre: "Journal d'audit chaîné SHA-256",
      reference: 'AUD-FKR',
      dateDocument: '03/12/2026',
      orientation: 'landscape',
      entetes: ['Horodatage UTC', 'Utilisateur', 'Action', 'Cible', 'Empreinte SHA-256'],
      alignements: ['left', 'left', 'left', 'left', 'left'],
      signable: true,
      structure: STRUCTURE_DEFAUT,
    });
    expect(optionsDocumentJournal(toutes, STRUCTURE_DEFAUT, null, 'portrait').orientation).toBe('portrait');
  });

  it.each([
    ['no verification yet', 95, null, '80 opération(s) horodatées et scellées'],
    ['a short journal', 3, null, '3 opération(s) horodatées et scellées'],
    ['a blank message', 3, '  ', '3 opération(s) horodatées et scellées'],
    ['an intact chain', 95, 'Chaîne SHA-256 intacte (95 entrées).', 'Chaîne SHA-256 intacte (95 entrées).'],
    ['an anomaly', 95, "Anomalie détectée à l'index 4.", "Anomalie détectée à l'index 4."],
  ])('subtitle after %s', (_cas, n, message, attendu) => {
    expect(optionsDocumentJournal(toutes.slice(0, n), STRUCTURE_DEFAUT, message).sousTitre).toBe(attendu);
  });
});

describe('journal document file and outcome texts', () => {
  it.each([
    ['landscape', 'Journal-Audit-SHA256-fkr-landscape.pdf'],
    ['portrait', 'Journal-Audit-SHA256-fkr-portrait.pdf'],
  ] as const)('names the %s file %s', (orientation, nom) => {
    expect(nomFichierJournal(orientation)).toBe(nom);
  });

  it.each([
    [{ ok: true, message: 'Fichier enregistré : /docs/j.pdf' }, 'Fichier enregistré : /docs/j.pdf', 'Fichier enregistré : /docs/j.pdf'],
    [{ ok: true }, 'Journal PDF enregistré.', 'Impression prête.'],
    [{ ok: false }, "Échec de l'export PDF.", 'Impression impossible.'],
    [{ ok: false, message: '' }, "Échec de l'export PDF.", 'Impression impossible.'],
    [null, "Échec de l'export PDF.", 'Impression impossible.'],
  ])('%j → %j / %j', (resultat, exportAttendu, impressionAttendue) => {
    expect(messageExportJournal(resultat)).toBe(exportAttendu);
    expect(messageImpressionJournal(resultat)).toBe(impressionAttendue);
  });
});

const formater = (h: string) => h.replace('T', ' ').slice(0, 19);
