import { useEffect, useRef } from 'react';

/** A message a screen shows in its card: a result or an error. */
export interface MessageEspace {
  readonly texte: string;
  readonly erreur?: boolean;
}

/** Result of an operation, shown in the current screen with "Fermer". */
export function CarteMessage({
  message,
  erreur = false,
  onFermer,
}: {
  message: string;
  erreur?: boolean;
  onFermer: () => void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [message]);
  return (
    <div ref={ref} className={erreur ? 'carte-info erreur' : 'carte-info'} role={erreur ? 'alert' : 'status'}>
      <p>{message}</p>
      <button type="button" className="btn btn-discret" onClick={onFermer}>
        Fermer
      </button>
    </div>
  );
}
