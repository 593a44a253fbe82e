import { describe, expect, it } from 'vitest';
import { exemples, fiche, M1, M3, M5 } from './fixtures.test-utils';
import type { EnregistrementModule, ValeursEnregistrement } from './catalogue';
import {
  artistesDisponibles,
  fichesCaisseRepartition,
  fichesDeMarque,
  lireMarque,
  lireMontantEntier,
  lirePourcentage,
  lirePrestation,
  MEMBRE_REPARTITION,
  planRepartition,
  repartirCachet,
  repartitionEnregistree,
  TIERS_TROUPE,
  trouverRepartition,
  type MarqueRepartition,
  type ModeRepartition,
  type Prestation,
} from './repartition';

const quarante = (part: number) => Array.from({ length: 40 }, () => part);

describe('repartirCachet', () => {
  it.each<[string, number, ModeRepartition, number, number[], number[], number]>([
    // label, fee, mode, % kept by the troupe, shares typed, shares given, troupe's part
    ['quote-parts, odd fee', 250001, 'quote-parts', 0, [15000, 15000, 5000], [15000, 15000, 5000], 215001],
    ['quote-parts, one artist takes the whole fee', 250000, 'quote-parts', 0, [250000], [250000], 0],
    ['quote-parts, shares edited to 0', 250000, 'quote-parts', 0, [0, 0, 15000], [0, 0, 15000], 235000],
    ['quote-parts, every share 0', 7, 'quote-parts', 0, [0, 0], [0, 0], 7],
    ['quote-parts, 40 artists', 250000, 'quote-parts', 0, quarante(5000), quarante(5000), 50000],
    ['quote-parts ignore the percentage', 100, 'quote-parts', 50, [60], [60], 40],
    ['equal, odd fee, 0 %: the remainder goes to the troupe', 100001, 'egal', 0, [1, 1, 1], [33333, 33333, 33333], 2],
    ['equal, one artist, 0 %', 250001, 'egal', 0, [5000], [250001], 0],
    ['equal, one artist, 100 %', 250000, 'egal', 100, [15000], [0], 250000],
    ['equal, 40 artists, 20 %', 250000, 'egal', 20, quarante(0), quarante(5000), 50000],
    ['equal, 40 artists, odd fee, 0 %', 99999, 'egal', 0, quarante(0), quarante(2499), 39],
    ['equal, 33 % of an odd fee', 1001, 'egal', 33, [0, 0, 0], [223, 223, 223], 332],
    ['equal, shares typed are not used', 3000, 'egal', 0, [0, 99999, 5], [1000, 1000, 1000], 0],
    ['equal, a fee smaller than the artists', 2, 'egal', 0, [0, 0, 0], [0, 0, 0], 2],
  ])('%s', (_, cachet, mode, pourcentageTroupe, typees, attendues, troupe) => {
    const r = repartirCachet({ cachet, parts: typees, mode, pourcentageTroupe, devise: 'FCFA' });
    expect(r.erreur).toBeUndefined();
    expect(r.parts).toEqual(attendues);
    expect(r.partTroupe).toBe(troupe);
    expect(r.totalArtistes + r.partTroupe).toBe(cachet);
  });

  it('refuses a fee smaller than the artists total, in French, and still gives the totals', () => {
    const r = repartirCachet({ cachet: 20000, parts: [15000, 15000], mode: 'quote-parts', pourcentageTroupe: 0, devise: 'FCFA' });
    expect(r.erreur).toBe(
      'Le cachet global convenu (20 000 FCFA) est inférieur au total des artistes (30 000 FCFA) : réduisez les parts ou décochez des artistes.',
    );
    expect(r.totalArtistes).toBe(30000);
    expect(r.partTroupe).toBe(-10000);
  });

  it('accepts a fee exactly equal to the artists total', () => {
    const r = repartirCachet({ cachet: 30000, parts: [15000, 15000], mode: 'quote-parts', pourcentageTroupe: 0, devise: 'FCFA' });
    expect(r.erreur).toBeUndefined();
    expect(r.partTroupe).toBe(0);
  });

  it.each<ModeRepartition>(['quote-parts', 'egal'])('refuses a sharing without any artist (%s)', (mode) => {
    const r = repartirCachet({ cachet: 1000, parts: [], mode, pourcentageTroupe: 10, devise: 'FCFA' });
    expect(r.erreur).toBe('Cochez au moins un artiste qui a participé à la prestation.');
    expect(r.partTroupe).toBe(1000);
  });

  it('never loses nor invents a franc over many random fees and artist counts', () => {
    // A small seeded generator: the same cases on every run.
    let graine = 0x9e3779b9;
    const hasard = (max: number) => {
      graine = (graine + 0x6d2b79f5) | 0;
      let t = Math.imul(graine ^ (graine >>> 15), 1 | graine);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return Math.floor((((t ^ (t >>> 14)) >>> 0) / 4294967296) * (max + 1));
    };
    let refusees = 0;
    for (let i = 0; i < 3000; i++) {
      const cachet = 1 + hasard(i % 3 === 0 ? 999 : 999_999_999);
      const n = 1 + hasard(59);
      const mode: ModeRepartition = i % 2 === 0 ? 'egal' : 'quote-parts';
      const pourcentageTroupe = hasard(100);
      const parts = Array.from({ length: n }, () => hasard(Math.ceil((2 * cachet) / n)));
      const r = repartirCachet({ cachet, parts, mode, pourcentageTroupe, devise: 'FCFA' });
      const cas = { cachet, n, mode, pourcentageTroupe };
      expect(r.parts.length, JSON.stringify(cas)).toBe(n);
      expect(r.parts.every((p) => Number.isInteger(p) && p >= 0), JSON.stringify(cas)).toBe(true);
      expect(r.parts.reduce((a, b) => a + b, 0), JSON.stringify(cas)).toBe(r.totalArtistes);
      expect(r.totalArtistes + r.partTroupe, JSON.stringify(cas)).toBe(cachet);
      expect(r.erreur !== undefined, JSON.stringify(cas)).toBe(r.partTroupe < 0);
      if (r.erreur) refusees++;
      if (mode === 'egal') {
        expect(new Set(r.parts).size, JSON.stringify(cas)).toBe(1);
        // the troupe keeps its percentage (rounded up) plus a remainder smaller than the artist count
        const garde = cachet - Math.floor((cachet * (100 - pourcentageTroupe)) / 100);
        expect(r.partTroupe - garde, JSON.stringify(cas)).toBeGreaterThanOrEqual(0);
        expect(r.partTroupe - garde, JSON.stringify(cas)).toBeLessThan(n);
      } else {
        expect(r.parts, JSON.stringify(cas)).toEqual(parts);
      }
    }
    // the random shares exercise both outcomes of "Quote-parts"
    expect(refusees).toBeGreaterThan(100);
    expect(refusees).toBeLessThan(1400);
  });
});

