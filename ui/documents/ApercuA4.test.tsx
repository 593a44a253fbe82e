// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ContexteShellReact, type ContexteShell } from '../kit/contexte';
import { ApercuA4, type ProprietesApercu } from './ApercuA4';
import { STRUCTURE } from './fixtures.test-utils';

const enregistrerFichier = vi.hoisted(() => vi.fn());
vi.mock('../native/files', () => ({ enregistrerFichier }));

afterEach(cleanup);
beforeEach(() => enregistrerFichier.mockReset());

const lignes = (n: number) => Array.from({ length: n }, (_, i) => [`L${i + 1}`, `${i} FCFA`]);

function proprietes(o: Partial<ProprietesApercu> = {}): ProprietesApercu {
  return {
    titre: 'État — Caisse',
    dateDocument: '05/03/2026',
    structure: STRUCTURE,
    orientation: 'portrait',
    entetes: ['Code', 'Montant'],
    lignes: lignes(40),
    ligneTotaux: ['TOTAL (40)', '780 FCFA'],
    onChangerOrientation: vi.fn(),
    onImprimer: vi.fn(),
    onTelechargerPdf: vi.fn(),
    onFermer: vi.fn(),
    ...o,
  };
}

const bouton = (nom: string | RegExp) => screen.getByRole('button', { name: nom });
const statut = () => screen.getByRole('status');

