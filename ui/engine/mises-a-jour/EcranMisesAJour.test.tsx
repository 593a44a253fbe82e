// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ContexteShellReact, type ContexteShell } from '../../kit/contexte';
import {
  CLE_DERNIERE_VERIFICATION,
  type Manifeste,
  type Progression,
  type ResultatInstallation,
  type ResultatVerificationMaj,
} from '../../native/updates';
import { APPLICATION } from '../catalogue';

const verifierMiseAJour = vi.fn<() => Promise<Partial<ResultatVerificationMaj>>>();
const installerMiseAJour =
  vi.fn<
    (o: {
      manifeste: Manifeste;
      utilisateur: string;
      progression?: Progression;
    }) => Promise<ResultatInstallation>
  >();
vi.mock('../../native/updates', async (original) => ({
  ...(await original<typeof import('../../native/updates')>()),
  verifierMiseAJour: () => verifierMiseAJour(),
  installerMiseAJour: (o: Parameters<typeof installerMiseAJour>[0]) => installerMiseAJour(o),
}));

const { EcranMisesAJour } = await import('./EcranMisesAJour');

afterEach(() => {
  cleanup();
  verifierMiseAJour.mockReset();
  installerMiseAJour.mockReset();
  localStorage.clear();
});

const EMPREINTE = '0123456789abcdef'.repeat(4);
const MANIFESTE: Manifeste = {
  ok: true,
  latest_version: '2.2.0',
  sha256_binaire: EMPREINTE.toUpperCase(),
  size_bytes: 1.5 * 1024 * 1024,
};
const DISPONIBLE = {
  ok: true,
  miseAJourDisponible: true,
  manifeste: MANIFESTE,
  message: 'Nouvelle version 2.2.0 disponible et vérifiée.',
};
const A_JOUR = { ok: true, miseAJourDisponible: false, message: 'Votre application est à jour.' };
const ECHEC = { ok: false, miseAJourDisponible: false, message: 'Serveur injoignable.' };

function ecran(effacerRappelMiseAJour: () => void = () => undefined) {
  return render(
    <ContexteShellReact.Provider value={{ effacerRappelMiseAJour } as unknown as ContexteShell}>
      <EcranMisesAJour />
    </ContexteShellReact.Provider>,
  );
}

/** A promise the test settles when it chooses. */
function differe<T>() {
  let resoudre!: (v: T) => void;
  const promesse = new Promise<T>((r) => {
    resoudre = r;
  });
  return { promesse, resoudre };
}

const boutonVerifier = () => screen.getByRole('button', { name: /^Vérifi/ });
const boutonInstaller = () =>
  screen.getByRole('button', { name: /^(Télécharger et installer|Téléchargement sécurisé)/ });
const carte = () => screen.queryByRole('region', { name: /prête à installer/ });
const statut = () => screen.getByRole('status').textContent;

async function verifierAvec(resultat: Partial<ResultatVerificationMaj>) {
  verifierMiseAJour.mockResolvedValueOnce(resultat);
  fireEvent.click(boutonVerifier());
  await waitFor(() => expect(boutonVerifier()).toHaveProperty('disabled', false));
}

