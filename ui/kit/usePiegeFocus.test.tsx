// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { usePiegeFocus } from './usePiegeFocus';

function Dialogue({ fermer, initial = false }: { fermer?: () => void; initial?: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  usePiegeFocus(ref, fermer);
  return (
    <div ref={ref} role="dialog" aria-label="Essai">
      <button type="button">Premier</button>
      <button type="button" disabled>
        Éteint
      </button>
      <button type="button" data-focus-initial={initial || undefined}>
        Sûr
      </button>
      <button type="button">Dernier</button>
    </div>
  );
}

/** A button that opens the dialog; `perdre` drops the focus to the page first, as a button turned off while it works. */
function Page({ perdre = false }: { perdre?: boolean }) {
  const [ouvert, setOuvert] = useState(false);
  return (
    <>
      <button
        type="button"
        onClick={(e) => {
          if (perdre) e.currentTarget.blur();
          setOuvert(true);
        }}
      >
        Ouvrir
      </button>
      {ouvert && <Dialogue fermer={() => setOuvert(false)} />}
    </>
  );
}

const bouton = (nom: string) => screen.getByRole('button', { name: nom });

afterEach(cleanup);

describe('usePiegeFocus', () => {
  it.each([
    ['the first control without a marked one', false, 'Premier'],
    ['the marked safe choice', true, 'Sûr'],
  ])('starts on %s', (_, initial, attendu) => {
    render(<Dialogue initial={initial} />);
    expect(document.activeElement).toBe(bouton(attendu));
  });

  it.each([
    ['Tab on the last control goes to the first', 'Dernier', false, 'Premier'],
    ['Shift+Tab on the first goes to the last', 'Premier', true, 'Dernier'],
  ])('%s', (_, depart, shiftKey, attendu) => {
    render(<Dialogue />);
    bouton(depart).focus();
    fireEvent.keyDown(bouton(depart), { key: 'Tab', shiftKey });
    expect(document.activeElement).toBe(bouton(attendu));
  });

  it('Escape closes through the callback, and does nothing without one', () => {
    const fermer = vi.fn();
    render(<Dialogue fermer={fermer} />);
    fireEvent.keyDown(bouton('Premier'), { key: 'Escape' });
    expect(fermer).toHaveBeenCalledTimes(1);
    cleanup();
    render(<Dialogue />);
    fireEvent.keyDown(bouton('Premier'), { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it.each([
    ['keeps the focus', false],
    ['dropped the focus to the page', true],
  ])('gives the focus back to the opener that %s', (_, perdre) => {
    render(<Page perdre={perdre} />);
    bouton('Ouvrir').focus();
    fireEvent.click(bouton('Ouvrir'));
    expect(document.activeElement).toBe(bouton('Premier'));
    fireEvent.keyDown(bouton('Premier'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(bouton('Ouvrir'));
  });
});
