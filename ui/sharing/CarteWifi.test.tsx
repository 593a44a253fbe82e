// @vitest-environment jsdom
import { viderBase } from '../test-setup';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ContexteShellReact, type ContexteShell } from '../kit/contexte';
import { AUCUN_APPAREIL, heureLocaleSecondes } from './appareils';
import { CarteWifi } from './CarteWifi';
import { MESSAGE_ARRET, messageDemarrage, partagePrincipal } from './partagePrincipal';
import type { SessionWifi } from './protocol';

const URL_BASE = 'http://192.168.1.20:47820';
const statut = (actif: boolean) =>
  JSON.stringify({
    actif,
    ip: '192.168.1.20',
    port: 47820,
    url_base: actif ? URL_BASE : '',
    sessions: [],
    revision: 2,
    erreur_etat: '',
  });
const session: SessionWifi = {
  token: 'a1b2c3d4e5f6'.repeat(4),
  compte_id: 'c1',
  identifiant: 'awa',
  nom_complet: 'Awa Diop',
  role: 'operateur',
  device_label: 'Tecno Spark',
  cree_le_ms: 1,
  derniere_activite_ms: Date.UTC(2025, 2, 1, 8, 5, 9),
  expire_le_ms: 9e12,
  revoquee: false,
};

// The host's bridge as the desktop shell injects it.
const appels: [string, Record<string, unknown>][] = [];
let sessions: SessionWifi[] = [];
let mutations: unknown[] = [];
let erreurEtat = '';
beforeAll(() => {
  (globalThis as Record<string, unknown>).__OKAPIX__ = {
    core: {
      invoke: (commande: string, args: Record<string, unknown> = {}) => {
        appels.push([commande, args]);
        switch (commande) {
          case 'demarrer_serveur_wifi':
            return Promise.resolve(statut(true));
          case 'tirer_mutations_wifi':
            return Promise.resolve(
              JSON.stringify({
                mutations,
                comptes_maj: null,
                invitations_maj: null,
                sessions,
                revision: 3,
                erreur_etat: erreurEtat,
              }),
            );
          case 'confirmer_mutations_wifi':
            return Promise.resolve(JSON.stringify({ ok: true, restantes: 0, erreur_etat: erreurEtat }));
          case 'maj_snapshot_wifi_morceau':
            return Promise.resolve('{"ok":true,"revision":4}');
          default:
            return Promise.resolve(null);
        }
      },
    },
  };
});

let resultats: { ok: boolean; message: string }[] = [];
function monter(disposition: 'telephone' | 'bureau' = 'bureau') {
  resultats = [];
  render(
    <ContexteShellReact.Provider value={{ disposition } as unknown as ContexteShell}>
      <CarteWifi occupe={false} executer={(action) => void action().then((r) => resultats.push(r))} />
    </ContexteShellReact.Provider>,
  );
}
const bouton = (nom: string | RegExp) => screen.getByRole('button', { name: nom });

beforeEach(async () => {
  await viderBase();
  appels.length = 0;
  sessions = [];
  mutations = [];
  erreurEtat = '';
});
afterEach(async () => {
  // Leaves the page's controller stopped for the next case.
  if (partagePrincipal().statut.actif) await act(() => partagePrincipal().basculer());
  cleanup();
});

