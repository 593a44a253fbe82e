// One generated form field (every type but dates): label with tooltip, "?" hint mark,
// the control, the hint below (not on phones) and the field's error.
import { useState, type CSSProperties } from 'react';
import type { DefinitionChamp } from '../catalogue';
import { formaterValeur } from '../money';
import { aideChamp, estChampTelephone, infobulleChamp, libelleOptimise, placeholderChamp } from '../libelles';
import { afficherMilliers, lireSaisieNumerique } from './saisieNumerique';

export interface ProprietesChamp {
  readonly id: string;
  readonly champ: DefinitionChamp;
  readonly valeur: unknown;
  readonly erreur?: string;
  readonly devise: string;
  readonly telephone: boolean;
  readonly compact?: boolean;
  readonly className?: string;
  readonly style?: CSSProperties;
  changer(valeur: unknown): void;
}

const texte = (v: unknown): string => (v === null || v === undefined ? '' : String(v));

/** A count or amount: typed text kept while focused, the stored number grouped otherwise. */
function SaisieNumerique(p: ProprietesChamp & { placeholder: string; erreurId?: string }) {
  const [tape, setTape] = useState<string | null>(null);
  return (
    <input
      id={p.id}
      className={`saisie chiffres${p.compact ? ' centre' : ''}${p.erreur ? ' en-erreur' : ''}`}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      placeholder={p.placeholder}
      value={tape ?? afficherMilliers(p.valeur)}
      aria-invalid={p.erreur ? true : undefined}
      aria-describedby={p.erreurId}
      onFocus={(e) => {
        // The raw value replaces the grouped one at once and is selected, so typing replaces it.
        const el = e.currentTarget;
        const brut = texte(p.valeur);
        el.value = brut;
        el.select();
        setTape(brut);
      }}
      onBlur={() => setTape(null)}
      onChange={(e) => {
        setTape(e.target.value);
        p.changer(lireSaisieNumerique(e.target.value));
      }}
    />
  );
}

export function ChampFormulaire(p: ProprietesChamp) {
  const { champ } = p;
  const libelle = libelleOptimise(champ, p.devise);
  const aide = aideChamp(champ, p.devise);
  const placeholder = placeholderChamp(champ);
  const erreurId = p.erreur ? `${p.id}-erreur` : undefined;
  const classeSaisie = `saisie${p.compact ? ' centre' : ''}${p.erreur ? ' en-erreur' : ''}`;

  let controle;
  switch (champ.type) {
    case 'select':
    case 'statut':
      controle = (
        <select
          id={p.id}
          className={classeSaisie}
          value={texte(p.valeur)}
          aria-invalid={p.erreur ? true : undefined}
          aria-describedby={erreurId}
          onChange={(e) => p.changer(e.target.value)}
        >
          <option value="">Sélectionner...</option>
          {(champ.options ?? []).map((o) => (
            <option key={o} value={o}>
              {o}
            </option>
          ))}
        </select>
      );
      break;
    case 'textarea':
      controle = (
        <textarea
          id={p.id}
          className={classeSaisie}
          rows={3}
          placeholder={placeholder}
          value={texte(p.valeur)}
          aria-invalid={p.erreur ? true : undefined}
          aria-describedby={erreurId}
          onChange={(e) => p.changer(e.target.value)}
        />
      );
      break;
    case 'calcule':
      controle = (
        <input
          id={p.id}
          className="saisie calcule chiffres"
          type="text"
          readOnly
          value={formaterValeur(champ, p.valeur, p.devise)}
        />
      );
      break;
    case 'entier':
    case 'montant':
      controle = <SaisieNumerique {...p} placeholder={placeholder} erreurId={erreurId} />;
      break;
    default: {
      const tel = estChampTelephone(champ.cle);
      controle = (
        <input
          id={p.id}
          className={`${classeSaisie}${champ.auto ? ' teinte-auto' : ''}`}
          type={tel ? 'tel' : 'text'}
          inputMode={tel ? 'tel' : undefined}
          placeholder={placeholder}
          value={texte(p.valeur)}
          aria-invalid={p.erreur ? true : undefined}
          aria-describedby={erreurId}
          onChange={(e) => p.changer(e.target.value)}
        />
      );
    }
  }

  return (
    <div className={`champ${p.className ? ` ${p.className}` : ''}`} style={p.style}>
      <div className="ligne-libelle">
        <label htmlFor={p.id} className="libelle" title={infobulleChamp(champ, p.devise)}>
          {libelle}
          {champ.obligatoire ? ' *' : ''}
        </label>
        <span className="marque-aide" title={aide} aria-hidden="true">
          ?
        </span>
      </div>
      {controle}
      {!p.telephone && <p className="aide-champ">{aide}</p>}
      {p.erreur && (
        <p id={erreurId} className="message-erreur">
          {p.erreur}
        </p>
      )}
    </div>
  );
}
