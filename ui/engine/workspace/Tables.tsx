// The two list layouts: the wide table (640 px and more, or in alignment mode) and the
// phone table. Both paint only the rows near the viewport; spacer rows keep the scroll
// height of the whole list.
import { useMemo, useRef, type CSSProperties } from 'react';
import type { DefinitionChamp, DefinitionModule, EnregistrementModule } from '../catalogue';
import { estChampMontant, formaterMontant, formaterValeur } from '../money';
import { alignementEffectif, LIGNE_ENTETE, type Densite, type ReglagesAlignement } from '../../documents/layout';
import type { ModeAlignement } from '../../documents/useModeAlignement';
import { BadgeStatut } from './BadgeStatut';
import { alignementColonne, colonnesLarges, colonnesTelephone, enteteCourt, largeurMinimaleColonnes, largeursColonnes, sommeColonne } from './colonnes';
import { useLargeurElement, useLignesVisibles } from './hooks';
import { libelleEnregistrement } from '../../documents/fiche';
import type { EtatTri } from './tri';
import { Icone } from '../../kit/Icone';

export const HAUTEUR_LIGNE_LARGE = 52;
export const HAUTEUR_LIGNE_TELEPHONE = 52;
const LARGEUR_CASE = 40;
const LARGEUR_CASE_TELEPHONE = 34;
const LARGEUR_MENU = 40;

// On screen the rows keep one height; the density setting only widens the side margins.
const MARGE_ECRAN: Readonly<Record<Densite, string>> = { compact: '4px', normal: '8px', confort: '12px' };
const ALIGNEMENT_CSS = { gauche: 'left', centre: 'center', droite: 'right' } as const;
const VERTICAL_CSS = { top: 'top', middle: 'middle', bottom: 'bottom' } as const;

/**
 * An amount breaks only before its currency ("250 000" stays on one line); the first
 * column's code never breaks inside (it moves under the example mark instead).
 */
function Contenu({ champ, texte, premiere }: { champ: DefinitionChamp; texte: string; premiere: boolean }) {
  if (premiere && !estChampMontant(champ.cle, champ.type)) return <span className="insecable">{texte}</span>;
  if (!estChampMontant(champ.cle, champ.type)) return <>{texte}</>;
  const coupure = texte.lastIndexOf(' ');
  if (coupure < 0) return <>{texte}</>;
  return (
    <>
      <span className="insecable">{texte.slice(0, coupure)}</span>
      {texte.slice(coupure)}
    </>
  );
}

/** A list cell's text: amounts with the currency, an empty value shows nothing. */
function texteCellule(champ: DefinitionChamp, valeur: unknown, devise: string): string {
  if (estChampMontant(champ.cle, champ.type)) return formaterValeur(champ, valeur, devise);
  if (valeur === null || valeur === undefined || String(valeur).trim() === '') return '';
  return formaterValeur(champ, valeur, devise);
}

interface ProprietesTable {
  readonly module: DefinitionModule;
  readonly affiches: readonly EnregistrementModule[];
  readonly selection: ReadonlySet<string>;
  readonly tousSelectionnes: boolean;
  readonly tri: EtatTri;
  readonly devise: string;
  readonly peutEcrire: boolean;
  basculer(id: string): void;
  basculerTout(): void;
  trier(cle: string): void;
  ouvrir(e: EnregistrementModule): void;
}

/** Dates never break inside; numbers use tabular figures. */
function classeCellule(c: DefinitionChamp): string {
  if (c.type === 'date') return 'cellule-date';
  return estChampMontant(c.cle, c.type) || c.type === 'entier' ? 'chiffres' : '';
}

/** Zebra rows follow the row's place in the whole list, not among the painted rows. */
const classeLigne = (choisie: boolean, paire: boolean): string | undefined =>
  [choisie ? 'choisie' : '', paire ? 'paire' : ''].filter(Boolean).join(' ') || undefined;

function Espaceur({ hauteur, colonnes }: { hauteur: number; colonnes: number }) {
  if (hauteur <= 0) return null;
  return (
    <tr aria-hidden="true" className="ligne-espaceur">
      <td colSpan={colonnes} style={{ height: hauteur, padding: 0, border: 0 }} />
    </tr>
  );
}

// ---------------------------------------------------------------- wide

