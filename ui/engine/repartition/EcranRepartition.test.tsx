// @vitest-environment jsdom
import { viderBase } from '../../test-setup';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EnregistrementModule } from '../catalogue';
import { db, tableModule } from '../db';
import { verifierJournal } from '../journal';
import { enregistrer, genererExemples, supprimer } from '../store';
import { sourceCollaborateur, sourceLocale, type ReponseMutation, type SourceDonnees } from '../workspace/source';
import { STRUCTURE } from '../../documents/fixtures.test-utils';
import type { OptionsDocument } from '../../documents/options';
import { EcranRepartition } from './EcranRepartition';
import { CLE_REPARTITION } from './preferences';

const CAISSE = 'caisse_defraiements_troupe_danse';
const ARTISTES = 'membres_troupe_danse';
const PRESTATIONS = 'prestations_ceremonies_danse';

// The viewer is replaced by a stand-in that keeps what the sheet would print.
const apercu = vi.hoisted(() => ({ options: null as OptionsDocument | null }));
vi.mock('../../documents/ApercuDocument', () => ({
  ApercuDocument: (p: { construire: (o: 'portrait') => { options: OptionsDocument } }) => {
    apercu.options = p.construire('portrait').options;
    return <div role="dialog" aria-label="Aperçu du bordereau" />;
  },
}));

/** Whole francs of a formatted amount ("250 000 FCFA", "… : 50 002 FCFA — words"). */
const francs = (texte: string): number => Number((/(-?[\d ]+) FCFA/.exec(texte)?.[1] ?? 'NaN').replace(/ /g, ''));

/** What the distribution sheet prints: the fee, each artist's share, the troupe's part. */
async function bordereauImprime() {
  apercu.options = null;
  fireEvent.click(screen.getByRole('button', { name: /^Bordereau (de répartition )?A4$/ }));
  await screen.findByRole('dialog', { name: 'Aperçu du bordereau' });
  const o = apercu.options as OptionsDocument | null;
  if (!o) throw new Error('bordereau non construit');
  const cachet = francs(o.pairesFiche?.find((p) => p.libelle.startsWith('Cachet global convenu'))?.valeur ?? '');
  const parts = (o.lignes ?? []).map((l) => [l[0], francs(l[2])] as const);
  const troupe = francs(o.sections?.[0].points?.find((t) => t.startsWith('Part retenue par la troupe')) ?? '');
  return { cachet, parts, troupe, totalArtistes: francs(o.ligneTotaux?.[2] ?? ''), points: o.sections?.[0].points ?? [] };
}

async function prestationExemple(): Promise<EnregistrementModule> {
  return (await tableModule('prestations_ceremonies_danse').get('ex-module3-1')) as EnregistrementModule;
}

async function ouvrir(source: SourceDonnees = sourceLocale('chef', false), prestation?: EnregistrementModule) {
  const rappels = { signalerChangementDonnees: vi.fn(), onFermer: vi.fn(), ouvrirFichesCaisse: vi.fn() };
  render(
    <EcranRepartition prestation={prestation ?? (await prestationExemple())} source={source} structure={STRUCTURE} {...rappels} />,
  );
  await screen.findByRole('checkbox', { name: 'M. Roch Bikindou a participé' });
  return rappels;
}

const valeurTotal = (libelle: string) =>
  within(screen.getByRole('region', { name: 'Totaux' })).getByText(libelle).nextElementSibling?.textContent;

const totaux = () => ['Cachet global convenu', 'Total artistes', 'Part de la troupe'].map(valeurTotal);

