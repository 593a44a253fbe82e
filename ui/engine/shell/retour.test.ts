import { describe, expect, it } from 'vitest';
import { CouchesRetour } from './retour';

describe('back layers', () => {
  it('asks by priority, the last opened first among equals, and stops at the first taker', () => {
    const couches = new CouchesRetour();
    const appels: string[] = [];
    const couche = (nom: string, prend: boolean) => () => {
      appels.push(nom);
      return prend;
    };
    couches.enregistrer(80, couche('espace', true));
    couches.enregistrer(30, couche('calendrier-1', false));
    couches.enregistrer(30, couche('calendrier-2', false));
    couches.enregistrer(10, couche('apercu', false));
    expect(couches.traiter()).toBe(true);
    expect(appels).toEqual(['apercu', 'calendrier-2', 'calendrier-1', 'espace']);
  });

  it('a removed layer is no longer asked; with none left nothing is consumed', () => {
    const couches = new CouchesRetour();
    const retirer = couches.enregistrer(10, () => true);
    retirer();
    expect(couches.traiter()).toBe(false);
  });
});
