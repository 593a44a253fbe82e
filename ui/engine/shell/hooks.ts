// Browser wiring of the shell: layout class, keyboard flag, automatic lock,
// history guard.
import { useEffect, useRef, useState, type RefObject } from 'react';
import { surveillerVerrou } from '../../security/verrou';
import { classeDisposition, clavierOuvert, estDispositionTelephone, type Disposition } from '../../kit/disposition';

export interface EtatDisposition {
  readonly disposition: Disposition;
  readonly telephone: boolean;
}

function mesurer(): EtatDisposition {
  const largeur = window.innerWidth;
  const grossier = window.matchMedia?.('(pointer: coarse)').matches ?? false;
  return {
    disposition: classeDisposition(largeur),
    telephone: estDispositionTelephone(largeur, window.innerHeight, grossier),
  };
}

/** Layout class of the window, kept on the root element for the style sheets. */
export function useDisposition(): EtatDisposition {
  const [etat, setEtat] = useState(mesurer);
  useEffect(() => {
    const maj = () =>
      setEtat((avant) => {
        const apres = mesurer();
        return apres.disposition === avant.disposition && apres.telephone === avant.telephone
          ? avant
          : apres;
      });
    window.addEventListener('resize', maj);
    return () => window.removeEventListener('resize', maj);
  }, []);
  useEffect(() => {
    document.documentElement.dataset.disposition = etat.disposition;
  }, [etat.disposition]);
  return etat;
}

/** On phones, marks the root element while the on-screen keyboard is open. */
export function useClavier(actif: boolean): void {
  useEffect(() => {
    const racine = document.documentElement;
    if (!actif) {
      delete racine.dataset.clavier;
      return;
    }
    const evaluer = () => {
      const el = document.activeElement;
      const focalise =
        el && el !== document.body
          ? { balise: el.tagName, type: el.getAttribute('type') ?? undefined, role: el.getAttribute('role') }
          : null;
      const visible = window.visualViewport?.height ?? window.innerHeight;
      if (clavierOuvert(visible, window.innerHeight, focalise)) racine.dataset.clavier = 'ouvert';
      else delete racine.dataset.clavier;
    };
    let minuterie: ReturnType<typeof setTimeout> | undefined;
    const apresSortie = () => {
      clearTimeout(minuterie);
      minuterie = setTimeout(evaluer, 40);
    };
    const vue = window.visualViewport;
    vue?.addEventListener('resize', evaluer);
    window.addEventListener('resize', evaluer);
    document.addEventListener('focusin', evaluer);
    document.addEventListener('focusout', apresSortie);
    evaluer();
    return () => {
      clearTimeout(minuterie);
      vue?.removeEventListener('resize', evaluer);
      window.removeEventListener('resize', evaluer);
      document.removeEventListener('focusin', evaluer);
      document.removeEventListener('focusout', apresSortie);
      delete racine.dataset.clavier;
    };
  }, [actif]);
}

/** While a signed-in session is open: lock after 15 minutes idle or hidden. */
export function useVerrouAutomatique(actif: boolean, verrouiller: (raison: string) => void): void {
  const rappel = useRef(verrouiller);
  useEffect(() => {
    rappel.current = verrouiller;
  }, [verrouiller]);
  useEffect(() => {
    if (!actif) return;
    const s = surveillerVerrou({ verrouiller: (raison) => rappel.current(raison) });
    const activite = () => s.activite();
    const visibilite = () => (document.visibilityState === 'hidden' ? s.masquee() : s.visible());
    window.addEventListener('pointerdown', activite, true);
    window.addEventListener('keydown', activite, true);
    document.addEventListener('visibilitychange', visibilite);
    return () => {
      s.arreter();
      window.removeEventListener('pointerdown', activite, true);
      window.removeEventListener('keydown', activite, true);
      document.removeEventListener('visibilitychange', visibilite);
    };
  }, [actif]);
}

/**
 * The system back action: one guard entry above the page; each pop runs the
 * shell's back action and pushes a new guard, so the application is never left.
 */
export function useGardeHistorique(actif: boolean, retour: RefObject<(() => void) | null>): void {
  useEffect(() => {
    if (!actif) return;
    history.replaceState({ okapix: 'base' }, '');
    history.pushState({ okapix: 'garde' }, '');
    const surRetour = () => {
      retour.current?.();
      history.pushState({ okapix: 'garde' }, '');
    };
    window.addEventListener('popstate', surRetour);
    return () => window.removeEventListener('popstate', surRetour);
  }, [actif, retour]);
}
