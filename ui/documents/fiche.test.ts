import { describe, expect, it } from 'vitest';
import {
  grilleFicheTelephone,
  itemFicheLarge,
  libelleEnregistrement,
  libelleResume,
  referenceEnregistrement,
  resumeWhatsApp,
} from './fiche';
import { exemples, fiche, M1, M2, M5 } from '../engine/fixtures.test-utils';

describe('libelleEnregistrement and referenceEnregistrement', () => {
  it.each([
    ['module 2 code', M2, { code_repetition: 'REP-FKR-02' }, 'REP-FKR-02'],
    ['module 5 code', M5, { code_operation: 'CAI-1' }, 'CAI-1'],
    ['module 1 has no code field: id', M1, { matricule_membre: 'ART-1' }, 'rec-1'],
    ['empty code: id', M2, { code_repetition: '  ' }, 'rec-1'],
  ])('label: %s', (_cas, module, valeurs, attendu) => {
    expect(libelleEnregistrement(module, fiche(valeurs, { id: 'rec-1' }))).toBe(attendu);
  });

  it.each([
    ['first column value', M1, { matricule_membre: 'ART-1' }, 'ART-1'],
    ['empty value stays empty', M1, { matricule_membre: '' }, ''],
    ['no such field: first 8 characters of the id', M1, {}, '12345678'],
  ])('reference: %s', (_cas, module, valeurs, attendu) => {
    expect(referenceEnregistrement(module, fiche(valeurs, { id: '12345678-abcd' }))).toBe(attendu);
  });
});

describe('grilleFicheTelephone', () => {
  it.each([
    [[false, false], [1, 1]],
    [[false, false, false], [1, 1, 2]],
    [[false, true, false, false], [2, 2, 1, 1]],
    [[false, false, false, true], [1, 1, 2, 2]],
    [[true, true], [2, 2]],
    [[], []],
  ])('%j → %j', (larges, attendu) => {
    expect(grilleFicheTelephone(larges)).toEqual(attendu);
  });

  it('widens text areas and values longer than 26 characters', () => {
    expect(itemFicheLarge('textarea', 'court')).toBe(true);
    expect(itemFicheLarge('texte', 'x'.repeat(26))).toBe(false);
    expect(itemFicheLarge('texte', 'x'.repeat(27))).toBe(true);
  });
});

describe('resumeWhatsApp', () => {
  it('writes the module 5 record without an empty observation, amounts always', () => {
    const enregistrement = fiche({
      code_operation: 'ENT-2026-0001',
      date_reglement: '28/11/2026',
      tiers_concerne: 'Famille Itoua',
      nature_mouvement: 'Cachet cérémonie / Mariage',
      canal_paiement: 'Mobile Money',
      montant_attendu: 350000,
      montant_verse: '',
      reste_a_payer: 350000,
      statut: 'En attente solde',
      observations: '',
    });
    expect(resumeWhatsApp(M5, enregistrement, 'Troupe Ngoma', 'FCFA')).toBe(
      [
        '*Troupe Ngoma — Opération de caisse*',
        '- N° reçu / bordereau : ENT-2026-0001',
        '- Date opération : 28/11/2026',
        '- Famille cliente, Institution ou Équipe : Famille Itoua',
        '- Nature financière : Cachet cérémonie / Mariage',
        '- Mode de règlement : Mobile Money',
        '- Montant convenu : 350 000 FCFA',
        '- Somme encaissée/versée : 0 FCFA',
        '- Reste à régler : 350 000 FCFA',
        '- Statut : En attente solde',
      ].join('\n'),
    );
  });

  it('keeps the observations of an example', () => {
    const texte = resumeWhatsApp(M1, exemples(M1)[0], 'Org', 'FCFA');
    expect(texte.split('\n')).toContain(
      "- Danses maîtrisées & contact familial : Chef d'orchestre percussions · Dirige les appels rythmiques d'entrée des mariés.",
    );
    expect(texte.split('\n')).toContain('- Quote-part par sortie : 15 000 FCFA');
  });

  it.each([
    ['Montant (FCFA) total de', 'Montant total'],
    ['Part  du  chef / ', 'Part du chef'],
    ['Notes & remarques…', 'Notes & remarques'],
    ["Nom de l'", 'Nom de'],
  ])('short label %j → %j', (libelle, attendu) => {
    expect(libelleResume(libelle)).toBe(attendu);
  });
});
