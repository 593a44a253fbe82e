// The team's accounts: a table on tablets and desktops, a list of cards on phones.
import { COLONNES_COMPTES, ligneCompte, comptesOrdonnes, type LigneCompte, type TeinteBadge } from './equipe';
import type { Compte } from './accounts';
import { EnteteTable } from '../kit/EnteteTable';

const Badge = ({ texte, teinte }: { texte: string; teinte: TeinteBadge | null }) =>
  teinte ? <span className={`badge badge-${teinte}`}>{texte}</span> : <>{texte}</>;

function Actions({
  ligne,
  occupe,
  onInviter,
  onChangerAcces,
}: {
  ligne: LigneCompte;
  occupe: boolean;
  onInviter: (c: Compte) => void;
  onChangerAcces: (c: Compte, actif: boolean) => void;
}) {
  if (ligne.proprietaire) return <span className="badge">Maître</span>;
  const nom = `${ligne.nom} (${ligne.identifiant})`;
  if (!ligne.actif) {
    return (
      <button
        type="button"
        className="btn btn-secondaire"
        disabled={occupe}
        aria-label={`Réactiver ${nom}`}
        onClick={() => onChangerAcces(ligne.compte, true)}
      >
        Réactiver
      </button>
    );
  }
  return (
    <>
      <button
        type="button"
        className="btn btn-secondaire"
        disabled={occupe}
        aria-label={`Inviter (15 min) ${nom}`}
        onClick={() => onInviter(ligne.compte)}
      >
        Inviter (15 min)
      </button>
      <button
        type="button"
        className="btn btn-danger"
        disabled={occupe}
        aria-label={`Révoquer ${nom}`}
        onClick={() => onChangerAcces(ligne.compte, false)}
      >
        Révoquer
      </button>
    </>
  );
}

export function ComptesEquipe({
  comptes,
  cartes,
  occupe,
  onInviter,
  onChangerAcces,
}: {
  comptes: readonly Compte[] | null;
  /** Phones: one card per account instead of the table. */
  cartes: boolean;
  occupe: boolean;
  onInviter: (c: Compte) => void;
  onChangerAcces: (c: Compte, actif: boolean) => void;
}) {
  const lignes = comptesOrdonnes(comptes ?? []).map(ligneCompte);
  const actions = (l: LigneCompte) => (
    <Actions ligne={l} occupe={occupe} onInviter={onInviter} onChangerAcces={onChangerAcces} />
  );

  if (comptes === null) return <p className="groupe-texte">Chargement des comptes…</p>;

  if (cartes) {
    return (
      <ul className="equipe-cartes" aria-label="Comptes de l'équipe">
        {lignes.map((l) => (
          <li key={l.compte.id} className="equipe-carte-compte">
            <div className="equipe-carte-tete">
              <span className="equipe-carte-identifiant">{l.identifiant}</span>
              <Badge texte={l.statut} teinte={l.teinteStatut} />
            </div>
            <p className="equipe-carte-nom">{l.nom}</p>
            <dl className="equipe-carte-details">
              <div>
                <dt>{COLONNES_COMPTES[2]}</dt>
                <dd>{l.role}</dd>
              </div>
              <div>
                <dt>{COLONNES_COMPTES[3]}</dt>
                <dd>
                  <Badge texte={l.premierAcces} teinte={l.teintePremierAcces} />
                </dd>
              </div>
            </dl>
            <div className="equipe-actions">{actions(l)}</div>
          </li>
        ))}
      </ul>
    );
  }

  return (
    <div className="equipe-table-cadre">
      <table className="equipe-table">
        <EnteteTable colonnes={COLONNES_COMPTES} />
        <tbody>
          {lignes.map((l) => (
            <tr key={l.compte.id}>
              <td className="equipe-identifiant">{l.identifiant}</td>
              <td>{l.nom}</td>
              <td>{l.role}</td>
              <td>
                <Badge texte={l.premierAcces} teinte={l.teintePremierAcces} />
              </td>
              <td>
                <Badge texte={l.statut} teinte={l.teinteStatut} />
              </td>
              <td>
                <div className="equipe-actions">{actions(l)}</div>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