beforeEach(async () => {
  localStorage.clear();
  await viderBase();
  await genererExemples('chef');
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// The database and the rendering are slow on a busy machine; these tests wait on states, not time.
describe('the sharing screen', { timeout: 30_000 }, () => {
  it('offers the example artists with their quote-parts and shows the totals and the count warning', async () => {
    await ouvrir();
    expect(screen.getByRole('heading', { name: 'Répartir le cachet — SRT-FKR-01' })).toBeTruthy();
    expect(screen.getByText('Familles Itoua & Samba (Dot de Nadège)')).toBeTruthy();
    expect((screen.getByRole('textbox', { name: 'Part de M. Ulrich Koubemba (FCFA)' }) as HTMLInputElement).value).toBe('5000');
    expect(valeurTotal('Cachet global convenu')).toBe('250 000 FCFA');
    expect(valeurTotal('Total artistes')).toBe('35 000 FCFA');
    expect(valeurTotal('Part de la troupe')).toBe('215 000 FCFA');
    expect(screen.getByText(/Le nombre d'artistes cochés \(3\) diffère des artistes alignés sur la prestation \(/)).toBeTruthy();
    expect(screen.getByText(/Artistes d'exemple/)).toBeTruthy();
  });

  it('refuses, in French, a fee smaller than the artists total and a share with centimes', async () => {
    await ouvrir();
    const part = screen.getByRole('textbox', { name: 'Part de M. Roch Bikindou (FCFA)' });
    fireEvent.change(part, { target: { value: '240 000' } });
    expect(screen.getByRole('alert').textContent).toBe(
      'Le cachet global convenu (250 000 FCFA) est inférieur au total des artistes (260 000 FCFA) : réduisez les parts ou décochez des artistes.',
    );
    expect(valeurTotal('Part de la troupe')).toBe('-10 000 FCFA');
    expect((screen.getByRole('button', { name: 'Enregistrer la répartition' }) as HTMLButtonElement).disabled).toBe(true);
    // unticking an artist brings the total back under the fee
    fireEvent.click(screen.getByRole('checkbox', { name: 'Mlle Flore Mabiala a participé' }));
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.change(part, { target: { value: '1500,50' } });
    expect(screen.getByRole('alert').textContent).toBe(
      'Part de M. Roch Bikindou : saisissez un montant entier en francs, sans centimes.',
    );
  });

  it('remembers the way of sharing and the percentage on this device', async () => {
    await ouvrir();
    fireEvent.click(screen.getByRole('radio', { name: 'Partage égal' }));
    fireEvent.change(screen.getByLabelText('Part gardée par la troupe (%)'), { target: { value: '10' } });
    expect(JSON.parse(localStorage.getItem(CLE_REPARTITION) ?? '{}')).toEqual({ mode: 'egal', pourcentageTroupe: 10 });
    // 225 000 divided by 3
    expect(screen.getByLabelText('Part de M. Roch Bikindou').textContent).toBe('75 000 FCFA');
    expect(valeurTotal('Part de la troupe')).toBe('25 000 FCFA');
    cleanup();
    await ouvrir();
    expect(screen.getByRole('radio', { name: 'Partage égal' }).getAttribute('aria-checked')).toBe('true');
    expect((screen.getByLabelText('Part gardée par la troupe (%)') as HTMLInputElement).value).toBe('10');
  });
});

describe('recording a sharing', { timeout: 30_000 }, () => {
  it('writes one record per artist and the troupe in one go, with chained journal entries, then refuses a second time', async () => {
    const journalAvant = await db.journal.count();
    const rappels = await ouvrir();
    fireEvent.click(screen.getByRole('radio', { name: 'Partage égal' }));
    fireEvent.change(screen.getByLabelText('Part gardée par la troupe (%)'), { target: { value: '0' } });
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer la répartition' }));
    await screen.findByText(/^Répartition enregistrée : 4 fiches de caisse/);

    const ecrites = (await tableModule(CAISSE).toArray()).filter((f) => f.est_exemple !== true);
    expect(ecrites.map((f) => [f.tiers_concerne, f.montant_attendu, f.statut]).sort()).toEqual([
      ['Caisse troupe (part retenue)', 1, 'En attente solde'],
      ['M. Roch Bikindou', 83333, 'En attente solde'],
      ['M. Ulrich Koubemba', 83333, 'En attente solde'],
      ['Mlle Flore Mabiala', 83333, 'En attente solde'],
    ]);
    const entrees = await db.journal.toArray();
    expect(entrees.length - journalAvant).toBe(4);
    const creations = entrees.filter((e) => e.action === 'CREATION').map((e) => e.cible).sort();
    expect(creations).toEqual(ecrites.map((f) => `${CAISSE}:${f.id}`).sort());
    expect((await verifierJournal()).intact).toBe(true);
    expect(rappels.signalerChangementDonnees).toHaveBeenCalledTimes(1);

    // the screen now says so, and so does a second opening: nothing can be written twice
    await screen.findByRole('region', { name: 'Répartition déjà enregistrée' });
    expect(screen.queryByRole('button', { name: 'Enregistrer la répartition' })).toBeNull();
    cleanup();
    const deuxieme = await ouvrirDejaReparti();
    fireEvent.click(screen.getByRole('button', { name: 'Ouvrir les fiches de caisse' }));
    expect(deuxieme.ouvrirFichesCaisse).toHaveBeenCalledWith('SRT-FKR-01');
    expect((await tableModule(CAISSE).toArray()).length).toBe(3 + 4);
  });

  it('leaves nothing behind when one record of the batch cannot be written', async () => {
    const locale = sourceLocale('chef', false);
    // The last record cannot be stored (a function cannot be cloned into the database).
    const source: SourceDonnees = {
      ...locale,
      sauverLot: (module, valeurs, apresLot) =>
        locale.sauverLot!(module, [...valeurs.slice(0, -1), { ...valeurs[valeurs.length - 1], piege: () => 0 }], apresLot),
    };
    const journalAvant = await db.journal.count();
    await ouvrir(source);
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer la répartition' }));
    const alerte = await screen.findByText(/^Répartition non enregistrée : /);
    expect(alerte.textContent).toMatch(/Aucune fiche de caisse n'a été écrite\.$/);
    expect((await tableModule(CAISSE).toArray()).length).toBe(3);
    expect(await db.journal.count()).toBe(journalAvant);
    // nothing was recorded, so the sharing can still be made
    expect((screen.getByRole('button', { name: 'Enregistrer la répartition' }) as HTMLButtonElement).disabled).toBe(false);
  });
});

async function ouvrirDejaReparti() {
  const rappels = { signalerChangementDonnees: vi.fn(), onFermer: vi.fn(), ouvrirFichesCaisse: vi.fn() };
  render(<EcranRepartition prestation={await prestationExemple()} source={sourceLocale('chef', false)} structure={STRUCTURE} {...rappels} />);
  const region = await screen.findByRole('region', { name: 'Répartition déjà enregistrée' });
  await waitFor(() => expect(within(region).getAllByRole('listitem')).toHaveLength(4));
  return rappels;
}

/** Shares the first example performance by quote-parts on this device, then closes the screen. */
async function partagerExemple(): Promise<EnregistrementModule[]> {
  await ouvrir();
  fireEvent.click(screen.getByRole('button', { name: 'Enregistrer la répartition' }));
  await screen.findByRole('region', { name: 'Répartition déjà enregistrée' });
  cleanup();
  return (await tableModule(CAISSE).toArray()).filter((f) => f.est_exemple !== true);
}

/** Opens the screen on an earlier sharing and waits for its records to be listed. */
async function ouvrirEnregistree(nom: 'Répartition déjà enregistrée' | 'Répartition incomplète', prestation?: EnregistrementModule) {
  render(
    <EcranRepartition
      prestation={prestation ?? (await prestationExemple())}
      source={sourceLocale('chef', false)}
      structure={STRUCTURE}
      signalerChangementDonnees={vi.fn()}
      onFermer={vi.fn()}
    />,
  );
  return screen.findByRole('region', { name: nom });
}

/** An edit of a cash-box record as the form makes it: a new operation on the same record. */
const modifier = (f: EnregistrementModule, changement: Record<string, unknown>) =>
  enregistrer(CAISSE, { ...f, ...changement, op_uuid: undefined }, 'chef');

const fichePar = (fiches: EnregistrementModule[], tiers: string) => {
  const f = fiches.find((x) => x.tiers_concerne === tiers);
  if (!f) throw new Error(`pas de fiche pour ${tiers}`);
  return f;
};

describe('an earlier sharing', { timeout: 30_000 }, () => {
  it('shows the three totals of the amount shared and a sheet that adds up', async () => {
    await partagerExemple();
    const region = await ouvrirEnregistree('Répartition déjà enregistrée');
    expect(totaux()).toEqual(['250 000 FCFA', '35 000 FCFA', '215 000 FCFA']);
    // nothing changed since: no warning
    expect(within(region).queryByRole('status')).toBeNull();
    const b = await bordereauImprime();
    expect(b).toMatchObject({ cachet: 250000, totalArtistes: 35000, troupe: 215000 });
    expect(b.parts).toEqual([
      ['M. Roch Bikindou', 15000],
      ['M. Ulrich Koubemba', 5000],
      ['Mlle Flore Mabiala', 15000],
    ]);
  });

  it.each<[string, (fiches: EnregistrementModule[]) => Promise<EnregistrementModule | undefined>, RegExp]>([
    [
      'the performance fee edited since',
      async () => ({ ...(await prestationExemple()), cachet_convenu: 300000 }),
      /^Le cachet global convenu de la prestation est aujourd'hui de 300 000 FCFA ; la répartition enregistrée porte sur 250 000 FCFA/,
    ],
    [
      'the fee emptied since',
      async () => ({ ...(await prestationExemple()), cachet_convenu: '' }),
      /^Le cachet global convenu de la prestation est aujourd'hui de 0 FCFA ; la répartition enregistrée porte sur 250 000 FCFA/,
    ],
    [
      "an artist's record edited since",
      async (fiches) => {
        await modifier(fichePar(fiches, 'M. Roch Bikindou'), { montant_attendu: 10000 });
        return undefined;
      },
      /^La fiche de caisse « M\. Roch Bikindou » porte 10 000 FCFA au lieu des 15 000 FCFA répartis\.$/,
    ],
  ])('warns when %s, and the sheet prints the amount shared', async (_cas, changer, avertissement) => {
    const fiches = await partagerExemple();
    const prestation = await changer(fiches);
    const region = await ouvrirEnregistree('Répartition déjà enregistrée', prestation);
    expect(within(region).getByRole('status').textContent).toMatch(avertissement);
    expect(totaux()).toEqual(['250 000 FCFA', '35 000 FCFA', '215 000 FCFA']);
    const b = await bordereauImprime();
    expect([b.cachet, b.totalArtistes, b.troupe]).toEqual([250000, 35000, 215000]);
    expect(b.parts.reduce((n, [, part]) => n + part, 0) + b.troupe).toBe(b.cachet);
  });

  it.each([
    ['an artist', 'Mlle Flore Mabiala', 15000],
    ["the troupe's", 'Caisse troupe (part retenue)', 215000],
  ])("lists %s record deleted since as missing, keeps the sheet whole and writes it again", async (_cas, tiers, montant) => {
    const fiches = await partagerExemple();
    const supprimee = fichePar(fiches, tiers);
    await supprimer(CAISSE, [supprimee.id], 'chef');
    const region = await ouvrirEnregistree('Répartition incomplète');
    expect(within(region).getByText(/3 fiches de caisse sur 4/)).toBeTruthy();
    const manquantes = within(region).getByRole('list', { name: 'Fiches manquantes' });
    expect(within(manquantes).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      `${tiers}${montant.toLocaleString('fr-FR').replace(/\s/g, ' ')} FCFA`,
    ]);
    expect(screen.queryByRole('button', { name: 'Enregistrer la répartition' })).toBeNull();
    const b = await bordereauImprime();
    expect([b.cachet, b.totalArtistes, b.troupe]).toEqual([250000, 35000, 215000]);
    cleanup();

    await ouvrirEnregistree('Répartition incomplète');
    fireEvent.click(screen.getByRole('button', { name: 'Écrire les fiches manquantes' }));
    await screen.findByText(/^Répartition complétée : 1 fiche de caisse/);
    await screen.findByRole('region', { name: 'Répartition déjà enregistrée' });
    const apres = (await tableModule(CAISSE).toArray()).filter((f) => f.est_exemple !== true);
    expect(apres).toHaveLength(4);
    // the same record comes back: same identity, receipt number, amount and notes
    expect(apres.find((f) => f.id === supprimee.id)).toMatchObject({
      tiers_concerne: tiers,
      montant_attendu: montant,
      code_operation: supprimee.code_operation,
      observations: supprimee.observations,
    });
  });
});

describe('a sharing written by a collaborator', { timeout: 30_000 }, () => {
  /** A collaborator link over the examples that refuses the mutations whose numbers are given. */
  async function collaborateur(refusees: number[]) {
    const tables: Record<string, EnregistrementModule[]> = {
      [ARTISTES]: await tableModule(ARTISTES).toArray(),
      [CAISSE]: await tableModule(CAISSE).toArray(),
    };
    let numero = 0;
    const source = sourceCollaborateur({
      tables: () => tables,
      envoyerMutation: async (m): Promise<ReponseMutation> => {
        numero++;
        if (refusees.includes(numero)) return { ok: false, message: 'Session expirée.' };
        if (m.type !== 'upsert') throw new Error('suppression inattendue');
        tables[m.table] = [...(tables[m.table] ?? []).filter((e) => e.id !== m.record.id), m.record];
        return { ok: true, record: m.record };
      },
    });
    return { source, tables };
  }

  it('shows a write refused at the third record as incomplete, lists what is missing and completes it', async () => {
    const { source, tables } = await collaborateur([3]);
    await ouvrir(source);
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer la répartition' }));
    await screen.findByText(/^Répartition interrompue : Session expirée\. 2 fiches de caisse sur 4/);
    const region = await screen.findByRole('region', { name: 'Répartition incomplète' });
    const manquantes = within(region).getByRole('list', { name: 'Fiches manquantes' });
    expect(within(manquantes).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      'Mlle Flore Mabiala15 000 FCFA',
      'Caisse troupe (part retenue)215 000 FCFA',
    ]);
    expect(screen.queryByRole('button', { name: 'Enregistrer la répartition' })).toBeNull();
    expect(totaux()).toEqual(['250 000 FCFA', '35 000 FCFA', '215 000 FCFA']);

    fireEvent.click(within(region).getByRole('button', { name: 'Écrire les fiches manquantes' }));
    await screen.findByText(/^Répartition complétée : 2 fiches de caisse/);
    await screen.findByRole('region', { name: 'Répartition déjà enregistrée' });
    const ecrites = tables[CAISSE].filter((f) => f.est_exemple !== true);
    expect(ecrites.map((f) => [f.tiers_concerne, f.montant_attendu])).toEqual([
      ['M. Roch Bikindou', 15000],
      ['M. Ulrich Koubemba', 5000],
      ['Mlle Flore Mabiala', 15000],
      ['Caisse troupe (part retenue)', 215000],
    ]);
    expect(new Set(ecrites.map((f) => f.code_operation)).size).toBe(4);
  });

  it('keeps offering the missing records while the main device refuses them', async () => {
    const { source, tables } = await collaborateur([2, 3]);
    await ouvrir(source);
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer la répartition' }));
    await screen.findByRole('region', { name: 'Répartition incomplète' });
    fireEvent.click(screen.getByRole('button', { name: 'Écrire les fiches manquantes' }));
    await screen.findByText(/^Répartition interrompue : Session expirée\. 0 fiche de caisse sur 3/);
    const region = screen.getByRole('region', { name: 'Répartition incomplète' });
    expect(within(within(region).getByRole('list', { name: 'Fiches manquantes' })).getAllByRole('listitem')).toHaveLength(3);
    expect(tables[CAISSE].filter((f) => f.est_exemple !== true)).toHaveLength(1);
  });
});

describe('which sharing belongs to a performance', { timeout: 30_000 }, () => {
  it('does not take the sharing of another performance with the same contract number', async () => {
    await partagerExemple();
    const jumelle = await enregistrer(
      PRESTATIONS,
      { ...(await prestationExemple()), id: 'autre-prestation', op_uuid: undefined, client_famille: 'Famille Okemba' },
      'chef',
    );
    await ouvrir(sourceLocale('chef', false), jumelle);
    expect(screen.getByRole('button', { name: 'Enregistrer la répartition' })).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Répartition déjà enregistrée' })).toBeNull();
  });

  it('still knows the sharing when its notes were rewritten', async () => {
    const fiches = await partagerExemple();
    for (const f of fiches) await modifier(f, { observations: 'Payé au village' });
    const region = await ouvrirEnregistree('Répartition déjà enregistrée');
    await waitFor(() => expect(within(region).getAllByRole('listitem')).toHaveLength(4));
  });

  it('recognises the records an older version wrote, marked in their notes only, and prints what they add up to', async () => {
    // Exactly what the earlier screen wrote: no structured member, the reference in the notes.
    const entete = 'Répartition du cachet « SRT-FKR-01 » · Familles Itoua & Samba (Dot de Nadège)';
    const anciennes = [
      ['ENT-2026-0042-01', 'M. Roch Bikindou', 15000, `${entete} · Part artiste : Maître batteur Ngoma / Tam-tam`],
      ['ENT-2026-0042-02', 'Mlle Flore Mabiala', 15000, `${entete} · Part artiste : Soliste & Porteur de parure`],
      ['ENT-2026-0042-03', 'Caisse troupe (part retenue)', 220000, `${entete} · Part retenue caisse troupe (Quote-parts)`],
    ] as const;
    for (const [code, tiers, montant, observations] of anciennes) {
      await enregistrer(
        CAISSE,
        {
          code_operation: code,
          date_reglement: '13/12/2026',
          tiers_concerne: tiers,
          nature_mouvement: 'Partage défraiements artistes',
          canal_paiement: 'Espèces contre reçu',
          montant_attendu: montant,
          montant_verse: 0,
          reste_a_payer: montant,
          statut: 'En attente solde',
          observations,
          est_exemple: false,
        },
        'chef',
      );
    }
    // The fee was edited after that sharing.
    const region = await ouvrirEnregistree('Répartition déjà enregistrée', {
      ...(await prestationExemple()),
      cachet_convenu: 260000,
    });
    await waitFor(() => expect(within(region).getAllByRole('listitem')).toHaveLength(3));
    expect(screen.queryByRole('button', { name: 'Enregistrer la répartition' })).toBeNull();
    expect(totaux()).toEqual(['250 000 FCFA', '30 000 FCFA', '220 000 FCFA']);
    expect(within(region).getByRole('status').textContent).toMatch(/aujourd'hui de 260 000 FCFA ; la répartition enregistrée porte sur 250 000 FCFA/);
    const b = await bordereauImprime();
    expect([b.cachet, b.totalArtistes, b.troupe]).toEqual([250000, 30000, 220000]);
    expect(b.parts).toEqual([
      ['M. Roch Bikindou', 15000],
      ['Mlle Flore Mabiala', 15000],
    ]);
  });
});
