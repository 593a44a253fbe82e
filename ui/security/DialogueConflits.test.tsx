// @vitest-environment jsdom
import { viderBase } from '../test-setup';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EnregistrementModule } from '../engine/catalogue';
import { db } from '../engine/db';
import { ajouterConflits, lireConflits, reporterConflits, type Conflit } from './conflits';
import { fiche as ficheStockee } from './sauvegarde.test-utils';
import { CommandesPaquetSync, ConflitsEnAttente, DialogueConflits } from './DialogueConflits';

const enregistrerFichier = vi.hoisted(() => vi.fn());
vi.mock('../native/files', () => ({ enregistrerFichier }));

const ARTISTES = 'membres_troupe_danse';

// The artist's fields first, in the form's order: the comparison rows follow the record's order.
const fiche = (id: string, valeurs: Record<string, unknown> = {}): EnregistrementModule => ({
  matricule_membre: 'ART-01',
  ...ficheStockee(id, { nom_artiste: 'Mlle Flore Mabiala', defraiement_sortie: 15000, version_enregistrement: 4, ...valeurs }),
});

const conflit = (id: string, o: Partial<Conflit> = {}): Conflit => ({
  table: ARTISTES,
  id,
  local: fiche(id),
  distant: fiche(id, { defraiement_sortie: 20000, op_uuid: 'autre' }),
  source: 'paquet',
  ...o,
});

const bouton = (nom: string) => screen.getByRole('button', { name: nom }) as HTMLButtonElement;
const titre = () => screen.getByRole('heading').textContent;
const lignes = () =>
  within(screen.getByRole('table'))
    .getAllByRole('row')
    .map((r) => [...r.children].map((c) => c.textContent));

function differe() {
  let resoudre!: () => void;
  const promesse = new Promise<void>((r) => (resoudre = r));
  return { promesse, resoudre };
}

afterEach(cleanup);
beforeEach(async () => {
  await viderBase();
  reporterConflits();
  enregistrerFichier.mockReset();
});

describe('conflict dialog', () => {
  const afficher = (conflits: Conflit[]) => {
    const p = { conflits, onResoudre: vi.fn(async () => undefined), onReporter: vi.fn() };
    render(<DialogueConflits {...p} />);
    return p;
  };

  it.each([
    [1, 'Conflit de synchronisation (1 restant)'],
    [2, 'Conflit de synchronisation (2 restants)'],
    [3, 'Conflit de synchronisation (3 restants)'],
  ])('counts %i pending conflict(s) in its heading', (n, attendu) => {
    afficher(Array.from({ length: n }, (_, i) => conflit(`id-${i}`)));
    expect(screen.getByRole('dialog', { name: 'Résolution de conflit de synchronisation' })).toBeTruthy();
    expect(titre()).toBe(attendu);
  });

  it.each([
    ['paquet', ARTISTES, 'Module : Danseurs, Musiciens & Troupe · Fiche 0b8c1a57-4f0', 'Conflit paquet local (.json)'],
    ['wifi', ARTISTES, 'Module : Danseurs, Musiciens & Troupe · Fiche 0b8c1a57-4f0', 'Conflit Wi-Fi (HTTP 409)'],
    ['paquet', 'table_inconnue', 'Module : table_inconnue · Fiche 0b8c1a57-4f0', 'Conflit paquet local (.json)'],
  ] as const)('source %s on %s: module line and badge', (source, table, ligne, badge) => {
    afficher([conflit('0b8c1a57-4f0e-4c6e-9a3b-2f1d7e9c5a01', { source, table })]);
    const texte = document.querySelector('.conflits-fiche')!;
    expect(texte.firstElementChild!.textContent).toBe(ligne);
    expect(within(texte as HTMLElement).getByText(badge).className).toMatch(/\bbadge\b/);
  });

  it('compares the fields: labels, local order then remote-only fields, "—" for missing, differences highlighted', () => {
    const local = fiche('r1', { statut: null, champ_local: 'x' });
    const distant = {
      ...fiche('r1', { defraiement_sortie: 20000, version_enregistrement: 4 }),
      observations: 'Arrivée en retard',
      est_exemple: true,
    };
    delete (distant as Record<string, unknown>).matricule_membre;
    afficher([conflit('r1', { local, distant })]);
    expect(lignes()).toEqual([
      ['Champ', 'Ma version locale (v4)', 'Version distante / Maître (v4)'],
      ['Matricule troupe', 'ART-01', '—'],
      ["Nom & Prénom de l'artiste", 'Mlle Flore Mabiala', 'Mlle Flore Mabiala'],
      ['Quote-part par sortie', '15000', '20000'],
      ['Statut', '—', '—'],
      ['champ_local', 'x', '—'],
      ['Danses maîtrisées & contact familial', '—', 'Arrivée en retard'],
    ]);
    const surlignees = [...document.querySelectorAll('tbody tr')].map((r) => r.classList.contains('differe'));
    expect(surlignees).toEqual([true, false, true, false, true, true]);
  });

  it('shows version 1 where a record has none', () => {
    const local = { ...fiche('r1'), version_enregistrement: undefined } as unknown as EnregistrementModule;
    afficher([conflit('r1', { local, distant: fiche('r1', { version_enregistrement: 7, nom_artiste: 'x' }) })]);
    expect(lignes()[0]).toEqual(['Champ', 'Ma version locale (v1)', 'Version distante / Maître (v7)']);
  });

  it('disables its three buttons while a choice is being written', async () => {
    const fin = differe();
    const c = conflit('r1');
    const p = { conflits: [c], onResoudre: vi.fn(() => fin.promesse), onReporter: vi.fn() };
    render(<DialogueConflits {...p} />);
    const boutons = ['Reporter', 'Prendre la version distante', 'Garder ma version locale'];
    expect(document.activeElement).toBe(bouton('Garder ma version locale'));

    fireEvent.click(bouton('Prendre la version distante'));
    expect(p.onResoudre).toHaveBeenCalledWith(c, 'distant');
    expect(boutons.map((b) => bouton(b).disabled)).toEqual([true, true, true]);
    await act(async () => fin.resoudre());
    expect(boutons.map((b) => bouton(b).disabled)).toEqual([false, false, false]);

    fireEvent.click(bouton('Garder ma version locale'));
    expect(p.onResoudre).toHaveBeenLastCalledWith(c, 'local');
    await act(async () => undefined);
  });

  it('"Reporter" asks to drop the list', () => {
    const p = afficher([conflit('r1'), conflit('r2')]);
    fireEvent.click(bouton('Reporter'));
    expect(p.onReporter).toHaveBeenCalledTimes(1);
    expect(p.onResoudre).not.toHaveBeenCalled();
  });
});

