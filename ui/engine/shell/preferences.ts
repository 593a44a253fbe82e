// The theme and the form display settings as this device keeps them: local storage,
// applied to the page's root element.
import { ecrireLocal, lireJsonLocal, lireLocal } from '../../kit/stockage';
import {
  CLE_THEME,
  affichageParDefaut,
  bornerAffichage,
  cleAffichage,
  type Affichage,
  type Theme,
} from '../settings';

const estTheme = (v: string | null): v is Theme => v === 'clair' || v === 'sombre';

export function lireTheme(idCompte?: string | null): Theme {
  const general = lireLocal(CLE_THEME);
  if (estTheme(general)) return general;
  if (idCompte) {
    const duCompte = lireLocal(`${CLE_THEME}-${idCompte}`);
    if (estTheme(duCompte)) return duCompte;
  }
  return 'clair';
}

export function appliquerTheme(theme: Theme, idCompte?: string | null): void {
  if (typeof document !== 'undefined') document.documentElement.dataset.theme = theme;
  ecrireLocal(CLE_THEME, theme);
  if (idCompte) ecrireLocal(`${CLE_THEME}-${idCompte}`, theme);
}

function stockerAffichage(a: Affichage, telephone: boolean, idCompte?: string | null): void {
  const texte = JSON.stringify({
    hauteurChampPx: a.hauteurChampPx,
    espacementLibellePx: a.espacementLibellePx,
    personnaliseParUtilisateur: a.personnaliseParUtilisateur,
    versionSchema: 2,
  });
  const cle = cleAffichage(telephone);
  ecrireLocal(cle, texte);
  if (idCompte) ecrireLocal(`${cle}-${idCompte}`, texte);
}

export function lireAffichage(idCompte: string | null | undefined, telephone: boolean): Affichage {
  const cle = cleAffichage(telephone);
  const stocke = (idCompte ? lireJsonLocal(`${cle}-${idCompte}`) : null) ?? lireJsonLocal(cle);
  if (!stocke || typeof stocke !== 'object') return affichageParDefaut(telephone);
  const a = bornerAffichage(stocke, telephone);
  if (
    telephone &&
    !a.personnaliseParUtilisateur &&
    a.hauteurChampPx === 44 &&
    a.espacementLibellePx === 8
  ) {
    const compact = affichageParDefaut(true);
    stockerAffichage(compact, true, idCompte);
    return compact;
  }
  return a;
}

/**
 * Clamps, sets the interface-wide field height and label gap, and stores them.
 * `personnaliseParUtilisateur` given in `valeurs` wins; else the stored flag is kept.
 */
export function appliquerAffichage(
  valeurs: Partial<Affichage>,
  idCompte: string | null | undefined,
  telephone: boolean,
): Affichage {
  const cle = cleAffichage(telephone);
  const precedent = (idCompte ? lireJsonLocal(`${cle}-${idCompte}`) : null) ?? lireJsonLocal(cle);
  const drapeauPrecedent =
    !!precedent &&
    typeof precedent === 'object' &&
    (precedent as Record<string, unknown>).personnaliseParUtilisateur === true;
  const a: Affichage = {
    ...bornerAffichage(valeurs, telephone),
    personnaliseParUtilisateur: valeurs.personnaliseParUtilisateur ?? drapeauPrecedent,
  };
  if (typeof document !== 'undefined') {
    const style = document.documentElement.style;
    style.setProperty('--champ-hauteur', `${a.hauteurChampPx}px`);
    style.setProperty('--libelle-ecart', `${a.espacementLibellePx}px`);
  }
  stockerAffichage(a, telephone, idCompte);
  return a;
}
