// The standard date field: typed entry with the "JJ/MM/AAAA" mask and checks, and a
// calendar panel (decades, month and year lists, Monday-first grid, system picker).
import { useEffect, useId, useRef, useState, type CSSProperties } from 'react';
import { aujourdhui, verifierDate, versJJMMAAAA } from '../dates';
import { Icone } from '../../kit/Icone';
import {
  anneesCalendrier,
  avancerDixAns,
  dateDuJour,
  DELAI_DOUBLE_TAPE_MS,
  grilleMois,
  JOURS_SEMAINE,
  masquerDate,
  moisInitial,
  NOMS_MOIS,
  partieSousCurseur,
  reculerDixAns,
  verifierDatePartielle,
  verifierDateSortie,
  type MoisAffiche,
} from './dateField';

const ANNEES = anneesCalendrier();

export interface ProprietesChampDate {
  readonly id: string;
  readonly libelle: string;
  readonly libelleOptimise: string;
  readonly obligatoire: boolean;
  readonly valeur: string;
  /** The error of the last save attempt. */
  readonly erreurExterne?: string;
  readonly className?: string;
  readonly style?: CSSProperties;
  changer(texte: string): void;
  /** Lets the open panel take the shell's back action; returns the unregistration. */
  enregistrerRetour?(gestionnaire: () => boolean): () => void;
}

