// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ContexteShellReact, type ContexteShell } from '../../../kit/contexte';
import { STRUCTURE_DEFAUT, type Structure } from '../../settings';
import { OngletIdentite } from './OngletIdentite';
import type { ActionsParametres } from './actions';

afterEach(cleanup);

const actions: ActionsParametres = { occupe: false, executer: async () => undefined, annoncer: () => undefined };

function Onglet({ structure }: { structure: Structure }) {
  return (
    <ContexteShellReact.Provider value={{ structure } as unknown as ContexteShell}>
      <OngletIdentite actions={actions} visible />
    </ContexteShellReact.Provider>
  );
}

const champ = (libelle: string) => screen.getByLabelText(libelle) as HTMLInputElement;

describe('identity tab when the settings are replaced elsewhere', () => {
  it('untouched fields take the new settings (a restored backup), typed ones stay', () => {
    const avant = { ...STRUCTURE_DEFAUT, nomOrganisme: 'Ballet Ngoma', villeSignature: 'Brazzaville' };
    const { rerender } = render(<Onglet structure={avant} />);
    fireEvent.change(champ('Signataire'), { target: { value: 'Awa Diallo' } });

    rerender(<Onglet structure={{ ...avant, nomOrganisme: 'Troupe Likembé', villeSignature: 'Pointe-Noire' }} />);

    expect(champ('Entreprise *').value).toBe('Troupe Likembé');
    expect(champ('Ville signature').value).toBe('Pointe-Noire');
    expect(champ('Signataire').value).toBe('Awa Diallo');
  });
});
