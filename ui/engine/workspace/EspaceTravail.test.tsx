// @vitest-environment jsdom
import { viderBase } from '../../test-setup';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { moduleParId, type DefinitionModule, type EnregistrementModule } from '../catalogue';
import { db } from '../db';
import { enregistrer } from '../store';
import { cleBrouillon } from '../form/brouillon';
import { EspaceTravail, type ProprietesEspace } from './EspaceTravail';
import { oublierVues } from './memoire';
import type { ConnexionCollaborateur, Mutation, ReponseMutation } from './source';
import { simulerMiseEnPage } from './miseEnPage.test-utils';

const M2 = moduleParId('module2') as DefinitionModule;

/** A complete module 2 record: the catalogue's first example, as a user's own. */
const SEANCE = { ...M2.exemples[0], est_exemple: false };

/** A promise and the hand that settles it. */
function differe<T>() {
  let resoudre!: (v: T) => void;
  const promesse = new Promise<T>((r) => (resoudre = r));
  return { promesse, resoudre };
}

/** A collaborator link whose every mutation waits until the test answers it. */
function connexionEnAttente(tables: Record<string, EnregistrementModule[]> = {}) {
  const envois: { mutation: Mutation; repondre: (r: ReponseMutation) => void }[] = [];
  const connexion: ConnexionCollaborateur = {
    tables: () => tables,
    envoyerMutation: (mutation) => {
      const d = differe<ReponseMutation>();
      envois.push({ mutation, repondre: d.resoudre });
      return d.promesse;
    },
  };
  return { connexion, envois };
}

function espace(props: Partial<ProprietesEspace> = {}) {
  const rappels = {
    signalerChangementDonnees: vi.fn(),
    signalerSousVue: vi.fn(),
    signalerFormulaireModifie: vi.fn(),
  };
  const rendu = render(
    <EspaceTravail
      module={M2}
      utilisateur="chef"
      droits={{ peutEcrire: true, peutSupprimer: true }}
      devise="FCFA"
      nomOrganisme="Ballet Lisanga"
      modeFormation={false}
      enregistrerFichier={vi.fn()}
      ouvrirFormation={vi.fn()}
      enregistrerRetour={() => () => undefined}
      {...rappels}
      {...props}
    />,
  );
  return { ...rendu, rappels };
}

const champ = (cle: string) => document.querySelector<HTMLInputElement>(`[id$="-${cle}"]`) as HTMLInputElement;
const listeChargee = () => waitFor(() => expect(screen.queryByText('Chargement des données locales...')).toBeNull());

/** Opens a new record (the draft fills it) and types one value, so that the form is dirty. */
async function formulaireModifie() {
  await listeChargee();
  fireEvent.click(screen.getByRole('button', { name: `Ajouter ${M2.objetCentral}` }));
  fireEvent.change(champ('lieu_cour'), { target: { value: 'Cour de la mission' } });
}

function ouvrirDialogue() {
  fireEvent.click(within(document.querySelector('form') as HTMLElement).getByRole('button', { name: 'Annuler' }));
  return screen.getByRole('dialog', { name: 'Modifications non enregistrées' });
}