describe('typed amounts and percentages', () => {
  it.each<[string, number | null]>([
    ['15000', 15000],
    ['15 000', 15000],
    ['0', 0],
    ['15000,5', null],
    ['-5', null],
    ['', null],
    ['abc', null],
    ['1e3', null],
  ])('lireMontantEntier(%j) = %s', (saisie, attendu) => {
    expect(lireMontantEntier(saisie)).toBe(attendu);
  });

  it.each<[string, number | null]>([
    ['0', 0],
    ['20', 20],
    ['100', 100],
    ['101', null],
    ['12,5', null],
    ['-1', null],
    ['', null],
  ])('lirePourcentage(%j) = %s', (saisie, attendu) => {
    expect(lirePourcentage(saisie)).toBe(attendu);
  });
});

describe('lirePrestation', () => {
  const exemple = exemples(M3)[0];

  it('reads the example performance', () => {
    expect(lirePrestation(exemple)).toEqual({
      id: 'ex-module3-1',
      reference: 'SRT-FKR-01',
      date: '28/11/2026',
      client: 'Familles Itoua & Samba (Dot de Nadège)',
      alignes: 14,
      cachet: 250000,
    });
  });

  it.each<[string, Record<string, unknown>, RegExp]>([
    ['no reference', { code_prestation: ' ' }, /pas de N° contrat sortie/],
    ['no fee', { cachet_convenu: '' }, /pas de cachet global convenu/],
    ['a fee of 0', { cachet_convenu: 0 }, /pas de cachet global convenu/],
    ['a fee with centimes', { cachet_convenu: 2500.5 }, /pas un montant entier/],
  ])('refuses %s', (_, changement, message) => {
    expect(lirePrestation({ ...exemple, ...changement }).erreur).toMatch(message);
  });
});