interface ProprietesLarge extends ProprietesTable {
  /**
   * On a narrow window (alignment mode): the columns keep their smallest comfortable
   * widths and the table scrolls sideways in its frame instead of squeezing them.
   */
  readonly defilant?: boolean;
  readonly alignements: ReglagesAlignement;
  readonly modeAlignement?: ModeAlignement;
  modifier(e: EnregistrementModule): void;
}

function LigneLarge({
  enregistrement: e,
  colonnes,
  choisi,
  paire,
  p,
}: {
  enregistrement: EnregistrementModule;
  paire: boolean;
  colonnes: readonly DefinitionChamp[];
  choisi: boolean;
  p: ProprietesLarge;
}) {
  const nom = libelleEnregistrement(p.module, e);
  return (
    <tr className={classeLigne(choisi, paire)}>
      <td className="col-case">
        <input type="checkbox" checked={choisi} onChange={() => p.basculer(e.id)} aria-label={`Sélectionner ${nom}`} />
      </td>
      {colonnes.map((c, i) => {
        const a = alignementEffectif(p.alignements, e.id, c.cle, c.type);
        const valeur = e[c.cle];
        const texte = c.type === 'statut' ? '' : texteCellule(c, valeur, p.devise);
        return (
          <td
            key={c.cle}
            style={{
              textAlign: a.h,
              verticalAlign: VERTICAL_CSS[a.v],
              paddingInline: MARGE_ECRAN[a.pad],
            }}
            className={[classeCellule(c), estCible(p.modeAlignement, e.id, c.cle) ? 'cible-alignement' : ''].filter(Boolean).join(' ') || undefined}
            title={texte || undefined}
            onClick={p.modeAlignement?.actif ? () => p.modeAlignement?.choisir(e.id, c.cle, false) : undefined}
            onDoubleClick={p.modeAlignement ? () => p.modeAlignement?.choisir(e.id, c.cle, true) : undefined}
          >
            <div className="cellule">
              {i === 0 && e.est_exemple === true && <span className="badge badge-gris badge-exemple">EXEMPLE</span>}
              {c.type === 'statut' ? <BadgeStatut valeur={String(valeur ?? '')} /> : <Contenu champ={c} texte={texte} premiere={i === 0} />}
            </div>
          </td>
        );
      })}
      <td className="col-actions">
        <div className="actions-ligne">
          <button type="button" className="btn btn-secondaire btn-petit" onClick={() => p.ouvrir(e)}>
            Ouvrir
          </button>
          {p.peutEcrire && (
            <button type="button" className="btn btn-secondaire btn-petit btn-carre" aria-label="Modifier" title="Modifier" onClick={() => p.modifier(e)}>
              <Icone nom="modifier" taille="petite" />
            </button>
          )}
        </div>
      </td>
    </tr>
  );
}

