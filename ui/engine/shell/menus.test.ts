import { describe, expect, it } from 'vitest';
import { droitsDuRole } from '../../security/accounts';
import {
  OUTILS_BARRE_LATERALE,
  OUTILS_TIROIR_MODULES,
  OUTILS_TIROIR_PLUS,
  entreesVisibles,
  libelleTheme,
  libelleVerrou,
} from './menus';

const libelles = (role: string, collaborateur = false) =>
  [OUTILS_TIROIR_MODULES, OUTILS_TIROIR_PLUS, OUTILS_BARRE_LATERALE].flatMap((menu) =>
    entreesVisibles(menu, droitsDuRole(role), collaborateur).map((e) => e.libelle),
  );

const ADMINISTRATION = ['Paramètres', 'Équipe & Wi-Fi', 'Journal SHA-256', 'Audit SHA-256', 'Équipe', 'Audit'];

describe('menu entries by role', () => {
  it('a "lecteur" sees no administration entry in any menu', () => {
    const vus = libelles('lecteur');
    for (const l of ADMINISTRATION) expect(vus).not.toContain(l);
    expect(vus).toEqual(expect.arrayContaining(['Formation', 'Aide interactive', 'À propos']));
  });

  it('the owner sees every entry', () => {
    expect(libelles('proprietaire')).toEqual(expect.arrayContaining(ADMINISTRATION));
  });

  it('a "gestionnaire" sees the audit but neither settings nor team', () => {
    const vus = libelles('gestionnaire');
    expect(vus).toEqual(expect.arrayContaining(['Journal SHA-256', 'Audit SHA-256', 'Audit']));
    for (const l of ['Paramètres', 'Équipe & Wi-Fi', 'Équipe']) expect(vus).not.toContain(l);
  });

  it('a collaborator owner sees no settings, team, journal or updates entry', () => {
    const vus = libelles('proprietaire', true);
    for (const l of [...ADMINISTRATION, 'Mises à jour & Nouveautés', 'Mises à jour']) {
      expect(vus).not.toContain(l);
    }
  });
});

describe('session and display labels', () => {
  it.each([
    [false, false, 'Verrouiller la session'],
    [false, true, 'Verrouiller'],
    [true, false, 'Déconnexion Wi-Fi'],
    [true, true, 'Déconnexion Wi-Fi'],
  ])('collaborator %s, short %s: %s', (collab, court, attendu) => {
    expect(libelleVerrou(collab, court)).toBe(attendu);
  });

  it('offers the other theme', () => {
    expect([libelleTheme('clair'), libelleTheme('sombre')]).toEqual(['Mode sombre', 'Mode clair']);
  });
});
