// Browser wiring of the workspace: window width and the painted part of long lists.
import { useEffect, useLayoutEffect, useState, type RefObject } from 'react';
import { plageVisible, type Plage } from './virtualisation';

/** The window's inner width, followed on every resize. */
export function useLargeurFenetre(): number {
  const [largeur, setLargeur] = useState(() => window.innerWidth);
  useEffect(() => {
    const maj = () => setLargeur(window.innerWidth);
    window.addEventListener('resize', maj);
    return () => window.removeEventListener('resize', maj);
  }, []);
  return largeur;
}

/** The inner width of an element, followed with a resize observer. */
export function useLargeurElement(ref: RefObject<HTMLElement | null>): number {
  const [largeur, setLargeur] = useState(0);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const observateur = new ResizeObserver(() => setLargeur(el.clientWidth));
    observateur.observe(el);
    setLargeur(el.clientWidth);
    return () => observateur.disconnect();
  }, [ref]);
  return largeur;
}

/**
 * Rows to paint in a list of fixed-height rows that scrolls with the window. Only the
 * rows near the viewport are rendered, so a list of 10,000 records stays light.
 */
export function useLignesVisibles(
  ref: RefObject<HTMLElement | null>,
  nombre: number,
  hauteurLigne: number,
): Plage {
  const [plage, setPlage] = useState<Plage>(() => ({ debut: 0, fin: Math.min(nombre, 40) }));
  useLayoutEffect(() => {
    let image = 0;
    const mesurer = () => {
      image = 0;
      const el = ref.current;
      if (!el) return;
      const suivante = plageVisible(el.getBoundingClientRect().top, window.innerHeight, hauteurLigne, nombre);
      setPlage((p) => (p.debut === suivante.debut && p.fin === suivante.fin ? p : suivante));
    };
    const planifier = () => {
      if (image === 0) image = requestAnimationFrame(mesurer);
    };
    mesurer();
    window.addEventListener('scroll', planifier, { passive: true });
    window.addEventListener('resize', planifier);
    return () => {
      cancelAnimationFrame(image);
      window.removeEventListener('scroll', planifier);
      window.removeEventListener('resize', planifier);
    };
  }, [ref, nombre, hauteurLigne]);
  return plage;
}
