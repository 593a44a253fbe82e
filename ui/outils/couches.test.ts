import { describe, expect, it } from 'vitest';
import { couche, cycles, faute } from './couches.mjs';

describe('layers of the interface', () => {
  it.each([
    ['engine/shell/Cadre.tsx', 'engine/workspace/EcranModule.tsx', null],
    ['engine/workspace/EspaceTravail.tsx', 'engine/form/Formulaire.tsx', null],
    ['engine/workspace/VueListe.tsx', 'kit/Icone.tsx', null],
    ['engine/form/Formulaire.tsx', 'engine/workspace/VueFiche.tsx', 'écran d’une autre unité'],
    ['engine/form/Formulaire.tsx', 'engine/workspace/tri.ts', null],
    ['engine/workspace/VueFiche.tsx', 'engine/repartition/RepartitionCachet.tsx', 'écran d’une autre unité'],
    ['engine/repartition/RepartitionCachet.tsx', 'engine/workspace/VueFiche.tsx', 'écran d’une autre unité'],
    ['engine/repartition/RepartitionCachet.tsx', 'engine/workspace/source.ts', null],
    ['engine/shell/ecrans.tsx', 'engine/repartition/RepartitionCachet.tsx', null],
    ['documents/ApercuA4.tsx', 'engine/shell/contexte.ts', 'couche supérieure'],
    ['documents/pdf.ts', 'engine/workspace/colonnes.ts', 'couche supérieure'],
    ['kit/Icone.tsx', 'engine/shell/Cadre.tsx', 'couche supérieure'],
    ['kit/contexte.ts', 'security/accounts.ts', null],
    ['security/session.ts', 'kit/stockage.ts', null],
    ['security/EcranConnexion.tsx', 'engine/help/EcranAide.tsx', 'écran d’une autre unité'],
    ['engine/settings.ts', 'security/session.ts', 'le cœur'],
    ['engine/db.ts', 'kit/stockage.ts', 'le cœur'],
    ['engine/catalogue/regles.ts', 'engine/money.ts', null],
    ['native/files.ts', 'engine/catalogue/index.ts', 'native/'],
    ['main.tsx', 'engine/shell/Application.tsx', null],
    ['e2e/demarrage.e2e.ts', 'engine/shell/Cadre.tsx', null],
  ])('%s → %s', (de, vers, attendu) => {
    const raison = faute(de, vers);
    if (attendu === null) expect(raison).toBeNull();
    else expect(raison).toContain(attendu);
  });

  it('tells pure files from screens in security/', () => {
    expect(couche('security/accounts.ts')).toMatchObject({ couche: 'outils', pur: true });
    expect(couche('security/EcranConnexion.tsx')).toMatchObject({ couche: 'ecrans', pur: false });
  });

  it('finds a cycle through several files and none in a tree', () => {
    const avecCycle = new Map([
      ['a.ts', ['b.ts']],
      ['b.ts', ['c.ts']],
      ['c.ts', ['a.ts']],
      ['d.ts', ['a.ts']],
    ]);
    expect(cycles(avecCycle)).toEqual([['a.ts', 'b.ts', 'c.ts', 'a.ts']]);
    expect(cycles(new Map([['a.ts', ['b.ts', 'c.ts']], ['b.ts', ['c.ts']], ['c.ts', []]]))).toEqual([]);
  });
});
