// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ContexteShellReact, type ContexteShell } from '../../kit/contexte';

const verifierMiseAJour = vi.fn();
vi.mock('../../native/updates', async (original) => ({
  ...(await original<typeof import('../../native/updates')>()),
  verifierMiseAJour: (...args: unknown[]) => verifierMiseAJour(...args),
}));

const { EcranMisesAJour } = await import('./EcranMisesAJour');

afterEach(() => {
  cleanup();
  verifierMiseAJour.mockReset();
});

function ecran(effacerRappelMiseAJour: () => void) {
  return render(
    <ContexteShellReact.Provider value={{ effacerRappelMiseAJour } as unknown as ContexteShell}>
      <EcranMisesAJour />
    </ContexteShellReact.Provider>,
  );
}

describe('the reminder dot after a check', () => {
  it.each([
    ['a check that finds nothing new', { ok: true, miseAJourDisponible: false, message: 'Vous utilisez la dernière version.' }],
    ['a check that fails', { ok: false, message: 'Serveur injoignable.' }],
  ])('%s clears it for the rest of the run', async (_cas, resultat) => {
    verifierMiseAJour.mockResolvedValue(resultat);
    const effacer = vi.fn();
    ecran(effacer);
    expect(effacer).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Vérifier les mises à jour' }));
    await waitFor(() => expect(effacer).toHaveBeenCalledTimes(1));
    expect(verifierMiseAJour).toHaveBeenCalledTimes(1);
  });
});