describe('artistesDisponibles', () => {
  it('offers the examples, by name, while no real artist exists', () => {
    expect(artistesDisponibles(exemples(M1)).map((a) => [a.nom, a.quotePart, a.exemple])).toEqual([
      ['M. Roch Bikindou', 15000, true],
      ['M. Ulrich Koubemba', 5000, true],
      ['Mlle Flore Mabiala', 15000, true],
    ]);
  });

  it('leaves the examples and the artists on leave out once real artists exist', () => {
    const liste = [
      ...exemples(M1),
      fiche({ nom_artiste: 'Zoé Nkounkou', role_artistique: 'Chanteur soliste & Chœur', defraiement_sortie: 10000, statut: 'Bénévole actif' }),
      fiche({ nom_artiste: 'Alain Mpassi', defraiement_sortie: 12000, statut: 'En congé' }),
      fiche({ nom_artiste: 'Bertin Loemba', defraiement_sortie: '', statut: 'Titulaire défrayé' }),
    ];
    expect(artistesDisponibles(liste).map((a) => [a.nom, a.role, a.quotePart])).toEqual([
      ['Bertin Loemba', '', 0],
      ['Zoé Nkounkou', 'Chanteur soliste & Chœur', 10000],
    ]);
  });
});

describe('cash-box records of a sharing', () => {
  const prestation = lirePrestation(exemples(M3)[0]);
  const lignes = [
    { nom: 'M. Roch Bikindou', role: 'Maître batteur Ngoma / Tam-tam', part: 15000 },
    { nom: 'Mlle Flore Mabiala', role: 'Soliste & Porteur de parure', part: 0 },
  ];
  const maintenant = new Date(2026, 11, 13, 10, 0, 0, 1234);
  const fiches = fichesCaisseRepartition(prestation, lignes, 235000, { mode: 'egal', pourcentageTroupe: 20, maintenant });

  it('gives one record per artist and the troupe last, waiting to be paid, tied to the performance', () => {
    expect(fiches).toHaveLength(3);
    expect(fiches.map((f) => [f.code_operation, f.tiers_concerne, f.montant_attendu, f.reste_a_payer])).toEqual([
      ['ENT-2026-1234-01', 'M. Roch Bikindou', 15000, 15000],
      ['ENT-2026-1234-02', 'Mlle Flore Mabiala', 0, 0],
      ['ENT-2026-1234-03', TIERS_TROUPE, 235000, 235000],
    ]);
    for (const f of fiches) {
      expect(f).toMatchObject({
        date_reglement: '13/12/2026',
        nature_mouvement: 'Partage défraiements artistes',
        canal_paiement: 'Espèces contre reçu',
        montant_verse: 0,
        statut: 'En attente solde',
        est_exemple: false,
      });
      expect(String(f.observations)).toMatch(/^Répartition du cachet « SRT-FKR-01 » · Familles Itoua & Samba \(Dot de Nadège\) · /);
      // every value is one the form would accept
      for (const champ of M5.champs.filter((c) => c.options)) expect(champ.options).toContain(f[champ.cle]);
    }
    expect(fiches[0].observations).toMatch(/· Part artiste : Maître batteur Ngoma \/ Tam-tam$/);
    expect(fiches[2].observations).toMatch(/Part retenue caisse troupe \(Partage égal, 20 % gardés par la troupe\)$/);
  });

  it('marks every record with the performance record and the whole sharing, under identities drawn beforehand', () => {
    const ids = fiches.map((f) => f.id);
    expect(new Set(ids).size).toBe(3);
    expect(ids.every((id) => typeof id === 'string' && id !== '')).toBe(true);
    const marque: MarqueRepartition = {
      prestation_id: 'ex-module3-1',
      reference: 'SRT-FKR-01',
      client: 'Familles Itoua & Samba (Dot de Nadège)',
      cachet: 250000,
      mode: 'egal',
      pourcentage_troupe: 20,
      code: 'ENT-2026-1234',
      date: '13/12/2026',
      fiches: [
        { id: ids[0] as string, tiers: 'M. Roch Bikindou', role: 'Maître batteur Ngoma / Tam-tam', montant: 15000 },
        { id: ids[1] as string, tiers: 'Mlle Flore Mabiala', role: 'Soliste & Porteur de parure', montant: 0 },
        { id: ids[2] as string, tiers: TIERS_TROUPE, role: '', montant: 235000 },
      ],
    };
    for (const f of fiches) expect(f[MEMBRE_REPARTITION]).toEqual(marque);
    // it survives the trip through JSON (a backup, a sync package, the Wi-Fi snapshot)
    expect(lireMarque(JSON.parse(JSON.stringify(fiches[1][MEMBRE_REPARTITION])))).toEqual(marque);
    // and rebuilds the very same records
    expect(fichesDeMarque(marque)).toEqual(fiches);
  });

  it('keeps the fee it shares: the shares and the troupe part', () => {
    const plan = planRepartition({ ...prestation, cachet: 999 }, lignes, 235000, { mode: 'quote-parts', pourcentageTroupe: 0 });
    expect(plan.cachet).toBe(250000);
  });

  const valide = fiches[0][MEMBRE_REPARTITION] as MarqueRepartition;
  it.each<[string, unknown]>([
    ['no member at all', undefined],
    ['text', 'SRT-FKR-01'],
    ['no performance', { ...valide, prestation_id: '' }],
    ['a fee the shares do not make', { ...valide, cachet: 260000 }],
    ['a negative share', { ...valide, fiches: valide.fiches.map((f, i) => (i === 0 ? { ...f, montant: -15000 } : f)) }],
    ['a share with centimes', { ...valide, fiches: valide.fiches.map((f, i) => (i === 0 ? { ...f, montant: 0.5 } : f)) }],
    ['one record named twice', { ...valide, fiches: [valide.fiches[0], valide.fiches[0], valide.fiches[2]] }],
    ['a record without identity', { ...valide, fiches: valide.fiches.map((f, i) => (i === 1 ? { ...f, id: '' } : f)) }],
    ['the troupe record alone', { ...valide, cachet: 235000, fiches: [valide.fiches[2]] }],
    ['records that are not a list', { ...valide, fiches: {} }],
    ['an unknown way of sharing', { ...valide, mode: 'hasard' }],
    ['a percentage above 100', { ...valide, pourcentage_troupe: 101 }],
    ['a receipt number that is not text', { ...valide, code: 42 }],
  ])('reads no mark from %s', (_cas, membre) => {
    expect(lireMarque(membre)).toBeNull();
  });
});

