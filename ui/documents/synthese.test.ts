import { describe, expect, it } from 'vitest';
import { CATALOGUE, type ValeursEnregistrement } from '../engine/catalogue';
import { STRUCTURE_DEFAUT } from '../engine/settings';
import { compterParModule, construireSynthese, texteIndicateurs } from './synthese';

const module1 = CATALOGUE[0];
const exemples = module1.exemples.map((e, i) => ({ ...e, id: `ex-module1-${i + 1}`, est_exemple: true }));
const reel: ValeursEnregistrement = {
  ...module1.exemples[2],
  id: 'r1',
  defraiement_sortie: 2000,
  statut: 'Bénévole actif',
  est_exemple: false,
};
const formation: ValeursEnregistrement = { ...reel, id: 'f1', est_formation: true, defraiement_sortie: 999999 };

describe('dashboard counts', () => {
  it('leave training records out', () => {
    const c = compterParModule({ module1: [...exemples, formation], module2: [reel] });
    expect(c).toEqual({ module1: 3, module2: 1, module3: 0, module4: 0, module5: 0 });
  });
});

describe('synthesis report', () => {
  it('a module holding only examples shows the examples\' indicators', () => {
    expect(texteIndicateurs(module1, exemples, 'FCFA')).toBe(
      'Total quote-part par sortie : 35 000 FCFA · Artistes (Titulaire défrayé) : 2 · Total artistes : 3',
    );
  });

  it('once a real record exists only real records feed the indicators, "Dossiers" counts all', () => {
    const { options } = construireSynthese({ module1: [...exemples, reel, formation] }, STRUCTURE_DEFAUT, false);
    expect(options.lignes[0]).toEqual([
      'Danseurs, Musiciens & Troupe',
      'Membre de la troupe',
      '4',
      'Total quote-part par sortie : 2 000 FCFA · Artistes (Titulaire défrayé) : 0 · Total artistes : 1',
    ]);
    expect(options.ligneTotaux).toEqual(['TOTAL GÉNÉRAL', '', '4', '']);
  });

  it('carries the title, pairs, reference and file name', () => {
    const s = construireSynthese(
      {},
      { ...STRUCTURE_DEFAUT, nomOrganisme: 'Ballet Ngoma', devise: 'CDF' },
      true,
      'landscape',
      new Date(2026, 11, 1),
    );
    expect(s.nomFichier).toBe('Synthese-fkr-landscape.pdf');
    expect(s.options).toMatchObject({
      titre: 'Rapport de synthèse — Ballet Ngoma',
      sousTitre: 'OKAPIX Folkora Pro (v2.1.0)',
      reference: 'SYN-FKR',
      dateDocument: '01/12/2026',
      orientation: 'landscape',
      entetes: ['Module métier', 'Objet géré', 'Dossiers', 'Indicateurs clés'],
      alignements: ['left', 'left', 'right', 'left'],
      signable: true,
    });
    expect(s.options.pairesFiche.map((p) => [p.libelle, p.valeur])).toEqual([
      ['Entreprise / Structure', 'Ballet Ngoma'],
      ['Appareil', 'Équipe Wi-Fi'],
      ['Total enregistrements', '0 dossier(s)'],
    ]);
    expect(s.options.lignes[4][3]).toContain('Total encaissé : 0 CDF');
  });
});
