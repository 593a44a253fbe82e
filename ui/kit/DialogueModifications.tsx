import { useRef } from 'react';
import { usePiegeFocus } from './usePiegeFocus';

export function DialogueModifications({
  continuer,
  quitter,
}: {
  continuer: () => void;
  quitter: () => void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  usePiegeFocus(ref, continuer);
  return (
    <div className="voile">
      <div
        ref={ref}
        className="dialogue"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="titre-modifs"
        aria-describedby="texte-modifs"
      >
        <h2 id="titre-modifs">Modifications non enregistrées</h2>
        <p id="texte-modifs">
          Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce
          formulaire ou quitter sans enregistrer ?
        </p>
        <div className="dialogue-actions">
          <button type="button" className="btn btn-secondaire" onClick={quitter}>
            Quitter sans enregistrer
          </button>
          <button type="button" className="btn btn-primaire" data-focus-initial onClick={continuer}>
            Continuer la saisie
          </button>
        </div>
      </div>
    </div>
  );
}
