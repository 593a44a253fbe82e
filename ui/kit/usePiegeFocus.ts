// Focus trap shared by every dialog and drawer.
import { useEffect, useRef, type RefObject } from 'react';

/**
 * The element that last took the focus. A button that turns itself off while its work runs
 * (an import that ends in a dialog) drops the focus to the page; the dialog then gives it
 * back to that button rather than to nowhere.
 */
let dernierFocus: HTMLElement | null = null;
if (typeof document !== 'undefined') {
  document.addEventListener(
    'focusin',
    (e) => {
      if (e.target instanceof HTMLElement) dernierFocus = e.target;
    },
    true,
  );
}

const FOCALISABLES =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/**
 * Keeps the keyboard focus inside an open dialog or drawer; Escape calls `fermer`.
 * The focus starts on the element marked `data-focus-initial` (the safe choice of a
 * dialog, so that a reflex Enter does no harm), else on the first focusable one.
 */
export function usePiegeFocus(ref: RefObject<HTMLElement | null>, fermer?: () => void): void {
  const rappel = useRef(fermer);
  useEffect(() => {
    rappel.current = fermer;
  }, [fermer]);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const actif = document.activeElement;
    const avant = actif instanceof HTMLElement && actif !== document.body ? actif : dernierFocus;
    (
      el.querySelector<HTMLElement>('[data-focus-initial]') ??
      el.querySelector<HTMLElement>(FOCALISABLES)
    )?.focus();
    const touche = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && rappel.current) {
        e.preventDefault();
        rappel.current();
        return;
      }
      if (e.key !== 'Tab') return;
      const liste = [...el.querySelectorAll<HTMLElement>(FOCALISABLES)];
      if (liste.length === 0) return;
      const premier = liste[0];
      const dernier = liste[liste.length - 1];
      if (e.shiftKey && document.activeElement === premier) {
        e.preventDefault();
        dernier.focus();
      } else if (!e.shiftKey && document.activeElement === dernier) {
        e.preventDefault();
        premier.focus();
      }
    };
    el.addEventListener('keydown', touche);
    return () => {
      el.removeEventListener('keydown', touche);
      if (avant?.isConnected) avant.focus();
    };
  }, [ref]);
}
