import { describe, expect, it } from 'vitest';
import { cartesIndicateurs } from './indicateurs';
import { ligneCompte } from './entete';
import { filtrerEnregistrements, TOUS } from './recherche';
import { exemples, fiche, M4, M5 } from '../fixtures.test-utils';

const textes = (cartes: { libelle: string; texte: string }[]) => cartes.map((c) => [c.libelle, c.texte]);

describe('cartesIndicateurs', () => {
  it('counts examples while only examples are shown', () => {
    expect(textes(cartesIndicateurs(M5, exemples(M5), 'FCFA'))).toEqual([
      ['Total encaissé', '595 000 FCFA'],
      ['Reste à recouvrer', '175 000 FCFA'],
      ['Caisse Troupe (Soldé)', '1'],
      ['Total caisse troupe', '3'],
    ]);
  });

  it('leaves examples out as soon as one real record is shown', () => {
    const reel = fiche({ montant_attendu: 100000, montant_verse: 40000, reste_a_payer: 60000, statut: 'Soldé' });
    expect(textes(cartesIndicateurs(M5, [...exemples(M5), reel], 'CDF'))).toEqual([
      ['Total encaissé', '40 000 CDF'],
      ['Reste à recouvrer', '60 000 CDF'],
      ['Caisse Troupe (Soldé)', '1'],
      ['Total caisse troupe', '1'],
    ]);
  });

  it('follows the status filter and the search', () => {
    const reels = [
      fiche({ tiers_concerne: 'Famille Mpila', montant_verse: 100000, statut: 'Soldé' }),
      fiche({ tiers_concerne: 'Famille Mpila', montant_verse: 30000, statut: 'Acompte encaissé' }),
      fiche({ tiers_concerne: 'Mairie', montant_verse: 70000, statut: 'Soldé' }),
      fiche({ tiers_concerne: 'Mpila annulé', montant_verse: 9000, statut: 'Annulée' }),
    ];
    const tous = [...exemples(M5), ...reels];
    const affiches = filtrerEnregistrements(tous, 'Soldé', 'mpila');
    expect(cartesIndicateurs(M5, affiches, 'FCFA')[0].texte).toBe('100 000 FCFA');
    // A cancelled record is counted but its amount is not summed.
    const avecAnnule = filtrerEnregistrements(tous, TOUS, 'mpila annul');
    expect(textes(cartesIndicateurs(M5, avecAnnule, 'FCFA'))[0]).toEqual(['Total encaissé', '0 FCFA']);
    expect(textes(cartesIndicateurs(M5, avecAnnule, 'FCFA'))[3]).toEqual(['Total caisse troupe', '1']);
  });

  it('counts the stock alert of module 4', () => {
    const liste = [fiche({ quantite_stock: 0 }), fiche({ quantite_stock: 1 }), fiche({ quantite_stock: '' })];
    expect(cartesIndicateurs(M4, liste, 'FCFA')[1]).toMatchObject({ libelle: 'Articles en alerte stock', valeur: 2 });
  });
});

describe('ligneCompte', () => {
  const ex = { est_exemple: true };
  const reel = { est_exemple: false };
  it.each([
    [[], true, '0 élément'],
    [[reel], true, '1 élément'],
    [[reel, reel], true, '2 éléments'],
    [[ex, ex, ex], true, '3 éléments (exemples)'],
    [[ex, reel], true, '2 éléments'],
    [[ex], false, '1 élément (exemples) · Lecture seule'],
    [[reel, reel], false, '2 éléments · Lecture seule'],
  ])('%j, may write %s → %s', (affiches, peutEcrire, attendu) => {
    expect(ligneCompte(affiches, peutEcrire)).toBe(attendu);
  });
});
