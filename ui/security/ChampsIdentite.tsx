// The organisation's identity fields, as the set-up assistant and the settings screen show
// them: each screen chooses which fields, in which order, under which labels, and keeps the
// values; this piece only draws them. It knows the identity keys and the country list, so it
// lives with the assistant rather than in kit/, and the shell's settings screen imports it.
import type { ChangeEvent } from 'react';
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
        const changer = (
          e: ChangeEvent<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>,
        ) => onChange(cle, e.target.value);
        // Several lines for the header mentions: that field takes the whole width of a grid.
        const lignes = cle === 'mentionsDroite';
        return (
          <div key={cle} className={lignes ? 'champ pleine-largeur' : 'champ'}>
            <label htmlFor={id}>{libelle}</label>
            {cle === 'paysCode' ? (
              <select id={id} className="saisie" value={valeur} onChange={changer}>
                {PAYS.map((p) => (
                  <option key={p.code} value={p.code}>
                    {libellePays(p)}
                  </option>
                ))}
              </select>
            ) : lignes ? (
              <textarea id={id} className="saisie" rows={3} value={valeur} onChange={changer} />
            ) : (
              <input id={id} className="saisie" value={valeur} onChange={changer} />
            )}
          </div>
        );
      })}
    </>
  );
}