describe('carte Wi-Fi de l’écran Équipe', () => {
  it('arrêté, puis démarré : badge, bouton, adresse et aucun appareil', async () => {
    monter();
    expect(screen.getByTestId('badge-wifi').textContent).toBe('Serveur Wi-Fi arrêté');
    expect(screen.queryByText(/Appareils secondaires/)).toBeNull();
    fireEvent.click(bouton('Activer le partage Wi-Fi local'));
    await waitFor(() => expect(screen.getByTestId('badge-wifi').textContent).toBe(`Actif · ${URL_BASE}`));
    await waitFor(() => expect(resultats).toEqual([{ ok: true, message: messageDemarrage(URL_BASE) }]));
    expect(bouton('Arrêter le partage Wi-Fi').className).toContain('btn-danger');
    expect(screen.getByRole('heading', { name: 'Appareils secondaires connectés (0)' })).toBeTruthy();
    expect(screen.getByText(AUCUN_APPAREIL)).toBeTruthy();

    fireEvent.click(bouton('Arrêter le partage Wi-Fi'));
    await waitFor(() => expect(screen.getByTestId('badge-wifi').textContent).toBe('Serveur Wi-Fi arrêté'));
    await waitFor(() => expect(resultats.at(-1)).toEqual({ ok: true, message: MESSAGE_ARRET }));
  });

  it('les appareils tirés en tableau, révoqués d’un clic', async () => {
    sessions = [session];
    monter();
    fireEvent.click(bouton('Activer le partage Wi-Fi local'));
    await waitFor(() => expect(screen.getByTestId('badge-wifi').textContent).toContain('Actif'));
    await act(() => partagePrincipal().tirerEtAppliquer());
    const lignes = within(screen.getByRole('table'))
      .getAllByRole('row')
      .map((r) => [...r.children].map((c) => c.textContent));
    expect(lignes).toEqual([
      ['Collaborateur', 'Rôle', 'Appareil', 'Dernière activité', 'Action'],
      [
        'Awa Diop (awa)',
        'Opérateur',
        'Tecno Spark',
        heureLocaleSecondes(session.derniere_activite_ms),
        'Révoquer cet appareil',
      ],
    ]);

    fireEvent.click(bouton(/Révoquer cet appareil/));
    await waitFor(() => expect(screen.getByText(AUCUN_APPAREIL)).toBeTruthy());
    expect(appels.at(-1)).toEqual(['revoquer_session_wifi', { token: session.token }]);
    await waitFor(() =>
      expect(resultats.at(-1)?.message).toBe('Appareil « awa (Tecno Spark) » déconnecté et révoqué immédiatement.'),
    );
  });

  it('sur téléphone, une carte par appareil', async () => {
    sessions = [session];
    monter('telephone');
    fireEvent.click(bouton('Activer le partage Wi-Fi local'));
    await waitFor(() => expect(screen.getByTestId('badge-wifi').textContent).toContain('Actif'));
    await act(() => partagePrincipal().tirerEtAppliquer());
    expect(screen.queryByRole('table')).toBeNull();
    const carte = within(screen.getByRole('list', { name: 'Appareils secondaires connectés (1)' })).getByRole(
      'listitem',
    );
    expect(carte.textContent).toContain('Awa Diop (awa)');
    expect(carte.textContent).toContain('Tecno Spark');
    expect(within(carte).getByRole('button', { name: /Révoquer cet appareil/ })).toBeTruthy();
  });
});

describe('ce que le propriétaire doit savoir des changements Wi-Fi', () => {
  const ETAT = "Écriture de l'état Wi-Fi impossible : No space left on device";
  it.each<[string, string, unknown[], string[]]>([
    ['tout va bien', '', [], []],
    ['l’état du serveur n’a pas pu être écrit', ETAT, [], [`État Wi-Fi non enregistré : ${ETAT}`]],
    [
      'une modification gardée de côté',
      '',
      [{ op_uuid: 'op-1', type: 'upsert', table: 'comptes', record: { id: 'c-x' } }],
      ['1 modification Wi-Fi non appliquée : gardée de côté sur cet appareil (voir le journal).'],
    ],
    [
      'deux, et l’état non écrit',
      ETAT,
      [
        { op_uuid: 'op-1', type: 'upsert', table: 'comptes', record: { id: 'c-x' } },
        { op_uuid: 'op-2', type: 'renommer', table: 'membres_troupe_danse' },
      ],
      [
        `État Wi-Fi non enregistré : ${ETAT}`,
        '2 modifications Wi-Fi non appliquées : gardées de côté sur cet appareil (voir le journal).',
      ],
    ],
  ])('%s', async (_nom, erreur, livrees, lignes) => {
    erreurEtat = erreur;
    mutations = livrees;
    monter();
    fireEvent.click(bouton('Activer le partage Wi-Fi local'));
    await waitFor(() => expect(screen.getByTestId('badge-wifi').textContent).toContain('Actif'));
    await act(() => partagePrincipal().tirerEtAppliquer());
    const messages = screen.queryAllByText(/Wi-Fi non (enregistré|appliquée)/).map((p) => p.textContent);
    expect(messages).toEqual(lignes);
  });
});

describe('heureLocaleSecondes', () => {
  it('HH:MM:SS en heure locale, et un repère pour une heure illisible', () => {
    const d = new Date(2025, 0, 2, 7, 4, 3);
    expect(heureLocaleSecondes(d.getTime())).toBe('07:04:03');
    expect(heureLocaleSecondes(Number.NaN)).toBe('--:--:--');
  });
});
