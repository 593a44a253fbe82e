import { describe, expect, it } from 'vitest';
import { droitsDuRole } from '../../security/accounts';
import {
  TAILLE_PILE,
  basculerTiroirModules,
  continuerSaisie,
  etatInitial,
  naviguer,
  quitterSansEnregistrer,
  retourPile,
  type EtatNavigation,
  type IdEcran,
  type Navigation,
} from './navigation';

const proprietaire = droitsDuRole('proprietaire');
const module = (id: string): Navigation => ({ type: 'module', id });
const ecran = (e: IdEcran, reinitialiser = false): Navigation => ({
  type: 'ecran',
  ecran: e,
  reinitialiser,
});
const aller = (etat: EtatNavigation, ...navs: Navigation[]) =>
  navs.reduce((e, n) => naviguer(e, n, proprietaire, false), etat);
const depart = () => etatInitial('module1');

describe('back stack', () => {
  it('returns through the places opened, then stays on the dashboard', () => {
    let e = aller(depart(), module('module2'), module('module3'));
    e = retourPile(e);
    expect([e.ecran, e.module]).toEqual(['module', 'module2']);
    e = retourPile(e);
    expect(e.ecran).toBe('accueil');
    const encore = retourPile(e);
    expect(encore).toBe(e);
  });

  it('does not grow when the same place is opened twice', () => {
    const e = aller(depart(), module('module2'), module('module2'), ecran('aide'), ecran('aide'));
    expect(e.pile).toEqual([{ ecran: 'accueil' }, { ecran: 'module', module: 'module2' }]);
  });

  it('keeps only the last 40 places', () => {
    const ecrans: IdEcran[] = ['aide', 'apropos', 'formation'];
    const navs = Array.from({ length: 41 }, (_, i) =>
      i % 2 === 0 ? module(`module${(i % 5) + 1}`) : ecran(ecrans[i % 3]),
    );
    const e = aller(depart(), ...navs);
    expect(e.pile).toHaveLength(TAILLE_PILE);
    // the first place pushed (the dashboard) fell off
    expect(e.pile[0]).toEqual({ ecran: 'module', module: 'module1' });
  });

  it('empties the stack when opening the dashboard or a screen with reset', () => {
    const e = aller(depart(), module('module2'), ecran('aide'));
    expect(aller(e, ecran('accueil')).pile).toEqual([]);
    const r = aller(e, ecran('apropos', true));
    expect([r.ecran, r.pile]).toEqual(['apropos', []]);
    // with an empty stack, back from any other screen goes to the dashboard
    expect(retourPile(r).ecran).toBe('accueil');
  });

  it('closes the drawers before popping the stack', () => {
    const e = basculerTiroirModules(aller(depart(), module('module2')));
    const apres = retourPile(e);
    expect([apres.tiroirModules, apres.ecran]).toEqual([false, 'module']);
  });

  it('opening a module resets the sub-view and closes the drawers', () => {
    const e = basculerTiroirModules({ ...depart(), sousVue: 'fiche' });
    const apres = aller(e, module('module4'));
    expect(apres).toMatchObject({ sousVue: 'liste', tiroirModules: false, module: 'module4' });
  });
});

describe('unsaved-changes guard', () => {
  const sale = (): EtatNavigation => ({
    ...aller(depart(), module('module1')),
    sousVue: 'formulaire',
    formulaireModifie: true,
  });

  it('holds the navigation while the form is dirty', () => {
    const e = aller(basculerTiroirModules(sale()), ecran('parametres'));
    expect(e).toMatchObject({
      ecran: 'module',
      navigationEnAttente: ecran('parametres'),
      tiroirModules: false,
    });
  });

  it('"Continuer la saisie" keeps the form, "Quitter sans enregistrer" runs the navigation', () => {
    const attente = aller(sale(), ecran('parametres'));
    expect(continuerSaisie(attente)).toMatchObject({
      ecran: 'module',
      sousVue: 'formulaire',
      formulaireModifie: true,
      navigationEnAttente: null,
    });
    expect(quitterSansEnregistrer(attente)).toMatchObject({
      ecran: 'parametres',
      formulaireModifie: false,
      navigationEnAttente: null,
    });
  });

  it('the back action first drops the pending navigation', () => {
    const e = retourPile(aller(sale(), module('module3')));
    expect([e.ecran, e.module, e.navigationEnAttente]).toEqual(['module', 'module1', null]);
  });

  it('a clean form does not stop navigation', () => {
    const e = aller({ ...sale(), formulaireModifie: false }, ecran('aide'));
    expect(e.ecran).toBe('aide');
  });
});

describe('rights', () => {
  const cas: [string, IdEcran, boolean][] = [
    ['lecteur', 'parametres', false],
    ['lecteur', 'equipe', false],
    ['lecteur', 'journal', false],
    ['lecteur', 'aide', true],
    ['gestionnaire', 'journal', true],
    ['gestionnaire', 'parametres', false],
    ['operateur', 'journal', false],
    ['inconnu', 'equipe', false],
    ['proprietaire', 'equipe', true],
  ];
  it.each(cas)('%s opening %s: %s', (role, cible, ouvre) => {
    const avant = aller(depart(), module('module2'));
    const apres = naviguer(avant, ecran(cible), droitsDuRole(role), false);
    expect(apres.ecran === cible).toBe(ouvre);
    if (!ouvre) expect(apres).toBe(avant);
  });

  it('a collaborator never reaches settings, team, journal or updates, even as owner', () => {
    for (const cible of ['parametres', 'equipe', 'journal', 'mises_a_jour'] as IdEcran[]) {
      expect(naviguer(depart(), ecran(cible), proprietaire, true).ecran).toBe('accueil');
    }
    expect(naviguer(depart(), ecran('formation'), proprietaire, true).ecran).toBe('formation');
  });
});
