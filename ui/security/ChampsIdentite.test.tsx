// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { STRUCTURE_DEFAUT } from '../engine/settings';
import { ChampsIdentite, type ChampIdentite } from './ChampsIdentite';

afterEach(cleanup);

const CHAMPS: readonly ChampIdentite[] = [
  { cle: 'signataireNom', id: 't-signataire', libelle: 'Signataire' },
  { cle: 'paysCode', id: 't-pays', libelle: 'Pays' },
  { cle: 'mentionsDroite', id: 't-mentions', libelle: 'Mentions' },
  { cle: 'nomOrganisme', id: 't-nom', libelle: 'Nom' },
];

function dessiner(onChange = vi.fn()) {
  const valeurs = {
    ...STRUCTURE_DEFAUT,
    paysCode: 'CD',
    signataireNom: 'Roch',
    nomOrganisme: 'Ballet',
  };
  const { container } = render(
    <ChampsIdentite champs={CHAMPS} valeurs={valeurs} onChange={onChange} />,
  );
  return { container, onChange };
}

describe('identity fields', () => {
  it('draws the chosen fields in the given order, each control named by its label', () => {
    const { container } = dessiner();
    expect([...container.querySelectorAll('.champ > label')].map((l) => l.textContent)).toEqual([
      'Signataire',
      'Pays',
      'Mentions',
      'Nom',
    ]);
    expect((screen.getByLabelText('Signataire') as HTMLInputElement).value).toBe('Roch');
    expect(screen.getByLabelText('Mentions').tagName).toBe('TEXTAREA');
    expect(
      screen.getByLabelText('Mentions').closest('.champ')?.classList.contains('pleine-largeur'),
    ).toBe(true);
    expect(
      screen.getByLabelText('Nom').closest('.champ')?.classList.contains('pleine-largeur'),
    ).toBe(false);
  });

  it('offers the thirteen countries with their dialling code and currency', () => {
    dessiner();
    const liste = screen.getByLabelText('Pays') as HTMLSelectElement;
    expect(liste.value).toBe('CD');
    expect(liste.options).toHaveLength(13);
    expect(liste.options[2]).toMatchObject({
      value: 'CG',
      textContent: 'République du Congo (+242 — FCFA)',
    });
    expect(liste.options[12].textContent).toBe('République démocratique du Congo (+243 — CDF)');
  });

  it.each([
    ['Signataire', 'Marie', 'signataireNom'],
    ['Pays', 'SN', 'paysCode'],
    ['Mentions', 'Ligne 1\nLigne 2', 'mentionsDroite'],
  ])('a change of %s reports its key and the new value', (libelle, valeur, cle) => {
    const { onChange } = dessiner();
    fireEvent.change(screen.getByLabelText(libelle), { target: { value: valeur } });
    expect(onChange).toHaveBeenCalledExactlyOnceWith(cle, valeur);
  });
});
