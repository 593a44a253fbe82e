// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ContexteShellReact, type ContexteShell } from '../../kit/contexte';
import { STRUCTURE_DEFAUT } from '../settings';
import { TableauDeBord } from './TableauDeBord';

afterEach(cleanup);

function tableau(annonceMiseAJour: string | null) {
  const shell = {
    structure: STRUCTURE_DEFAUT,
    compte: { nom_complet: 'Awa Diallo', role: 'proprietaire', identifiant: 'awa' },
    compteurs: {},
    disposition: 'bureau',
    droits: { peutEcrire: true },
    collaborateur: false,
    annonceMiseAJour,
    acquitterAnnonceMiseAJour: vi.fn(),
    ouvrirEcran: vi.fn(),
  };
  render(
    <ContexteShellReact.Provider value={shell as unknown as ContexteShell}>
      <TableauDeBord />
    </ContexteShellReact.Provider>,
  );
  return shell;
}

describe('post-update notice on the home dashboard', () => {
  it('is absent when no version was just installed', () => {
    tableau(null);
    expect(screen.queryByText(/installée$/)).toBeNull();
  });

  it('"Fermer" acknowledges it', () => {
    const shell = tableau('2.2.0');
    expect(screen.getByRole('heading', { name: 'Version 2.2.0 installée' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(shell.acquitterAnnonceMiseAJour).toHaveBeenCalledTimes(1);
    expect(shell.ouvrirEcran).not.toHaveBeenCalled();
  });

  it('"Lire le journal des mises à jour" acknowledges it and opens the updates screen', () => {
    const shell = tableau('2.2.0');
    fireEvent.click(screen.getByRole('button', { name: 'Lire le journal des mises à jour' }));
    expect(shell.acquitterAnnonceMiseAJour).toHaveBeenCalledTimes(1);
    expect(shell.ouvrirEcran).toHaveBeenCalledWith('mises_a_jour');
  });
});