describe('finding an earlier sharing', () => {
  const DEVISE = 'FCFA';
  const artistes = exemples(M1);
  const P1 = lirePrestation(exemples(M3)[0]);
  /** Another performance that carries the same contract number. */
  const P2: Prestation = { ...P1, id: 'autre-prestation', client: 'Famille Okemba' };
  const lignes = [
    { nom: 'M. Roch Bikindou', role: 'Maître batteur Ngoma / Tam-tam', part: 15000 },
    { nom: 'Mlle Flore Mabiala', role: 'Soliste & Porteur de parure', part: 15000 },
  ];
  const stocker = (valeurs: ValeursEnregistrement[]): EnregistrementModule[] =>
    valeurs.map((v) => fiche(v, { id: String(v.id) }));
  const partage = (p: Prestation, minute: number) =>
    stocker(
      fichesCaisseRepartition(p, lignes, 220000, { mode: 'quote-parts', pourcentageTroupe: 0, maintenant: new Date(2026, 11, 13, 10, minute) }),
    );
  /** What an older version wrote: the same fields, no mark. */
  const ancien = (p: Prestation) =>
    partage(p, 5).map((f) => {
      const sansMarque: EnregistrementModule = { ...f, id: `ancienne-${String(f.tiers_concerne)}` };
      delete sansMarque[MEMBRE_REPARTITION];
      return sansMarque;
    });
  const a = partage(P1, 0);
  // A second sharing of the same fee, written later from another device.
  const b = partage(P1, 30).map((f) => ({ ...f, cree_le: '2026-01-02T00:00:00.000Z' }));
  const sans = (fiches: EnregistrementModule[], i: number) => fiches.filter((_, j) => j !== i);
  const modifiee = (fiches: EnregistrementModule[], i: number, changement: Record<string, unknown>) =>
    fiches.map((f, j) => (j === i ? { ...f, ...changement } : f));

  interface Attendu {
    etat: 'enregistree' | 'incomplete';
    fiches: string[];
    manquantes?: string[];
    cachet?: number;
    partTroupe?: number;
    avertissements?: RegExp[];
  }
  const complete: Attendu = { etat: 'enregistree', fiches: a.map((f) => f.id), cachet: 250000, partTroupe: 220000 };

  it.each<[string, EnregistrementModule[], Prestation, Attendu | null]>([
    ['an empty cash box', [], P1, null],
    ['unrelated records only', exemples(M5), P1, null],
    ['the whole sharing, in any order', [...exemples(M5), ...a.slice().reverse()], P1, complete],
    ['the sharing after the performance fee was edited', a, { ...P1, cachet: 300000 }, {
      ...complete,
      avertissements: [/^Le cachet global convenu de la prestation est aujourd'hui de 300 000 FCFA ; la répartition enregistrée porte sur 250 000 FCFA\./],
    }],
    ['an artist record deleted', sans(a, 1), P1, {
      etat: 'incomplete', fiches: [a[0].id, a[2].id], manquantes: ['Mlle Flore Mabiala'], cachet: 250000, partTroupe: 220000,
    }],
    ['only the first record written', a.slice(0, 1), P1, {
      etat: 'incomplete', fiches: [a[0].id], manquantes: ['Mlle Flore Mabiala', TIERS_TROUPE],
    }],
    ["a record's amount edited", modifiee(a, 2, { montant_attendu: 200000 }), P1, {
      ...complete,
      avertissements: [/^La fiche de caisse « Caisse troupe \(part retenue\) » porte 200 000 FCFA au lieu des 220 000 FCFA répartis\.$/],
    }],
    ['notes rewritten by hand', a.map((f) => ({ ...f, observations: '' })), P1, complete],
    ['a record that lost its mark in an edit', modifiee(a, 0, { [MEMBRE_REPARTITION]: undefined, statut: 'Soldé' }), P1, complete],
    ['the sharing of another performance with the same number', partage(P2, 0), P1, null],
    ['both performances shared', [...partage(P2, 0), ...a], P1, complete],
    ['records of an older version', ancien(P1), P1, {
      etat: 'enregistree', fiches: ancien(P1).map((f) => f.id), cachet: 250000, partTroupe: 220000,
    }],
    ['records of an older version after a fee edit', ancien(P1), { ...P1, cachet: 240000 }, {
      etat: 'enregistree', fiches: ancien(P1).map((f) => f.id), cachet: 250000,
      avertissements: [/aujourd'hui de 240 000 FCFA ; la répartition enregistrée porte sur 250 000 FCFA/],
    }],
    ['records of an older version beside a marked sharing of this performance', [...ancien(P1), ...a], P1, complete],
    ['a damaged mark, read by the notes', a.map((f) => ({ ...f, [MEMBRE_REPARTITION]: { prestation_id: P1.id } })), P1, {
      etat: 'enregistree', fiches: a.map((f) => f.id), cachet: 250000,
    }],
    ['two sharings of the same performance', [...b, ...a], P1, {
      ...complete,
      avertissements: [/^Une autre répartition de cette prestation est aussi dans la caisse \(3 fiches de caisse\) : vérifiez la caisse\.$/],
    }],
  ])('%s', (_cas, caisse, prestation, attendu) => {
    const r = trouverRepartition(caisse, prestation, artistes, DEVISE);
    if (attendu === null) {
      expect(r).toBeNull();
      return;
    }
    expect(r).not.toBeNull();
    if (!r) return;
    expect(r.etat).toBe(attendu.etat);
    expect(r.fiches.map((f) => f.id)).toEqual(attendu.fiches);
    expect(r.manquantes.map((v) => v.tiers_concerne)).toEqual(attendu.manquantes ?? []);
    if (attendu.cachet !== undefined) expect(r.cachet).toBe(attendu.cachet);
    if (attendu.partTroupe !== undefined) expect(r.partTroupe).toBe(attendu.partTroupe);
    expect(r.avertissements).toHaveLength(attendu.avertissements?.length ?? 0);
    attendu.avertissements?.forEach((motif, i) => expect(r.avertissements[i]).toMatch(motif));
    // whatever changed since, what the sheet prints adds up
    expect(r.lignes.reduce((n, l) => n + l.part, r.partTroupe)).toBe(r.cachet);
  });

  it('gives the missing records back exactly as the sharing first wrote them', () => {
    const r = trouverRepartition(sans(a, 1), P1, artistes, DEVISE);
    const valeurs: Record<string, unknown> = { ...a[1] };
    for (const tenue of ['op_uuid', 'version_enregistrement', 'cree_le', 'modifie_le', 'est_formation']) delete valeurs[tenue];
    expect(r?.manquantes).toEqual([valeurs]);
    expect(r?.manquantes[0].id).toBe(a[1].id);
  });

  it('keeps the roles and the way of sharing of a marked sharing, even when the artists register changed', () => {
    const r = trouverRepartition(a, P1, [], DEVISE);
    expect(r?.lignes).toEqual(lignes);
    expect(r?.mode).toEqual({ mode: 'quote-parts', pourcentageTroupe: 0 });
  });

  it('reads the roles of an older sharing from the artists register, and does not know its way of sharing', () => {
    const r = trouverRepartition(ancien(P1), P1, artistes, DEVISE);
    expect(r?.lignes).toEqual(lignes);
    expect(r?.mode).toBeUndefined();
  });
});

describe('repartitionEnregistree', () => {
  it('reads an earlier sharing back with the roles from the artists register', () => {
    const prestation = lirePrestation(exemples(M3)[0]);
    const fiches = fichesCaisseRepartition(
      prestation,
      [
        { nom: 'M. Roch Bikindou', role: '', part: 15000 },
        { nom: 'Mlle Flore Mabiala', role: '', part: 0 },
      ],
      235000,
      { mode: 'egal', pourcentageTroupe: 20 },
    );
    const stockees = fiches.map((f, i) => fiche(f, { id: `f${i}` })).reverse();
    expect(repartitionEnregistree(stockees, exemples(M1))).toEqual({
      lignes: [
        { nom: 'M. Roch Bikindou', role: 'Maître batteur Ngoma / Tam-tam', part: 15000 },
        { nom: 'Mlle Flore Mabiala', role: 'Soliste & Porteur de parure', part: 0 },
      ],
      partTroupe: 235000,
    });
  });
});
