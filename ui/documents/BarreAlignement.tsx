// The workspace's alignment bar: target, scope, horizontal and vertical alignment, margins.
import type {
  AlignementCellule,
  AlignementH,
  AlignementV,
  Densite,
  SurchargeAlignement,
} from './layout';
import type { Portee } from './modeAlignement';
import './alignement.css';

const HORIZONTAL: readonly [AlignementH, string][] = [
  ['left', 'Gauche'],
  ['center', 'Centré'],
  ['right', 'Droite'],
];
const VERTICAL: readonly [AlignementV, string][] = [
  ['top', 'Haut'],
  ['middle', 'Milieu'],
  ['bottom', 'Bas'],
];
const MARGES: readonly [Densite, string][] = [
  ['compact', 'Compact'],
  ['normal', 'Normal'],
  ['confort', 'Confort'],
];
const PORTEES: readonly [Portee, string][] = [
  ['cellule', 'Cellule'],
  ['colonne', 'Colonne'],
];

export interface ProprietesBarreAlignement {
  /** "En-tête · …", "Ligne n · …" or "Cliquez sur une cellule du tableau". */
  libelleCible: string;
  aCible: boolean;
  portee: Portee;
  /** Highlighted values (`valeursSurlignees`). */
  valeurs: AlignementCellule;
  changerPortee: (p: Portee) => void;
  appliquer: (changement: SurchargeAlignement) => void;
  reinitialiser: () => void;
}

function Groupe<T extends string>(p: {
  titre: string;
  choix: readonly [T, string][];
  actif: T;
  desactive?: boolean;
  choisir: (v: T) => void;
}) {
  return (
    <div className="alignement-groupe" role="group" aria-label={p.titre}>
      <span className="alignement-titre">{p.titre}</span>
      <span className="segment">
        {p.choix.map(([v, libelle]) => (
          <button
            key={v}
            type="button"
            aria-pressed={p.actif === v}
            disabled={p.desactive}
            onClick={() => p.choisir(v)}
          >
            {libelle}
          </button>
        ))}
      </span>
    </div>
  );
}

export function BarreAlignement(p: ProprietesBarreAlignement) {
  return (
    <div
      className="barre-alignement"
      role="toolbar"
      aria-label="Alignement et espacement des cellules du tableau"
    >
      <span className="alignement-cible" aria-live="polite">
        {p.libelleCible}
      </span>
      <Groupe titre="Portée" choix={PORTEES} actif={p.portee} choisir={p.changerPortee} />
      <Groupe
        titre="Horizontal"
        choix={HORIZONTAL}
        actif={p.valeurs.h}
        desactive={!p.aCible}
        choisir={(h) => p.appliquer({ h })}
      />
      <Groupe
        titre="Vertical"
        choix={VERTICAL}
        actif={p.valeurs.v}
        desactive={!p.aCible}
        choisir={(v) => p.appliquer({ v })}
      />
      <Groupe
        titre="Marges"
        choix={MARGES}
        actif={p.valeurs.pad}
        choisir={(pad) => p.appliquer({ pad })}
      />
      <button type="button" className="btn btn-secondaire" onClick={p.reinitialiser}>
        Réinitialiser
      </button>
    </div>
  );
}
