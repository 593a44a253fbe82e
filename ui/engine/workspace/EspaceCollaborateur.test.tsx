// @vitest-environment jsdom
// The workspace in a collaborator's browser, over the real session: a new snapshot reloads
// the list by itself and leaves an open form as the user left it.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { moduleParId, type DefinitionModule } from '../catalogue';
import { ClientMaitre } from '../../sharing/clientMaitre';
import { SessionCollaborateur } from '../../sharing/sessionCollaborateur';
import { EspaceTravail } from './EspaceTravail';
import { oublierVues } from './memoire';
import { simulerMiseEnPage } from './miseEnPage.test-utils';

const M2 = moduleParId('module2') as DefinitionModule;
const seance = (id: string, code: string) => ({ ...M2.exemples[0], id, code_repetition: code, est_exemple: false, modifie_le: `2026-01-0${id.length}T00:00:00.000Z` });

let recues = [seance('a', 'REP-MAITRE-01')];
let revision = 1;

async function sessionOuverte(): Promise<SessionCollaborateur> {
  const client = new ClientMaitre(async (adresse) =>
    adresse === '/api/wifi/snapshot'
      ? new Response(
          JSON.stringify({ ok: true, revision, structure: {}, compte: { id: 'c', identifiant: 'awa', role: 'operateur' }, tables: { [M2.table]: recues }, tombstones: [] }),
          { status: 200, headers: { 'content-type': 'application/json', ETag: `"${revision}"` } },
        )
      : new Response('{}', { status: 404 }),
  );
  const session = new SessionCollaborateur({ client });
  await session.ouvrirSession({ ok: true, token: 'j', compte: { id: 'c', identifiant: 'awa' }, structure: {}, revision });
  return session;
}

beforeEach(() => {
  simulerMiseEnPage();
  localStorage.clear();
  sessionStorage.clear();
  oublierVues();
  recues = [seance('a', 'REP-MAITRE-01')];
  revision = 1;
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('collaborator workspace', () => {
  it('follows the shared tables and keeps an open form through a refresh', async () => {
    const session = await sessionOuverte();
    render(
      <EspaceTravail
        module={M2}
        utilisateur="awa"
        droits={{ peutEcrire: true, peutSupprimer: false }}
        devise="FCFA"
        nomOrganisme="Troupe"
        modeFormation={false}
        collaborateur={session.connexion}
        enregistrerFichier={vi.fn()}
        ouvrirFormation={vi.fn()}
        signalerChangementDonnees={vi.fn()}
        signalerSousVue={vi.fn()}
        signalerFormulaireModifie={vi.fn()}
        enregistrerRetour={() => () => undefined}
      />,
    );
    await screen.findAllByText('REP-MAITRE-01');

    recues = [...recues, seance('bb', 'REP-MAITRE-02')];
    revision = 2;
    await act(() => session.rafraichir());
    await screen.findAllByText('REP-MAITRE-02');

    fireEvent.click(screen.getByRole('button', { name: `Ajouter ${M2.objetCentral}` }));
    const lieu = document.querySelector<HTMLInputElement>('[id$="-lieu_cour"]') as HTMLInputElement;
    fireEvent.change(lieu, { target: { value: 'Cour de la mission' } });
    recues = [...recues, seance('ccc', 'REP-MAITRE-03')];
    revision = 3;
    await act(() => session.rafraichir());
    await waitFor(() => expect(session.tables()[M2.table]).toHaveLength(3));
    expect((document.querySelector('[id$="-lieu_cour"]') as HTMLInputElement).value).toBe('Cour de la mission');
  });
});