export function TableLarge(p: ProprietesLarge) {
  const colonnes = useMemo(() => colonnesLarges(p.module), [p.module]);
  const cadre = useRef<HTMLDivElement>(null);
  const largeurCadre = useLargeurElement(cadre);
  const largeurActions = p.peutEcrire ? 124 : 88;
  const disponible = largeurCadre - LARGEUR_CASE - largeurActions;
  const largeurColonnes = p.defilant ? Math.max(disponible, largeurMinimaleColonnes(colonnes)) : disponible;
  const largeurs = useMemo(() => largeursColonnes(colonnes, largeurColonnes), [colonnes, largeurColonnes]);
  const corps = useRef<HTMLTableSectionElement>(null);
  const { debut, fin } = useLignesVisibles(corps, p.affiches.length, HAUTEUR_LIGNE_LARGE);
  const nbColonnes = colonnes.length + 2;
  const styleTable: CSSProperties = { ['--hauteur-ligne' as string]: `${HAUTEUR_LIGNE_LARGE}px` };
  if (p.defilant) styleTable.width = LARGEUR_CASE + largeurColonnes + largeurActions;
  return (
    <div className={p.defilant ? 'cadre-liste cadre-defilant' : 'cadre-liste'} ref={cadre}>
      <table className="liste-module liste-large" style={styleTable}>
        <colgroup>
          <col style={{ width: LARGEUR_CASE }} />
          {colonnes.map((c, i) => (
            <col key={c.cle} style={{ width: largeurs[i] }} />
          ))}
          <col style={{ width: largeurActions }} />
        </colgroup>
        <thead>
          <tr>
            <th className="col-case">
              <input type="checkbox" checked={p.tousSelectionnes} onChange={p.basculerTout} aria-label="Tout sélectionner" />
            </th>
            {colonnes.map((c) => (
              <th
                key={c.cle}
                style={{ textAlign: alignementEffectif(p.alignements, LIGNE_ENTETE, c.cle, c.type).h }}
                aria-sort={ariaTri(p.tri, c.cle)}
                className={estCible(p.modeAlignement, LIGNE_ENTETE, c.cle) ? 'cible-alignement' : undefined}
                onDoubleClick={p.modeAlignement ? () => p.modeAlignement?.choisir(LIGNE_ENTETE, c.cle, true) : undefined}
              >
                <EnteteTri
                  libelle={c.libelle}
                  titre={c.libelle}
                  marque={p.tri.colonne === c.cle ? (p.tri.sens === 'asc' ? '[A-Z]' : '[Z-A]') : ''}
                  alignement={alignementEffectif(p.alignements, LIGNE_ENTETE, c.cle, c.type).h}
                  onClick={() => (p.modeAlignement?.actif ? p.modeAlignement.choisir(LIGNE_ENTETE, c.cle, false) : p.trier(c.cle))}
                />
              </th>
            ))}
            <th className="col-actions">Actions</th>
          </tr>
        </thead>
        <tbody ref={corps}>
          <Espaceur hauteur={debut * HAUTEUR_LIGNE_LARGE} colonnes={nbColonnes} />
          {p.affiches.slice(debut, fin).map((e, i) => (
            <LigneLarge key={e.id} enregistrement={e} colonnes={colonnes} choisi={p.selection.has(e.id)} paire={(debut + i) % 2 === 1} p={p} />
          ))}
          <Espaceur hauteur={(p.affiches.length - fin) * HAUTEUR_LIGNE_LARGE} colonnes={nbColonnes} />
        </tbody>
      </table>
    </div>
  );
}

const JUSTIFICATION = { left: 'flex-start', center: 'center', right: 'flex-end' } as const;

/**
 * A sortable header: the label takes at most two lines (then an ellipsis) and the sort
 * marker never breaks and is never cut; it goes under the label when no room is left beside it.
 */
function EnteteTri({
  libelle,
  titre,
  marque,
  alignement,
  onClick,
}: {
  libelle: string;
  titre: string;
  marque: string;
  alignement: keyof typeof JUSTIFICATION;
  onClick: () => void;
}) {
  return (
    <button type="button" className="entete-tri" onClick={onClick} title={titre} style={{ justifyContent: JUSTIFICATION[alignement] }}>
      <span className="tri-libelle">{libelle}</span>
      {/* The space between them is the gap on screen, and a space in the header's text. */}
      {marque && (
        <>
          {' '}
          <span className="tri-marque">{marque}</span>
        </>
      )}
    </button>
  );
}

/** The alignment mode's target cell is outlined. */
const estCible = (m: ModeAlignement | undefined, rowId: string, cle: string): boolean =>
  !!m?.actif && m.cible?.rowId === rowId && m.cible.cle === cle;

function ariaTri(tri: EtatTri, cle: string): 'ascending' | 'descending' | undefined {
  if (tri.colonne !== cle) return undefined;
  return tri.sens === 'asc' ? 'ascending' : 'descending';
}

// ---------------------------------------------------------------- phone

interface ProprietesTelephone extends ProprietesTable {
  actions(e: EnregistrementModule): void;
}

