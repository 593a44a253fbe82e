// @vitest-environment jsdom
import { viderBase } from '../../test-setup';
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { moduleParId, type DefinitionModule, type EnregistrementModule } from '../catalogue';
import { tableModule } from '../db';
import { genererExemples } from '../store';
import { sourceLocale } from './source';
import { VueFiche } from './VueFiche';

beforeEach(async () => {
  await viderBase();
  await genererExemples('chef');
});

afterEach(cleanup);

describe('the record sheet action', () => {
  it.each<[string, string, boolean, boolean, boolean]>([
    ['a performance, for an account that may write', 'module3', true, true, true],
    ['a performance, read only', 'module3', false, true, false],
    ['a performance, without a data source', 'module3', true, false, false],
    ['a cash-box record', 'module5', true, true, false],
  ])('%s', async (_, moduleId, peutEcrire, avecSource, offerte) => {
    const module = moduleParId(moduleId) as DefinitionModule;
    const enregistrement = (await tableModule(module.table).get(`ex-${moduleId}-1`)) as EnregistrementModule;
    render(
      <VueFiche
        module={module}
        enregistrement={enregistrement}
        etroit={false}
        devise="FCFA"
        peutEcrire={peutEcrire}
        peutSupprimer={false}
        message={null}
        selecteurOrientation={null}
        documentsDisponibles
        source={avecSource ? sourceLocale('chef', false) : undefined}
        fermerMessage={vi.fn()}
        retour={vi.fn()}
        supprimer={vi.fn()}
        modifier={vi.fn()}
        whatsapp={vi.fn()}
        imprimer={vi.fn()}
        apercu={vi.fn()}
      />,
    );
    expect(screen.queryByRole('button', { name: 'Répartir le cachet' }) !== null).toBe(offerte);
  });
});
