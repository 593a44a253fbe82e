// The organisation's identity fields, as the set-up assistant and the settings screen show
// them: each screen chooses which fields, in which order, under which labels, and keeps the
// values; this piece only draws them. It knows the identity keys and the country list, so it
// lives with the assistant rather than in kit/, and the shell's settings screen imports it.
import { PAYS } from '../engine/money';
import { libellePays, type Structure } from '../engine/settings';

export type CleIdentite = keyof Pick<
  Structure,
  | 'nomOrganisme'
  | 'paysCode'
  | 'villeSignature'
  | 'signataireFonction'
  | 'signataireNom'
  | 'mentionsDroite'
>;

export interface ChampIdentite<K extends CleIdentite = CleIdentite> {
  readonly cle: K;
  /** Element id, unique on the page (the label points at it). */
  readonly id: string;
  readonly libelle: string;
}

export interface ProprietesChampsIdentite<K extends CleIdentite> {
  readonly champs: readonly ChampIdentite<K>[];
  readonly valeurs: Readonly<Record<K, string>>;
  readonly onChange: (cle: K, valeur: string) => void;
}

/** One `.champ` block per field, for the caller's own container (form or grid). */
export function ChampsIdentite<K extends CleIdentite>({
  champs,
  valeurs,
  onChange,
}: ProprietesChampsIdentite<K>) {
  return (
    <>
      {champs.map(({ cle, id, libelle }) => {
        const valeur = valeurs[cle];
        if (cle === 'paysCode') {
          return (
            <div key={cle} className="champ">
              <label htmlFor={id}>{libelle}</label>
              <select
                id={id}
                className="saisie"
                value={valeur}
                onChange={(e) => onChange(cle, e.target.value)}
              >
                {PAYS.map((p) => (
                  <option key={p.code} value={p.code}>
                    {libellePays(p)}
                  </option>
                ))}
              </select>
            </div>
          );
        }
        if (cle === 'mentionsDroite') {
          // Several lines: the field takes the whole width of a grid.
          return (
            <div key={cle} className="champ pleine-largeur">
              <label htmlFor={id}>{libelle}</label>
              <textarea
                id={id}
                className="saisie"
                rows={3}
                value={valeur}
                onChange={(e) => onChange(cle, e.target.value)}
              />
            </div>
          );
        }
        return (
          <div key={cle} className="champ">
            <label htmlFor={id}>{libelle}</label>
            <input
              id={id}
              className="saisie"
              value={valeur}
              onChange={(e) => onChange(cle, e.target.value)}
            />
          </div>
        );
      })}
    </>
  );
}
