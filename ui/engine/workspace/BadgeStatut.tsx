import { couleurBadge, libelleCourtStatut } from './badges';

/** A status value as a coloured pill; on phones its short label, the full value as tooltip. */
export function BadgeStatut({ valeur, court = false }: { valeur: string; court?: boolean }) {
  if (valeur.trim() === '') return null;
  const couleur = couleurBadge(valeur);
  const classe = couleur === 'neutre' ? 'badge' : `badge badge-${couleur}`;
  return (
    <span className={classe} title={valeur}>
      {court ? libelleCourtStatut(valeur) : valeur}
    </span>
  );
}
