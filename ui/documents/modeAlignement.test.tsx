// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BarreAlignement } from './BarreAlignement';
import { alignementsParDefaut, LIGNE_ENTETE, modifierColonne } from './layout';
import {
  appliquerValeurAlignement,
  basculerModeAlignement,
  choisirCible,
  libelleCibleAlignement,
  MODE_ALIGNEMENT_INITIAL,
  valeursSurlignees,
} from './modeAlignement';

afterEach(cleanup);

describe('alignment mode', () => {
  it('switching on targets the first shown cell; off keeps the target', () => {
    const on = basculerModeAlignement(MODE_ALIGNEMENT_INITIAL, 'r1', 'code');
    expect(on).toEqual({ actif: true, cible: { rowId: 'r1', cle: 'code' }, portee: 'cellule' });
    const off = basculerModeAlignement(on, 'r9', 'x');
    expect(off).toEqual({ ...on, actif: false });
    expect(basculerModeAlignement(off, 'r9', 'x').cible).toEqual({ rowId: 'r1', cle: 'code' });
    expect(basculerModeAlignement(MODE_ALIGNEMENT_INITIAL, undefined, undefined)).toEqual({
      actif: true,
      cible: null,
      portee: 'cellule',
    });
  });

  it.each([
    [true, LIGNE_ENTETE, false, { actif: true, portee: 'colonne' }],
    [true, 'r2', false, { actif: true, portee: 'cellule' }],
    [false, 'r2', true, { actif: true, portee: 'cellule' }],
    [false, LIGNE_ENTETE, true, { actif: true, portee: 'colonne' }],
  ] as const)('mode %s, click on %s (double %s)', (actif, rowId, double, attendu) => {
    const r = choisirCible({ ...MODE_ALIGNEMENT_INITIAL, actif }, rowId, 'statut', double);
    expect(r).toEqual({ ...attendu, cible: { rowId, cle: 'statut' } });
  });

  it('a single click outside the mode changes nothing', () => {
    expect(choisirCible(MODE_ALIGNEMENT_INITIAL, 'r2', 'statut', false)).toBe(
      MODE_ALIGNEMENT_INITIAL,
    );
  });

  it.each([
    [null, 'Cliquez sur une cellule du tableau'],
    [{ rowId: LIGNE_ENTETE, cle: 'statut' }, 'En-tête · Statut'],
    [{ rowId: 'b', cle: 'statut' }, 'Ligne 2 · Statut'],
  ])('target label %j', (cible, attendu) => {
    expect(libelleCibleAlignement(cible, ['a', 'b'], () => 'Statut')).toBe(attendu);
  });

  it('highlights the effective values, or left, middle and the density without a target', () => {
    const r = {
      ...modifierColonne(alignementsParDefaut(), 'statut', { v: 'top' }),
      densiteGlobale: 'compact' as const,
    };
    expect(valeursSurlignees(r, null, 'statut')).toEqual({
      h: 'left',
      v: 'middle',
      pad: 'compact',
    });
    expect(valeursSurlignees(r, { rowId: 'x', cle: 'statut' }, 'statut')).toEqual({
      h: 'center',
      v: 'top',
      pad: 'compact',
    });
  });

  it('a pressed value goes to the column, the cell, or only the density without a target', () => {
    const base = alignementsParDefaut();
    const cible = { rowId: 'r1', cle: 'montant' };
    expect(
      appliquerValeurAlignement(base, { cible: null, portee: 'cellule' }, { h: 'right' }),
    ).toBe(base);
    expect(
      appliquerValeurAlignement(base, { cible: null, portee: 'cellule' }, { pad: 'confort' }),
    ).toEqual({
      ...base,
      densiteGlobale: 'confort',
    });
    expect(
      appliquerValeurAlignement(base, { cible, portee: 'colonne' }, { h: 'left' }).colonnes,
    ).toEqual({
      montant: { h: 'left' },
    });
    expect(
      appliquerValeurAlignement(base, { cible, portee: 'cellule' }, { pad: 'compact' }).cellules,
    ).toEqual({
      'r1::montant': { pad: 'compact' },
    });
    const entete = { rowId: LIGNE_ENTETE, cle: 'montant' };
    expect(
      appliquerValeurAlignement(base, { cible: entete, portee: 'cellule' }, { v: 'bottom' })
        .cellules,
    ).toEqual({
      '__header__::montant': { v: 'bottom' },
    });
  });
});

describe('alignment bar', () => {
  const proprietes = (aCible: boolean) => ({
    libelleCible: aCible ? 'Ligne 1 · Statut' : 'Cliquez sur une cellule du tableau',
    aCible,
    portee: 'cellule' as const,
    valeurs: { h: 'center', v: 'middle', pad: 'normal' } as const,
    changerPortee: vi.fn(),
    appliquer: vi.fn(),
    reinitialiser: vi.fn(),
  });

  it('highlights the values and sends each press', () => {
    const p = proprietes(true);
    render(<BarreAlignement {...p} />);
    expect(
      screen.getByRole('toolbar', { name: 'Alignement et espacement des cellules du tableau' }),
    ).toBeTruthy();
    const presses = screen
      .getAllByRole('button')
      .filter((b) => b.getAttribute('aria-pressed') === 'true');
    expect(presses.map((b) => b.textContent)).toEqual(['Cellule', 'Centré', 'Milieu', 'Normal']);
    fireEvent.click(screen.getByRole('button', { name: 'Droite' }));
    fireEvent.click(screen.getByRole('button', { name: 'Bas' }));
    fireEvent.click(screen.getByRole('button', { name: 'Confort' }));
    fireEvent.click(screen.getByRole('button', { name: 'Colonne' }));
    fireEvent.click(screen.getByRole('button', { name: 'Réinitialiser' }));
    expect(p.appliquer.mock.calls).toEqual([
      [{ h: 'right' }],
      [{ v: 'bottom' }],
      [{ pad: 'confort' }],
    ]);
    expect(p.changerPortee).toHaveBeenCalledWith('colonne');
    expect(p.reinitialiser).toHaveBeenCalledOnce();
  });

  it('without a target the horizontal and vertical buttons are disabled', () => {
    render(<BarreAlignement {...proprietes(false)} />);
    expect(screen.getByText('Cliquez sur une cellule du tableau')).toBeTruthy();
    for (const nom of ['Gauche', 'Centré', 'Droite', 'Haut', 'Milieu', 'Bas']) {
      expect(screen.getByRole('button', { name: nom })).toHaveProperty('disabled', true);
    }
    expect(screen.getByRole('button', { name: 'Compact' })).toHaveProperty('disabled', false);
  });
});
