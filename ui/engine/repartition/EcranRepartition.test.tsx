// @vitest-environment jsdom
import { viderBase } from '../../test-setup';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EnregistrementModule } from '../catalogue';
import { db, tableModule } from '../db';
import { verifierJournal } from '../journal';
import { genererExemples } from '../store';
import { sourceLocale, type SourceDonnees } from '../workspace/source';
import { STRUCTURE } from '../../documents/fixtures.test-utils';
import { EcranRepartition } from './EcranRepartition';
import { CLE_REPARTITION } from './preferences';

const CAISSE = 'caisse_defraiements_troupe_danse';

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