function LigneTelephone({
  enregistrement: e,
  colonnes,
  choisi,
  paire,
  p,
}: {
  enregistrement: EnregistrementModule;
  paire: boolean;
  colonnes: readonly DefinitionChamp[];
  choisi: boolean;
  p: ProprietesTelephone;
}) {
  const nom = libelleEnregistrement(p.module, e);
  return (
    <tr className={classeLigne(choisi, paire)}>
      <td className="col-case">
        <input type="checkbox" checked={choisi} onChange={() => p.basculer(e.id)} aria-label={`Sélectionner ${nom}`} />
      </td>
      {colonnes.map((c, i) => {
        const valeur = e[c.cle];
        const texte = c.type === 'statut' ? '' : texteCellule(c, valeur, p.devise);
        return (
          <td
            key={c.cle}
            className={`cellule-ouvrable ${classeCellule(c)}`}
            style={{ textAlign: ALIGNEMENT_CSS[alignementColonne(c)] }}
            onClick={() => p.ouvrir(e)}
          >
            <div className="cellule">
              {i === 0 && e.est_exemple === true && (
                <span className="etiquette-ex" title="Exemple pré-rempli">
                  EX
                </span>
              )}
              {c.type === 'statut' ? <BadgeStatut valeur={String(valeur ?? '')} court /> : <Contenu champ={c} texte={texte} premiere={i === 0} />}
            </div>
          </td>
        );
      })}
      <td className="col-menu">
        <button type="button" className="btn-icone bouton-menu-ligne" aria-label={`Actions pour ${nom}`} onClick={() => p.actions(e)}>
          ⋮
        </button>
      </td>
    </tr>
  );
}

export function TableTelephone(p: ProprietesTelephone) {
  const colonnes = useMemo(() => colonnesTelephone(p.module), [p.module]);
  const cadre = useRef<HTMLDivElement>(null);
  const largeurCadre = useLargeurElement(cadre);
  const largeurs = useMemo(
    () => largeursColonnes(colonnes, largeurCadre - LARGEUR_CASE_TELEPHONE - LARGEUR_MENU),
    [colonnes, largeurCadre],
  );
  const corps = useRef<HTMLTableSectionElement>(null);
  const { debut, fin } = useLignesVisibles(corps, p.affiches.length, HAUTEUR_LIGNE_TELEPHONE);
  const avecTotaux = colonnes.some((c) => estChampMontant(c.cle, c.type));
  const nbColonnes = colonnes.length + 2;
  return (
    <div className="cadre-liste" ref={cadre}>
      <table className="liste-module liste-telephone" style={{ ['--hauteur-ligne' as string]: `${HAUTEUR_LIGNE_TELEPHONE}px` }}>
        <colgroup>
          <col style={{ width: LARGEUR_CASE_TELEPHONE }} />
          {colonnes.map((c, i) => (
            <col key={c.cle} style={{ width: largeurs[i] }} />
          ))}
          <col style={{ width: LARGEUR_MENU }} />
        </colgroup>
        <thead>
          <tr>
            <th className="col-case">
              <input type="checkbox" checked={p.tousSelectionnes} onChange={p.basculerTout} aria-label="Tout sélectionner" />
            </th>
            {colonnes.map((c) => (
              <th key={c.cle} style={{ textAlign: ALIGNEMENT_CSS[alignementColonne(c)] }} aria-sort={ariaTri(p.tri, c.cle)}>
                <EnteteTri
                  libelle={enteteCourt(c)}
                  titre={c.libelle}
                  marque={p.tri.colonne === c.cle ? (p.tri.sens === 'asc' ? '▲' : '▼') : ''}
                  alignement={ALIGNEMENT_CSS[alignementColonne(c)]}
                  onClick={() => p.trier(c.cle)}
                />
              </th>
            ))}
            <th className="col-menu">
              <span className="sr-only">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody ref={corps}>
          <Espaceur hauteur={debut * HAUTEUR_LIGNE_TELEPHONE} colonnes={nbColonnes} />
          {p.affiches.slice(debut, fin).map((e, i) => (
            <LigneTelephone key={e.id} enregistrement={e} colonnes={colonnes} choisi={p.selection.has(e.id)} paire={(debut + i) % 2 === 1} p={p} />
          ))}
          <Espaceur hauteur={(p.affiches.length - fin) * HAUTEUR_LIGNE_TELEPHONE} colonnes={nbColonnes} />
        </tbody>
        {avecTotaux && (
          <tfoot>
            <tr className="ligne-totaux">
              <td />
              {colonnes.map((c, i) => (
                <td key={c.cle} className="chiffres" style={{ textAlign: i === 0 ? 'left' : ALIGNEMENT_CSS[alignementColonne(c)] }}>
                  {i === 0
                    ? `Total (${p.affiches.length})`
                    : estChampMontant(c.cle, c.type)
                      ? formaterMontant(sommeColonne(p.affiches, c.cle), p.devise)
                      : ''}
                </td>
              ))}
              <td />
            </tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}