beforeEach(async () => {
  simulerMiseEnPage();
  localStorage.clear();
  oublierVues();
  await viderBase();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('one save at a time', () => {
  beforeEach(() => localStorage.setItem(cleBrouillon('module2', false), JSON.stringify(SEANCE)));

  // Each way sends the save twice while the first one is still travelling.
  const facons: [string, () => void][] = [
    [
      'the dialog\'s "Enregistrer" pressed twice',
      () => {
        fireEvent.click(within(ouvrirDialogue()).getByRole('button', { name: 'Enregistrer' }));
        fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Enregistrer' }));
      },
    ],
    [
      'two presses of the dialog button before the screen repaints',
      () => {
        const bouton = within(ouvrirDialogue()).getByRole('button', { name: 'Enregistrer' });
        act(() => {
          bouton.click();
          bouton.click();
        });
      },
    ],
    [
      'Enter in a field twice',
      () => {
        fireEvent.submit(document.querySelector('form') as HTMLFormElement);
        fireEvent.submit(document.querySelector('form') as HTMLFormElement);
      },
    ],
    [
      'the form button, then the dialog',
      () => {
        fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
        const dialogue = ouvrirDialogue();
        fireEvent.click(within(dialogue).getByRole('button', { name: 'Enregistrer' }));
      },
    ],
  ];

  it.each(facons)('%s sends one record', async (_facon, doubler) => {
    const { connexion, envois } = connexionEnAttente();
    espace({ collaborateur: connexion });
    await formulaireModifie();
    doubler();
    expect(envois).toHaveLength(1);
    const dialogue = screen.queryByRole('dialog', { name: 'Modifications non enregistrées' });
    if (dialogue) {
      // while the save runs, nothing in the dialog can start or drop it
      for (const b of within(dialogue).getAllByRole('button')) expect(b).toHaveProperty('disabled', true);
    }
    await act(async () => envois[0].repondre({ ok: true }));
    await screen.findByText('Enregistrement créé avec succès.');
    expect(envois).toHaveLength(1);
    expect(envois[0].mutation).toMatchObject({ type: 'upsert', record: { lieu_cour: 'Cour de la mission' } });
  });

  it('a double press in the dialog writes one record and one journal entry in the database', async () => {
    espace();
    await formulaireModifie();
    const bouton = within(ouvrirDialogue()).getByRole('button', { name: 'Enregistrer' });
    act(() => {
      bouton.click();
      bouton.click();
    });
    await screen.findByText('Enregistrement créé avec succès.');
    expect(await db.table(M2.table).count()).toBe(1);
    expect((await db.journal.toArray()).map((e) => e.action)).toEqual(['CREATION']);
  });

  it('a refused save frees the buttons for another attempt', async () => {
    const { connexion, envois } = connexionEnAttente();
    espace({ collaborateur: connexion });
    await formulaireModifie();
    fireEvent.click(within(ouvrirDialogue()).getByRole('button', { name: 'Enregistrer' }));
    await act(async () => envois[0].repondre({ ok: false, message: 'Appareil maître occupé.' }));
    await screen.findByText('Appareil maître occupé.');
    const enregistrer = screen.getByRole('button', { name: 'Enregistrer' });
    expect(enregistrer).toHaveProperty('disabled', false);
    fireEvent.click(enregistrer);
    expect(envois).toHaveLength(2);
  });
});

describe('alignment mode on a narrow window', () => {
  const largeurInitiale = window.innerWidth;
  const largeur = (px: number) => Object.defineProperty(window, 'innerWidth', { value: px, configurable: true, writable: true });
  afterEach(() => largeur(largeurInitiale));

  it.each([
    ['phone', 360, true],
    ['wide window', 1024, false],
  ])('%s: the mode shows the wide table with its cell targets', async (_cas, px, telephone) => {
    largeur(px);
    await enregistrer(M2.table, { ...SEANCE }, 'chef', false);
    await enregistrer(M2.table, { ...SEANCE, code_repetition: 'REP-2026-0043' }, 'chef', false);
    const { container } = espace();
    await listeChargee();
    expect(container.querySelector('table.liste-telephone') !== null).toBe(telephone);
    if (telephone) fireEvent.click(screen.getByRole('button', { name: 'Outils ▾' }));
    fireEvent.click(screen.getByRole('button', { name: /^Alignement/ }));

    const table = container.querySelector('table.liste-large') as HTMLTableElement;
    expect(table).not.toBeNull();
    expect(container.querySelector('table.liste-telephone')).toBeNull();
    // on a phone the columns keep their widths and the frame scrolls sideways
    expect(table.parentElement?.classList.contains('cadre-defilant')).toBe(telephone);
    const barre = screen.getByRole('toolbar', { name: 'Alignement et espacement des cellules du tableau' });
    expect(within(barre).getByText(/^Ligne 1 · /)).toBeTruthy();

    const cellule = within(table).getAllByRole('row')[2].querySelectorAll('td')[3];
    fireEvent.click(cellule);
    expect(cellule.classList.contains('cible-alignement')).toBe(true);
    expect(within(barre).getByText('Ligne 2 · Tableau ou danse répétée')).toBeTruthy();
    fireEvent.click(within(barre).getByRole('button', { name: 'Droite' }));
    expect(cellule.style.textAlign).toBe('right');
    fireEvent.click(within(table).getByRole('button', { name: /^Statut/ }));
    expect(within(barre).getByText('En-tête · Statut')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: /^Alignement/ }));
    expect(container.querySelector('table.liste-telephone') !== null).toBe(telephone);
  });
});

describe('CSV import from the tools', () => {
  it('a failure part-way names the lines saved, and the list shows them', async () => {
    const partagees: EnregistrementModule[] = [];
    let envois = 0;
    const connexion: ConnexionCollaborateur = {
      tables: () => ({ [M2.table]: partagees }),
      envoyerMutation: async (mutation) => {
        envois += 1;
        if (envois === 2) throw new Error('connexion perdue');
        if (mutation.type === 'upsert') partagees.push(mutation.record);
        return { ok: true };
      },
    };
    const { container, rappels } = espace({ collaborateur: connexion });
    await listeChargee();
    const fichier = new File(['code_repetition;lieu_cour\nREP-A;Cour A\nREP-B;Cour B\nREP-C;Cour C\n'], 'seances.csv', {
      type: 'text/csv',
    });
    fireEvent.change(container.querySelector('input[type="file"]') as HTMLInputElement, { target: { files: [fichier] } });
    const alerte = await screen.findByRole('alert');
    expect(alerte.textContent).toContain(
      "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes. 1 ligne(s) déjà importée(s) avant l'erreur.",
    );
    expect(envois).toBe(2);
    await screen.findByText('1 élément');
    expect(rappels.signalerChangementDonnees).toHaveBeenCalledOnce();
  });
});

describe('a year-first date stored by an import', () => {
  it.each([
    [
      'edit form',
      async () => {
        await enregistrer(M2.table, { ...SEANCE, date_repetition: '2026-11-20' }, 'chef', false);
        espace();
        await listeChargee();
        fireEvent.click(screen.getByRole('button', { name: 'Modifier' }));
        return { bouton: 'Mettre à jour', message: 'Modifications enregistrées.' };
      },
    ],
    [
      'draft restored by "+"',
      async () => {
        localStorage.setItem(cleBrouillon('module2', false), JSON.stringify({ ...SEANCE, date_repetition: '2026-11-20' }));
        espace();
        await listeChargee();
        fireEvent.click(screen.getByRole('button', { name: `Ajouter ${M2.objetCentral}` }));
        return { bouton: 'Enregistrer', message: 'Enregistrement créé avec succès.' };
      },
    ],
  ])('%s: shown as JJ/MM/AAAA and saved', async (_cas, ouvrir) => {
    const { bouton, message } = await ouvrir();
    expect(champ('date_repetition').value).toBe('20/11/2026');
    fireEvent.click(screen.getByRole('button', { name: bouton }));
    await screen.findByText(message);
    const [stocke] = await db.table(M2.table).toArray();
    expect(stocke.date_repetition).toBe('20/11/2026');
  });
});