describe('viewer', () => {
  it('is a modal dialog named after the title, with the sheet of page 1', () => {
    render(<ApercuA4 {...proprietes()} />);
    const dialogue = screen.getByRole('dialog', { name: 'Visualiseur PDF A4 : État — Caisse' });
    expect(dialogue.getAttribute('aria-modal')).toBe('true');
    expect(screen.getByText('Page 1 sur 3')).toBeTruthy();
    expect(screen.getByText('A4 Portrait · Page 1 sur 3')).toBeTruthy();
    expect(screen.getAllByRole('row')).toHaveLength(19);
    expect(screen.queryByText('TOTAL (40)')).toBeNull();
    expect(screen.queryByText('Signature et cachet')).toBeNull();
    expect(bouton('Préc.')).toHaveProperty('disabled', true);
  });

  it('the stage and the sheet receive the document palette', () => {
    render(<ApercuA4 {...proprietes()} />);
    const voile = screen.getByRole('dialog').parentElement as HTMLElement;
    expect(voile.style.getPropertyValue('--doc-bleu')).toBe('#1D3F91');
    expect(voile.style.getPropertyValue('--doc-scene')).toBe('#334155');
    expect(voile.contains(document.querySelector('.feuille-a4'))).toBe(true);
  });

  it('pages through the screen pages; totals and signature on the last only', () => {
    render(<ApercuA4 {...proprietes()} />);
    fireEvent.click(bouton('Suiv.'));
    fireEvent.click(bouton('Suiv.'));
    expect(screen.getByText('Page 3 sur 3')).toBeTruthy();
    expect(screen.getAllByRole('row')).toHaveLength(1 + 4 + 1);
    expect(screen.getByText('TOTAL (40)')).toBeTruthy();
    expect(screen.getByText('Signature et cachet')).toBeTruthy();
    expect(bouton('Suiv.')).toHaveProperty('disabled', true);
  });

  it('column shares become column widths of the sheet', () => {
    render(<ApercuA4 {...proprietes({ largeursColonnes: [1, 4] })} />);
    const largeurs = [...document.querySelectorAll<HTMLElement>('.feuille-tableau col')].map(
      (c) => c.style.width,
    );
    expect(largeurs).toEqual(['20%', '80%']);
  });

  it('record boxes show one page; the amount in words closes it', () => {
    render(
      <ApercuA4
        {...proprietes({
          entetes: [],
          lignes: [],
          pairesFiche: [
            { libelle: 'Montant', valeur: '5 000 FCFA', estMontant: true, pleineLargeur: false },
          ],
          mentionSommeEnLettres: 'Cinq mille francs CFA',
        })}
      />,
    );
    expect(screen.getByText('Page 1 sur 1')).toBeTruthy();
    expect(screen.getByText(/Cinq mille francs CFA\./)).toBeTruthy();
    expect(screen.getByText('Format Portrait (A4 vertical) (210 × 297 mm)')).toBeTruthy();
  });

  it('official mode shows the publisher, the learner and the publisher signature', () => {
    render(
      <ApercuA4
        {...proprietes({
          titre: 'Certificat de réussite',
          reference: 'CERT-FKR-1',
          entetes: [],
          lignes: [],
          modeOfficielOkapix: {
            dateReussite: '01/03/2026',
            apprenant: 'Awa Mabiala',
            corpsTexte: 'a suivi avec succès la formation.',
          },
        })}
      />,
    );
    for (const texte of [
      'Réussite : 01/03/2026',
      'Délivré le : 05/03/2026',
      'Décerné à',
      'Awa Mabiala',
      'a suivi avec succès la formation.',
      'Fait à Brazzaville, le 05/03/2026',
      'POUR OKAPIX',
      'Le Manager',
      'Ghislain Okapi-Ndinga',
      'OKAPIX — Des registres simples et sûrs pour les troupes et les associations',
      'A4 Portrait · Page 1 sur 1',
    ]) {
      expect(screen.getByText(texte)).toBeTruthy();
    }
    expect(screen.queryByText('Ballet Ngoma Ya Kongo')).toBeNull();
  });

  it('zoom: "+" switches to manual and adds 0.12 a press; "Largeur" fits again', () => {
    render(<ApercuA4 {...proprietes()} />);
    const valeur = () => Number(screen.getByText(/ %$/).textContent?.replace(' %', ''));
    const depart = valeur();
    expect(bouton('Largeur').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(bouton('Zoom avant'));
    fireEvent.click(bouton('Zoom avant'));
    expect(valeur()).toBe(depart + 24);
    expect(bouton('Largeur').getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(bouton('Largeur'));
    expect(valeur()).toBe(depart);
    for (let i = 0; i < 20; i += 1) {
      if (!(bouton('Zoom arrière') as HTMLButtonElement).disabled)
        fireEvent.click(bouton('Zoom arrière'));
    }
    expect(valeur()).toBe(20);
  });

  it('a new orientation returns to page 1 and the width fit', () => {
    const p = proprietes();
    const { rerender } = render(<ApercuA4 {...p} />);
    fireEvent.click(bouton('Suiv.'));
    fireEvent.click(bouton('Zoom avant'));
    fireEvent.click(screen.getByRole('radio', { name: 'Paysage' }));
    expect(p.onChangerOrientation).toHaveBeenCalledWith('landscape');
    rerender(<ApercuA4 {...p} orientation="landscape" />);
    expect(screen.getByText('Page 1 sur 4')).toBeTruthy();
    expect(bouton('Largeur').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('radio', { name: 'Paysage' }).getAttribute('aria-checked')).toBe(
      'true',
    );
  });

  it('Escape closes the menu first, then the viewer', () => {
    const p = proprietes({ onOuvrirExterne: vi.fn() });
    render(<ApercuA4 {...p} />);
    fireEvent.click(bouton('Autres options PDF'));
    expect(screen.getByRole('menu')).toBeTruthy();
    const dialogue = screen.getByRole('dialog');
    fireEvent.keyDown(dialogue, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(p.onFermer).not.toHaveBeenCalled();
    fireEvent.keyDown(dialogue, { key: 'Escape' });
    expect(p.onFermer).toHaveBeenCalledOnce();
  });

  it("takes the shell's back action: menu, then viewer", () => {
    const gestionnaires: (() => boolean)[] = [];
    const enregistrerRetour = vi.fn((_priorite: number, g: () => boolean) => {
      gestionnaires.push(g);
      return () => undefined;
    });
    const p = proprietes({ onOuvrirExterne: vi.fn(), prioriteRetour: 10 });
    render(
      <ContexteShellReact.Provider value={{ enregistrerRetour } as unknown as ContexteShell}>
        <ApercuA4 {...p} />
      </ContexteShellReact.Provider>,
    );
    expect(enregistrerRetour).toHaveBeenCalledWith(10, expect.any(Function));
    fireEvent.click(bouton('Autres options PDF'));
    act(() => void gestionnaires.at(-1)?.());
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => void gestionnaires.at(-1)?.());
    expect(p.onFermer).toHaveBeenCalledOnce();
  });

  it.each(['Fermer le visualiseur documentaire', "Retour à l'écran précédent"])(
    '"%s" with the menu open closes the menu first, then the viewer',
    (nom) => {
      const p = proprietes({ onOuvrirExterne: vi.fn() });
      render(<ApercuA4 {...p} />);
      fireEvent.click(bouton('Autres options PDF'));
      fireEvent.click(bouton(nom));
      expect(screen.queryByRole('menu')).toBeNull();
      expect(p.onFermer).not.toHaveBeenCalled();
      fireEvent.click(bouton(nom));
      expect(p.onFermer).toHaveBeenCalledOnce();
    },
  );

  it('"Ouvrir dans lecteur externe" closes the menu and runs the callback', () => {
    const p = proprietes({ onOuvrirExterne: vi.fn() });
    render(<ApercuA4 {...p} />);
    fireEvent.click(bouton('Autres options PDF'));
    fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem'));
    expect(p.onOuvrirExterne).toHaveBeenCalledOnce();
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('actions and status line', () => {
  it.each([
    ['Imprimer', 'onImprimer', "Préparation de l'impression A4 Paysage…"],
    ['Enregistrer PDF', 'onTelechargerPdf', 'Enregistrement du PDF A4 Paysage…'],
  ] as const)('"%s" shows its status while it runs, then clears it', async (nom, rappel, texte) => {
    let finir: () => void = () => undefined;
    const action = vi.fn(() => new Promise<void>((r) => (finir = r)));
    render(<ApercuA4 {...proprietes({ orientation: 'landscape', [rappel]: action })} />);
    expect(statut().className).toContain('vide');
    fireEvent.click(bouton(nom));
    expect(statut().textContent).toBe(texte);
    await act(async () => finir());
    expect(statut().textContent).toBe('');
  });

  it("shows the caller's outcome when it has none of its own", () => {
    render(
      <ApercuA4
        {...proprietes({ statutOperation: 'Impression prête (Portrait (A4 vertical)).' })}
      />,
    );
    expect(statut().textContent).toBe('Impression prête (Portrait (A4 vertical)).');
    expect(statut().getAttribute('aria-live')).toBe('polite');
  });

  it('"Partager" is offered only with a share callback or PDF bytes', () => {
    render(<ApercuA4 {...proprietes()} />);
    expect(screen.queryByRole('button', { name: 'Partager' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Autres options PDF' })).toBeNull();
  });

  it('shares the PDF bytes as a saved file', async () => {
    enregistrerFichier.mockResolvedValue({
      ok: true,
      chemin: '/docs/module5-portrait.pdf',
      message: '',
    });
    const generer = vi.fn(async () => ({ ok: true, base64: 'JVBERi0=' }));
    render(
      <ApercuA4
        {...proprietes({ genererPdfBase64: generer, nomFichierPdf: 'module5-portrait.pdf' })}
      />,
    );
    await act(async () => fireEvent.click(bouton('Partager')));
    expect(enregistrerFichier).toHaveBeenCalledWith(
      'module5-portrait.pdf',
      'application/pdf',
      'JVBERi0=',
      false,
    );
    expect(statut().textContent).toBe('Fichier prêt à partager : /docs/module5-portrait.pdf');
  });

  it('without bytes it saves the PDF instead; a failure says so', async () => {
    const p = proprietes({ genererPdfBase64: async () => ({ ok: false }) });
    const { unmount } = render(<ApercuA4 {...p} />);
    await act(async () => fireEvent.click(bouton('Partager')));
    expect(p.onTelechargerPdf).toHaveBeenCalledOnce();
    expect(statut().textContent).toBe('');
    unmount();
    render(
      <ApercuA4 {...proprietes({ genererPdfBase64: () => Promise.reject(new Error('x')) })} />,
    );
    await act(async () => fireEvent.click(bouton('Partager')));
    expect(statut().textContent).toBe('Partage PDF impossible.');
  });

  it.each([
    ['rejects', () => Promise.reject(new Error('réseau'))],
    [
      'throws',
      () => {
        throw new Error('réseau');
      },
    ],
  ])('a share callback that %s shows "Partage PDF impossible."', async (_cas, onPartager) => {
    render(<ApercuA4 {...proprietes({ onPartager })} />);
    await act(async () => fireEvent.click(bouton('Partager')));
    expect(statut().textContent).toBe('Partage PDF impossible.');
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('a failing "Ouvrir dans lecteur externe" leaves the viewer open', async () => {
    const p = proprietes({ onOuvrirExterne: vi.fn(() => Promise.reject(new Error('x'))) });
    render(<ApercuA4 {...p} />);
    fireEvent.click(bouton('Autres options PDF'));
    await act(async () => fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem')));
    expect(p.onOuvrirExterne).toHaveBeenCalledOnce();
    expect(p.onFermer).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('a share callback replaces the PDF sharing', async () => {
    const onPartager = vi.fn();
    const generer = vi.fn();
    render(<ApercuA4 {...proprietes({ onPartager, genererPdfBase64: generer })} />);
    await act(async () => fireEvent.click(bouton('Partager')));
    expect(onPartager).toHaveBeenCalledOnce();
    expect(generer).not.toHaveBeenCalled();
  });
});