describe('pending conflicts on the equipe screen', () => {
  it('three conflicts: plural heading, one resolved shows the next, "Reporter" drops the rest', async () => {
    const conflits = ['a1', 'a2', 'a3'].map((id) => conflit(id));
    await db.table(ARTISTES).bulkPut(conflits.map((c) => c.local));
    const onResultat = vi.fn();
    render(<ConflitsEnAttente onResultat={onResultat} />);
    expect(screen.queryByRole('dialog')).toBeNull();

    act(() => ajouterConflits(conflits));
    expect(titre()).toBe('Conflit de synchronisation (3 restants)');
    expect(screen.getByText(/· Fiche a1$/)).toBeTruthy();

    fireEvent.click(bouton('Prendre la version distante'));
    // Settled once the buttons are back: the next conflict is then shown.
    await waitFor(() => expect(bouton('Reporter').disabled).toBe(false));
    expect(onResultat).toHaveBeenCalledWith({ ok: true, message: 'Conflit résolu sur a1 (version distante appliquée).' });
    expect(await db.table(ARTISTES).get('a1')).toMatchObject({ defraiement_sortie: 20000, version_enregistrement: 5 });
    expect(titre()).toBe('Conflit de synchronisation (2 restants)');
    expect(screen.getByText(/· Fiche a2$/)).toBeTruthy();

    fireEvent.click(bouton('Reporter'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(lireConflits()).toEqual([]);
    expect(await db.table(ARTISTES).get('a2')).toEqual(conflits[1].local);
    expect(await db.table(ARTISTES).get('a3')).toEqual(conflits[2].local);
  });

  it('the package buttons export, and import a file whose conflicts open the dialog', async () => {
    await db.table(ARTISTES).put(fiche('a1'));
    enregistrerFichier.mockResolvedValue({ ok: true, chemin: '/docs/p.json', message: 'Fichier enregistré dans : /docs/p.json' });
    const onResultat = vi.fn();
    render(
      <>
        <CommandesPaquetSync onResultat={onResultat} />
        <ConflitsEnAttente onResultat={onResultat} />
      </>,
    );

    fireEvent.click(bouton('Exporter paquet sync (.json)'));
    await waitFor(() => expect(onResultat).toHaveBeenCalledTimes(1));
    expect(enregistrerFichier).toHaveBeenCalledWith(expect.stringMatching(/^sync-fkr-\d+\.json$/), 'application/json', expect.any(String), false);
    expect(onResultat).toHaveBeenLastCalledWith(
      expect.objectContaining({ ok: true, message: 'Paquet de synchronisation exporté (incluant 0 suppression(s)). Fichier enregistré dans : /docs/p.json' }),
    );

    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    expect(input.accept).toBe('application/json');
    const paquet = { tables: { [ARTISTES]: [fiche('a1', { nom_artiste: 'Autre nom' }), fiche('a2')] } };
    fireEvent.change(input, { target: { files: [new File([JSON.stringify(paquet)], 'sync-fkr-1.json')] } });
    await waitFor(() => expect(onResultat).toHaveBeenCalledTimes(2));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(input.value).toBe('');
    expect(onResultat).toHaveBeenLastCalledWith(
      expect.objectContaining({ ok: true, message: 'Synchronisation : 1 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.' }),
    );
    expect(titre()).toBe('Conflit de synchronisation (1 restant)');
  });

  it('a file that is not a package gets the invalid-file message', async () => {
    const onResultat = vi.fn();
    render(<CommandesPaquetSync onResultat={onResultat} />);
    const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    fireEvent.change(input, { target: { files: [new File(['{"tables": '], 'x.json')] } });
    await waitFor(() => expect(onResultat).toHaveBeenCalledTimes(1));
    expect(onResultat).toHaveBeenCalledWith(expect.objectContaining({ ok: false, message: 'Fichier de synchronisation invalide.' }));
  });
});
