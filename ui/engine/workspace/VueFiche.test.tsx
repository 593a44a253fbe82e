// @vitest-environment jsdom
import { viderBase } from '../../test-setup';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { moduleParId, type DefinitionModule, type EnregistrementModule } from '../catalogue';
import { tableModule } from '../db';
import { genererExemples } from '../store';
import type { ProprietesVueRepartition } from './espace';
import { sourceLocale, type SourceDonnees } from './source';
import { VueFiche, type VueRepartition } from './VueFiche';

beforeEach(async () => {
  await viderBase();
  await genererExemples('chef');
});

afterEach(cleanup);

/** A stand-in for the view the shell hands down: it keeps what it was given and can close. */
function vueTemoin() {
  const recues: ProprietesVueRepartition[] = [];
  const Vue: VueRepartition = (p) => {
    recues.push(p);
    return (
      <div role="dialog" aria-label={`Répartition de ${String(p.prestation.id)}`}>
        <button type="button" onClick={p.onFermer}>
          Fermer la répartition
        </button>
      </div>
    );
  };
  return { Vue, recues };
}

async function fiche(
  moduleId: string,
  options: { peutEcrire?: boolean; source?: SourceDonnees; vueRepartition?: VueRepartition } = {},
) {
  const module = moduleParId(moduleId) as DefinitionModule;
  const enregistrement = (await tableModule(module.table).get(`ex-${moduleId}-1`)) as EnregistrementModule;
  render(
    <VueFiche
      module={module}
      enregistrement={enregistrement}
      etroit={false}
      devise="FCFA"
      peutEcrire={options.peutEcrire ?? true}
      peutSupprimer={false}
      message={null}
      selecteurOrientation={null}
      documentsDisponibles
      source={options.source}
      vueRepartition={options.vueRepartition}
      fermerMessage={vi.fn()}
      retour={vi.fn()}
      supprimer={vi.fn()}
      modifier={vi.fn()}
      whatsapp={vi.fn()}
      imprimer={vi.fn()}
      apercu={vi.fn()}
    />,
  );
  return enregistrement;
}

const boutonRepartir = () => screen.queryByRole('button', { name: 'Répartir le cachet' });

describe('the record sheet action', () => {
  it.each<[string, string, boolean, boolean, boolean, boolean]>([
    ['a performance, for an account that may write', 'module3', true, true, true, true],
    ['a performance, read only', 'module3', false, true, true, false],
    ['a performance, without a data source', 'module3', true, false, true, false],
    ['a performance, without a fee-sharing view from the shell', 'module3', true, true, false, false],
    ['a cash-box record', 'module5', true, true, true, false],
  ])('%s', async (_, moduleId, peutEcrire, avecSource, avecVue, offerte) => {
    await fiche(moduleId, {
      peutEcrire,
      source: avecSource ? sourceLocale('chef', false) : undefined,
      vueRepartition: avecVue ? vueTemoin().Vue : undefined,
    });
    expect(boutonRepartir() !== null).toBe(offerte);
  });

  it('opens the view it was handed on this performance and its source, and comes back to the sheet', async () => {
    const { Vue, recues } = vueTemoin();
    const source = sourceLocale('chef', false);
    const prestation = await fiche('module3', { source, vueRepartition: Vue });
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(boutonRepartir() as HTMLElement);
    const vue = screen.getByRole('dialog', { name: `Répartition de ${String(prestation.id)}` });
    const derniere = recues[recues.length - 1];
    expect(derniere.prestation).toBe(prestation);
    expect(derniere.source).toBe(source);

    fireEvent.click(vue.querySelector('button') as HTMLElement);
    expect(screen.queryByRole('dialog')).toBeNull();
    // The sheet stays where it was, and the action can open the view again.
    expect(screen.getByRole('heading', { level: 1, name: /— SRT-FKR-01$/ })).toBeTruthy();
    fireEvent.click(boutonRepartir() as HTMLElement);
    expect(screen.getByRole('dialog', { name: `Répartition de ${String(prestation.id)}` })).toBeTruthy();
  });
});
