import { describe, expect, it } from 'vitest';
import { formaterMontant } from '../money';
import { alignementColonne, colonnesLarges, colonnesTelephone, enteteCourt, largeurMinimaleColonnes, largeursColonnes, sommeColonne } from './colonnes';
import { exemples, fiche, M1, M2, M3, M4, M5 } from '../fixtures.test-utils';
import type { DefinitionChamp } from '../catalogue';

describe('colonnesTelephone', () => {
  it.each([
    [M1, [['matricule_membre', 'Matricule'], ['defraiement_sortie', 'Quote-part'], ['statut', 'Statut']]],
    [M2, [['code_repetition', 'Réf.'], ['date_repetition', 'Date'], ['statut', 'Statut']]],
    [M3, [['code_prestation', 'Réf.'], ['date_sortie', 'Date'], ['cachet_convenu', 'Cachet']]],
    [M4, [['code_equipement', 'Réf.'], ['valeur_estimee', 'Prix'], ['statut', 'Statut']]],
    [M5, [['code_operation', 'Réf.'], ['date_reglement', 'Date'], ['montant_attendu', 'Montant']]],
  ])('%s', (module, attendu) => {
    expect(colonnesTelephone(module).map((c) => [c.cle, enteteCourt(c)])).toEqual(attendu);
  });

  it('keeps at most six wide columns', () => {
    const module = { ...M3, colonnes: [...M3.colonnes, 'statut', 'observations'] };
    expect(colonnesLarges(module).map((c) => c.cle)).toEqual(M3.colonnes);
  });

  it.each([
    [['code_operation', 'montant_attendu'], ['code_operation', 'montant_attendu']],
    [['code_operation', 'statut', 'montant_verse'], ['code_operation', 'montant_verse', 'statut']],
    [['code_operation', 'tiers_concerne', 'date_reglement', 'statut'], ['code_operation', 'tiers_concerne', 'statut']],
    [['montant_attendu', 'montant_verse'], ['montant_attendu', 'montant_verse']],
  ])('short column lists %j', (colonnes, attendu) => {
    expect(colonnesTelephone({ ...M5, colonnes }).map((c) => c.cle)).toEqual(attendu);
  });
});

describe('enteteCourt', () => {
  const champ = (libelle: string, type: DefinitionChamp['type'] = 'texte'): DefinitionChamp => ({
    cle: 'x',
    libelle,
    type,
    obligatoire: false,
    court: false,
  });
  it.each([
    ['N° reçu / bordereau', 'Réf.'],
    ['Numéro de lot', 'Réf.'],
    ['reference client', 'Réf.'],
    ['Réf. inventaire', 'Réf.'],
    ['Numérologie appliquée', 'Numérologie'],
    ['Catégorie', 'Cat.'],
    ['Date de naissance', 'Date'],
    ['Total des dons', 'Montant'],
    ['Prix unitaire', 'Prix'],
    ['Valeur du lot (FCFA)', 'Prix'],
    ['Gardien (titulaire)', 'Gardien'],
    ['Quartier de résidence', 'Quartier'],
    ['Un libellé très long', 'Un libellé très long'],
    ['Approvisionnements électriques', 'Approvisionnements électriques'],
    ['Consommation électrique', 'Consommation'],
  ])('%s → %s', (libelle, attendu) => {
    expect(enteteCourt(champ(libelle))).toBe(attendu);
  });
  it('names the status field "Statut"', () => {
    expect(enteteCourt(champ('État du dossier', 'statut'))).toBe('Statut');
  });
});

describe('alignementColonne', () => {
  it.each([
    [M5, 'montant_attendu', 'droite'],
    [M5, 'reste_a_payer', 'droite'],
    [M2, 'artistes_presents', 'droite'],
    [M5, 'statut', 'centre'],
    [M5, 'date_reglement', 'centre'],
    [M5, 'tiers_concerne', 'gauche'],
  ])('%s %s → %s', (module, cle, attendu) => {
    expect(alignementColonne(module.champs.find((c) => c.cle === cle)!)).toBe(attendu);
  });
});

describe('sommeColonne', () => {
  it('sums the agreed amounts of the module 5 examples', () => {
    expect(formaterMontant(sommeColonne(exemples(M5), 'montant_attendu'))).toBe('770 000 FCFA');
  });
  it('reads stored texts as decimal writing only', () => {
    const liste = [fiche({ m: '25 000' }), fiche({ m: '1\u202f500,5' }), fiche({ m: '0x10' }), fiche({ m: '1e3' })];
    expect(sommeColonne(liste, 'm')).toBe(26500.5);
  });
  it('skips non-numeric values and rounds to hundredths', () => {
    const liste = [fiche({ m: 0.105 }), fiche({ m: '2.2' }), fiche({ m: 'abc' }), fiche({ m: '' }), fiche({})];
    expect(sommeColonne(liste, 'm')).toBe(2.31);
  });
});

describe('largeursColonnes', () => {
  it.each([
    ['wide module 5 with room to spare', colonnesLarges(M5), 808, [174, 103, 154, 124, 124, 124]],
    ['phone module 5: a little short, shrunk alike', colonnesTelephone(M5), 262, [94, 91, 75]],
    ['phone module 1 with a status', colonnesTelephone(M1), 262, [94, 75, 91]],
    ['too narrow: minimums shrink alike', colonnesTelephone(M5), 124, [44, 43, 35]],
    ['no space at all', colonnesTelephone(M5), 0, [0, 0, 0]],
  ])('%s', (_cas, colonnes, disponible, attendu) => {
    const largeurs = largeursColonnes(colonnes, disponible);
    expect(largeurs).toEqual(attendu);
    expect(largeurs.reduce((t, l) => t + l, 0)).toBeLessThanOrEqual(disponible);
  });

  it('the minimal width gives every wide column its comfortable minimum, no less', () => {
    const colonnes = colonnesLarges(M2);
    // code (+ example mark), date, text, list, count, status
    expect(largeurMinimaleColonnes(colonnes)).toBe(100 + 96 + 80 + 96 + 72 + 96);
    expect(largeursColonnes(colonnes, largeurMinimaleColonnes(colonnes))).toEqual([100, 96, 80, 96, 72, 96]);
    expect(largeursColonnes(colonnes, largeurMinimaleColonnes(colonnes) - 1)[0]).toBeLessThan(100);
  });
});
