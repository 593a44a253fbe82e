import { libelleCourtOrientation, orientationRecommandee, type Orientation } from './layout';

/** Portrait / landscape switch of A4 documents. */
export function SelecteurOrientation({
  type,
  valeur,
  onChange,
  compact = false,
}: {
  type: string;
  valeur: Orientation;
  onChange: (o: Orientation) => void;
  compact?: boolean;
}) {
  const choix: Orientation[] = ['portrait', 'landscape'];
  return (
    <div
      className={compact ? 'selecteur-orientation compact' : 'selecteur-orientation'}
      role="radiogroup"
      aria-label="Orientation du document A4 (impression et PDF)"
    >
      <span>Orientation :</span>
      <span className="segment">
        {choix.map((o) => (
          <button key={o} type="button" role="radio" aria-checked={valeur === o} onClick={() => onChange(o)}>
            {libelleCourtOrientation(o)}
          </button>
        ))}
      </span>
      {!compact && (
        <span className="note">(Recommandé : {libelleCourtOrientation(orientationRecommandee(type))})</span>
      )}
    </div>
  );
}
