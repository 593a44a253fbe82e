/** The bar above a sub-view of a module: a way back on the left, one action on the right. */
export function BarreContexte({
  titre,
  gauche,
  droite,
}: {
  titre: string;
  gauche: { libelle: string; action: () => void };
  droite: { libelle: string; action: () => void };
}) {
  return (
    <div className="barre-contexte-espace">
      <button type="button" className="btn btn-discret" onClick={gauche.action}>
        ← {gauche.libelle}
      </button>
      <span className="barre-contexte-titre">{titre}</span>
      <button type="button" className="btn btn-discret" onClick={droite.action}>
        {droite.libelle}
      </button>
    </div>
  );
}
