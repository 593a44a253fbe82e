// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CATALOGUE, EDITEUR } from '../catalogue';
import { STRUCTURE_DEFAUT } from '../settings';
import { EcranAide } from './EcranAide';
import { EcranAPropos } from './EcranAPropos';

afterEach(cleanup);

function aide(misesAJour?: () => void) {
  const rappels = { module: vi.fn(), formation: vi.fn() };
  render(
    <EcranAide
      catalogue={CATALOGUE}
      structure={{ ...STRUCTURE_DEFAUT }}
      onOuvrirModule={rappels.module}
      onOuvrirFormation={rappels.formation}
      onOuvrirMisesAJour={misesAJour}
    />,
  );
  return rappels;
}

const boutonMaj = (nom: string) => screen.queryByRole('button', { name: nom });

describe('help screen', () => {
  it('opens on "Prise en main" with the three cards and the support number', () => {
    aide(vi.fn());
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Aide interactive hors ligne — OKAPIX Folkora Pro');
    expect(screen.getByText(EDITEUR.telephoneSupport).tagName).toBe('STRONG');
    expect(screen.getByRole('button', { name: 'Prise en main' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual([
      '1. Travail 100 % hors ligne et données locales',
      '2. Mises à jour ponctuelles et journal des nouveautés',
      '3. Sauvegardes chiffrées et sécurité',
    ]);
  });

  it.each([
    ['main device', true],
    ['collaborator mode', false],
  ])('update button on the %s: shown %s', (_cas, offert) => {
    const ouvrir = vi.fn();
    aide(offert ? ouvrir : undefined);
    const bouton = boutonMaj('Ouvrir Mises à jour & Nouveautés');
    expect(bouton !== null).toBe(offert);
    if (bouton) {
      fireEvent.click(bouton);
      expect(ouvrir).toHaveBeenCalledOnce();
    }
  });

  it('shows a module topic with its required fields and opens the module', () => {
    const rappels = aide();
    fireEvent.click(screen.getByRole('button', { name: 'Caisse Troupe' }));
    expect(screen.getByRole('button', { name: 'Caisse Troupe' }).getAttribute('aria-pressed')).toBe('true');
    const carte = screen.getByRole('heading', { name: 'Module : Cachets, Défraiements & Caisse Troupe' })
      .parentElement as HTMLElement;
    const etapes = within(carte).getAllByRole('listitem');
    expect(etapes[1].textContent).toBe(
      'Renseignez les champs obligatoires : N° reçu / bordereau, Date opération, Famille cliente, Institution ou Équipe, Nature financière, Mode de règlement, Montant convenu, Somme encaissée/versée, Statut.',
    );
    expect(carte.textContent).toContain(
      'Objet géré : Opération de caisse · Document associé : Reçu de prestation et bordereau de répartition des défraiements de la troupe A4.',
    );
    fireEvent.click(within(carte).getByRole('button', { name: 'Ouvrir Cachets, Défraiements & Caisse Troupe' }));
    expect(rappels.module).toHaveBeenCalledWith('module5');
    fireEvent.click(screen.getByRole('button', { name: 'Ouvrir la Formation' }));
    expect(rappels.formation).toHaveBeenCalledOnce();
  });
});

describe('about screen', () => {
  it.each([
    ['main device', true],
    ['collaborator mode', false],
  ])('update button on the %s: shown %s', (_cas, offert) => {
    render(<EcranAPropos onOuvrirMisesAJour={offert ? vi.fn() : undefined} />);
    expect(boutonMaj('Mises à jour & Nouveautés') !== null).toBe(offert);
  });

  it('presents the application and the publisher with its pictures', () => {
    render(<EcranAPropos />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('À propos — OKAPIX Folkora Pro');
    expect(screen.getByText('Version publique 2.1.0')).toBeTruthy();
    for (const [alt, src] of [
      ['Logo officiel OKAPIX', EDITEUR.logo],
      ['Signature officielle du Manager OKAPIX', EDITEUR.signature],
      ['Cachet circulaire officiel OKAPIX', EDITEUR.cachet],
    ]) {
      expect(screen.getByAltText(alt).getAttribute('src')).toBe(src);
    }
    const carte = screen.getByRole('region', { name: 'Éditeur officiel' });
    expect(within(carte).getByText(`POUR ${EDITEUR.mot}`)).toBeTruthy();
    expect(within(carte).getByText('Le Manager')).toBeTruthy();
    expect(within(carte).getByText(EDITEUR.nomSignataire)).toBeTruthy();
    expect(screen.getByText(EDITEUR.siteWeb, { exact: false })).toBeTruthy();
  });
});