describe('the reminder dot after a check', () => {
  it.each([
    ['a check that finds nothing new', A_JOUR],
    ['a check that fails', ECHEC],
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

describe('the header', () => {
  it.each([
    ['no check stored yet', null, ' · 100 % hors ligne par défaut'],
    [
      'the last check stored',
      String(new Date(2026, 2, 2, 12, 30).getTime()),
      ' · Dernière vérification : 02/03/2026',
    ],
    ['an unreadable stored time', 'abc', ' · 100 % hors ligne par défaut'],
  ])('with %s', (_cas, stocke, suite) => {
    if (stocke !== null) localStorage.setItem(CLE_DERNIERE_VERIFICATION, stocke);
    ecran();
    const entete = screen.getByText(
      (_, el) => el?.tagName === 'P' && /^Version installée/.test(el.textContent ?? ''),
    );
    expect(entete.textContent).toBe(`Version installée : ${APPLICATION.version}${suite}`);
    expect(entete.querySelector('strong')?.textContent).toBe(APPLICATION.version);
    expect(screen.getByText(/Aucune connexion Internet automatique/).textContent).toBe(
      "Installer une nouvelle version conserve toutes vos fiches, vos comptes, vos réglages et vos documents. Aucune connexion Internet automatique n'est jamais lancée sans votre accord.",
    );
  });
});

describe('the new version card', () => {
  it('holds the manifest of a verified update, keeps it after a failed check, drops it when none is offered', async () => {
    ecran();
    expect(carte()).toBeNull();
    await verifierAvec(DISPONIBLE);
    expect(statut()).toBe(DISPONIBLE.message);
    expect(carte()?.textContent).toContain('Nouvelle version 2.2.0 prête à installer');
    expect(carte()?.textContent).toContain(
      'Empreinte vérifiée : 0123456789abcdef… · Taille : 1.5 Mo',
    );
    expect(boutonInstaller().textContent).toBe('Télécharger et installer v2.2.0');

    await verifierAvec(ECHEC);
    expect(statut()).toBe('');
    expect(screen.getByRole('alert').textContent).toContain('Serveur injoignable.');
    expect(carte()).not.toBeNull();

    await verifierAvec(A_JOUR);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(statut()).toBe(A_JOUR.message);
    expect(carte()).toBeNull();
  });

  it('shows no size when the manifest gives none', async () => {
    ecran();
    await verifierAvec({ ...DISPONIBLE, manifeste: { ...MANIFESTE, size_bytes: undefined } });
    expect(carte()?.textContent).toContain('Empreinte vérifiée : 0123456789abcdef…');
    expect(carte()?.textContent).not.toContain('Taille');
  });

  it.each([
    ['an update is held', 'installation', DISPONIBLE],
    ['no update is held', 'verification', A_JOUR],
  ])(
    '"Réessayer" after a failed check, when %s, repeats the %s',
    async (_cas, attendu, premier) => {
      ecran();
      await verifierAvec(premier);
      await verifierAvec(ECHEC);
      installerMiseAJour.mockResolvedValueOnce({ ok: false, message: 'Encore raté.' });
      verifierMiseAJour.mockResolvedValueOnce(ECHEC);
      const verifications = verifierMiseAJour.mock.calls.length;
      fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
      await waitFor(() => expect(boutonVerifier()).toHaveProperty('disabled', false));
      expect(installerMiseAJour.mock.calls.length).toBe(attendu === 'installation' ? 1 : 0);
      expect(verifierMiseAJour.mock.calls.length - verifications).toBe(
        attendu === 'verification' ? 1 : 0,
      );
      if (attendu === 'installation') {
        expect(installerMiseAJour.mock.calls[0]?.[0]).toMatchObject({
          manifeste: MANIFESTE,
          utilisateur: '',
        });
        expect(screen.getByRole('alert').textContent).toContain('Encore raté.');
      }
    },
  );
});

describe('an installation', () => {
  async function lancer() {
    const installation = differe<ResultatInstallation>();
    installerMiseAJour.mockReturnValueOnce(installation.promesse);
    ecran();
    await verifierAvec(DISPONIBLE);
    fireEvent.click(boutonInstaller());
    await waitFor(() => expect(installerMiseAJour).toHaveBeenCalledTimes(1));
    const progression = installerMiseAJour.mock.calls[0]?.[0].progression;
    if (!progression) throw new Error('pas de progression');
    return { installation, progression };
  }
  const ligne = () => document.querySelector('.maj-progression p')?.textContent ?? null;
  const largeur = () =>
    (document.querySelector('.maj-barre > div') as HTMLElement | null)?.style.width;

  it('disables both buttons and shows each step, per cent, sizes and bar', async () => {
    const { installation, progression } = await lancer();
    expect(boutonInstaller().textContent).toBe('Téléchargement sécurisé…');
    expect(boutonInstaller()).toHaveProperty('disabled', true);
    expect(boutonVerifier()).toHaveProperty('disabled', true);
    // (progress call, progress line, bar width)
    const etapes: Array<[Parameters<Progression>, string, string]> = [
      [[0, 0, null, ''], ' 0 %', '2%'],
      [[2, 0, null, 'Copie préventive…'], 'Copie préventive… 2 %', '2%'],
      [
        [45, 1.5, 3.25, 'Téléchargement : 1.50 Mo / 3.25 Mo'],
        'Téléchargement : 1.50 Mo / 3.25 Mo 45 % (1.5 Mo / 3.25 Mo)',
        '45%',
      ],
      [
        [60, 0.75, null, 'Téléchargement : 0.75 Mo'],
        'Téléchargement : 0.75 Mo 60 % (0.75 Mo)',
        '60%',
      ],
    ];
    for (const [args, texte, barre] of etapes) {
      act(() => progression(...args));
      expect(ligne()).toBe(texte);
      expect(largeur()).toBe(barre);
    }
    await act(async () =>
      installation.resoudre({ ok: true, message: 'Installée : fermez puis rouvrez.' }),
    );
    expect(statut()).toBe('Installée : fermez puis rouvrez.');
    // Installed: not offered again; the check is available again.
    expect(carte()).toBeNull();
    expect(ligne()).toBeNull();
    expect(boutonVerifier()).toHaveProperty('disabled', false);
  });

  it('keeps the manifest after a failure and offers to try again', async () => {
    const { installation, progression } = await lancer();
    act(() => progression(20, 0, null, 'Téléchargement en cours (20 %)…'));
    await act(async () =>
      installation.resoudre({ ok: false, message: 'Contrôle SHA-256 refusé.' }),
    );
    expect(screen.getByRole('alert').textContent).toContain('Contrôle SHA-256 refusé.');
    expect(carte()).not.toBeNull();
    expect(ligne()).toBeNull();
    expect(boutonInstaller()).toHaveProperty('disabled', false);
    expect(screen.getByRole('button', { name: 'Réessayer' })).toHaveProperty('disabled', false);
  });

  it('disables the check while it runs and clears the previous error', async () => {
    ecran();
    await verifierAvec(ECHEC);
    const verification = differe<Partial<ResultatVerificationMaj>>();
    verifierMiseAJour.mockReturnValueOnce(verification.promesse);
    fireEvent.click(boutonVerifier());
    expect(boutonVerifier().textContent).toBe('Vérification…');
    expect(boutonVerifier()).toHaveProperty('disabled', true);
    expect(statut()).toBe('Vérification ponctuelle auprès de OKAPIX en cours…');
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => verification.resoudre(A_JOUR));
    expect(boutonVerifier().textContent).toBe('Vérifier les mises à jour');
    expect(boutonVerifier()).toHaveProperty('disabled', false);
  });
});

describe('the release notes', () => {
  it.each([
    ['Tout', 5, 'points'],
    ['Nouveautés', 3, 'points'],
    ['Améliorations', 1, 'point'],
    ['Corrections', 1, 'point'],
  ])('with the filter "%s" list %i change(s)', (filtre, nombre, mot) => {
    ecran();
    const onglets = screen.getByRole('tablist', { name: 'Filtrer le journal des modifications' });
    fireEvent.click(screen.getByRole('tab', { name: filtre }));
    for (const onglet of Array.from(onglets.querySelectorAll('[role="tab"]'))) {
      expect(onglet.getAttribute('aria-selected')).toBe(String(onglet.textContent === filtre));
    }
    const bloc = document.querySelector('details.maj-version') as HTMLDetailsElement;
    expect(bloc.open).toBe(true);
    expect(bloc.querySelector('summary')?.textContent).toBe(
      `Version ${APPLICATION.version} — 02/12/2026 (Version actuelle) ${nombre} ${mot}`,
    );
    const changements = Array.from(bloc.querySelectorAll('li'));
    expect(changements).toHaveLength(nombre);
    for (const li of changements) {
      const badge = li.querySelector('.badge')?.textContent ?? '';
      expect(filtre === 'Tout' || badge === filtre).toBe(true);
      expect(li.querySelector('.badge')?.className).toContain(
        { Nouveautés: 'badge-vert', Améliorations: 'badge-gris', Corrections: 'badge-orange' }[
          badge
        ],
      );
    }
  });
});