export function ChampDate(p: ProprietesChampDate) {
  const [erreur, setErreur] = useState<string | null>(null);
  const [ouvert, setOuvert] = useState(false);
  const [affiche, setAffiche] = useState<MoisAffiche>(() => moisInitial(p.valeur));
  const saisie = useRef<HTMLInputElement>(null);
  const boite = useRef<HTMLDivElement>(null);
  const systeme = useRef<HTMLInputElement>(null);
  const derniereTape = useRef(0);
  const idPanneau = useId();

  const ecrire = (texte: string, message: string | null) => {
    p.changer(texte);
    setErreur(message);
  };
  const fermer = () => setOuvert(false);
  const basculer = () => {
    if (!ouvert) setAffiche(moisInitial(p.valeur));
    setOuvert(!ouvert);
  };

  // Closes on a press outside the field and its panel.
  useEffect(() => {
    if (!ouvert) return;
    const pression = (e: PointerEvent) => {
      if (boite.current && !boite.current.contains(e.target as Node)) setOuvert(false);
    };
    document.addEventListener('pointerdown', pression);
    return () => document.removeEventListener('pointerdown', pression);
  }, [ouvert]);

  // The open panel takes the shell's back action.
  const { enregistrerRetour } = p;
  useEffect(() => {
    if (!ouvert || !enregistrerRetour) return;
    return enregistrerRetour(() => {
      setOuvert(false);
      return true;
    });
  }, [ouvert, enregistrerRetour]);

  const selectionnerPartie = () => {
    const el = saisie.current;
    if (!el) return;
    const [debut, fin] = partieSousCurseur(el.selectionStart ?? 0);
    el.setSelectionRange(debut, Math.min(fin, el.value.length));
  };

  const valide = verifierDate(p.valeur);
  const [aJ, aM, aA] = valide.valide ? valide.iso.split('-').map(Number).reverse() : [0, 0, 0];
  const message = erreur ?? p.erreurExterne ?? null;
  const cases = grilleMois(affiche.annee, affiche.mois);

  return (
    <div
      className={`champ champ-date${p.className ? ` ${p.className}` : ''}`}
      style={p.style}
      ref={boite}
      onKeyDown={(e) => {
        // Escape closes the open panel and goes no further.
        if (ouvert && e.key === 'Escape') {
          e.stopPropagation();
          e.preventDefault();
          fermer();
          saisie.current?.focus();
        }
      }}
    >
      <label htmlFor={p.id} className="libelle" title={p.libelle}>
        {p.libelleOptimise}
        {p.obligatoire ? ' *' : ''}
      </label>
      <div className={message ? 'boite-date en-erreur' : 'boite-date'}>
        <input
          ref={saisie}
          id={p.id}
          type="text"
          inputMode="numeric"
          autoComplete="off"
          maxLength={10}
          placeholder="JJ/MM/AAAA"
          value={p.valeur}
          aria-invalid={message ? true : undefined}
          onChange={(e) => {
            const texte = masquerDate(e.target.value);
            ecrire(texte, verifierDatePartielle(texte, p.obligatoire));
          }}
          onBlur={() => setErreur(verifierDateSortie(p.valeur, p.obligatoire))}
          onDoubleClick={(e) => {
            e.preventDefault();
            selectionnerPartie();
          }}
          onPointerUp={(e) => {
            if (e.pointerType !== 'touch') return;
            const maintenant = e.timeStamp;
            if (maintenant - derniereTape.current < DELAI_DOUBLE_TAPE_MS) selectionnerPartie();
            derniereTape.current = maintenant;
          }}
        />
        <button
          type="button"
          className="btn-icone bouton-calendrier"
          title="Choisir dans le calendrier (sélection directe année / décennie)"
          aria-label={`Ouvrir le calendrier pour ${p.libelleOptimise}`}
          aria-expanded={ouvert}
          aria-controls={idPanneau}
          onClick={basculer}
        >
          <Icone nom="calendrier" taille="petite" />
        </button>
      </div>
      {message && <p className="message-erreur">{message}</p>}
      {ouvert && (
        <div id={idPanneau} className="panneau-calendrier" role="dialog" aria-label={`Calendrier ${p.libelleOptimise}`}>
          <div className="calendrier-haut">
            <button type="button" className="btn btn-secondaire btn-petit" title="Reculer de 10 ans" onClick={() => setAffiche((a) => ({ ...a, annee: reculerDixAns(a.annee) }))}>
              -10a
            </button>
            <select className="saisie" aria-label="Mois" value={affiche.mois} onChange={(e) => setAffiche((a) => ({ ...a, mois: Number(e.target.value) }))}>
              {NOMS_MOIS.map((m, i) => (
                <option key={m} value={i + 1}>
                  {m}
                </option>
              ))}
            </select>
            <select className="saisie" aria-label="Année" value={affiche.annee} onChange={(e) => setAffiche((a) => ({ ...a, annee: Number(e.target.value) }))}>
              {ANNEES.map((a) => (
                <option key={a} value={a}>
                  {a}
                </option>
              ))}
            </select>
            <button type="button" className="btn btn-secondaire btn-petit" title="Avancer de 10 ans" onClick={() => setAffiche((a) => ({ ...a, annee: avancerDixAns(a.annee) }))}>
              +10a
            </button>
          </div>
          <div className="calendrier-grille" role="grid">
            {JOURS_SEMAINE.map((j) => (
              <span key={j} className="calendrier-jour-semaine" role="columnheader">
                {j}
              </span>
            ))}
            {cases.map((jour, i) =>
              jour === null ? (
                <span key={`vide-${i}`} />
              ) : (
                <button
                  key={jour}
                  type="button"
                  className={jour === aJ && affiche.mois === aM && affiche.annee === aA ? 'calendrier-jour choisi' : 'calendrier-jour'}
                  aria-pressed={jour === aJ && affiche.mois === aM && affiche.annee === aA}
                  aria-label={`${jour} ${NOMS_MOIS[affiche.mois - 1].toLowerCase()} ${affiche.annee}`}
                  onClick={() => {
                    const texte = dateDuJour(jour, affiche.mois, affiche.annee);
                    const v = verifierDate(texte);
                    ecrire(texte, v.valide ? null : v.message);
                    fermer();
                  }}
                >
                  {jour}
                </button>
              ),
            )}
          </div>
          <div className="calendrier-pied">
            <button
              type="button"
              className="btn btn-discret"
              onClick={() => {
                ecrire(aujourdhui(), null);
                fermer();
              }}
            >
              Aujourd'hui
            </button>
            <button
              type="button"
              className="btn btn-discret"
              title="Sélecteur système"
              onClick={() => {
                const el = systeme.current;
                if (!el) return;
                el.value = valide.valide ? valide.iso : '';
                try {
                  el.showPicker();
                } catch {
                  el.click();
                }
              }}
            >
              Système
            </button>
            <button type="button" className="btn btn-discret" onClick={fermer}>
              Fermer
            </button>
            <input
              ref={systeme}
              type="date"
              className="selecteur-systeme"
              tabIndex={-1}
              aria-hidden="true"
              onChange={(e) => {
                if (!e.target.value) return;
                const texte = versJJMMAAAA(e.target.value);
                const v = verifierDate(texte);
                ecrire(texte, v.valide ? null : v.message);
                fermer();
              }}
            />
          </div>
        </div>
      )}
    </div>
  );
}
