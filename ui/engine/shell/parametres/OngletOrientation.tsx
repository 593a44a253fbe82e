import { useState } from 'react';
import { SelecteurOrientation } from '../../../documents/SelecteurOrientation';
import {
  libelleCourtOrientation,
  lireOrientations,
  memoriserOrientation,
  retablirOrientations,
  type Orientation,
  type PreferencesOrientation,
  type TypeDocument,
} from '../../../documents/layout';
import { Icone } from '../../../kit/Icone';
import type { ProprietesOnglet } from './actions';

const ORIENTATIONS: readonly [TypeDocument, string, string][] = [
  ['fiche', 'Fiches individuelles', 'Orientation des fiches individuelles enregistrée'],
  ['liste', 'États récapitulatifs & tableaux', 'Orientation des états récapitulatifs enregistrée'],
  ['vierge', 'Fiches vierges terrain (PDF)', 'Orientation des fiches vierges enregistrée'],
];

/** Default orientation per kind of document, stored as soon as it is chosen. */
export function OngletOrientation({ actions, visible }: ProprietesOnglet) {
  const [orientations, setOrientations] = useState<PreferencesOrientation>(lireOrientations);

  const choisir = (type: TypeDocument, prefixe: string) => (o: Orientation) => {
    setOrientations(memoriserOrientation(type, o));
    actions.annoncer(`${prefixe} : ${libelleCourtOrientation(o)}.`);
  };

  const retablir = () => {
    setOrientations(retablirOrientations());
    actions.annoncer(
      'Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).',
    );
  };

  if (!visible) return null;
  return (
    <section className="carte groupe-parametres" aria-labelledby="g-orientation">
      <h2 id="g-orientation">Orientation par défaut des impressions et exports PDF</h2>
      <p className="groupe-texte">
        Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et
        fichiers PDF. Vous pouvez aussi la modifier à tout moment juste avant d'imprimer ou
        d'exporter.
      </p>
      <div className="orientations">
        {ORIENTATIONS.map(([type, libelle, prefixe]) => (
          <div key={type} className="ligne-orientation">
            <span className="libelle">{libelle}</span>
            <SelecteurOrientation
              type={type}
              valeur={orientations[type]}
              onChange={choisir(type, prefixe)}
            />
          </div>
        ))}
      </div>
      <div className="rangee-boutons">
        <button type="button" className="btn btn-secondaire" onClick={retablir}>
          <Icone nom="retablir" />
          Rétablir les recommandations (Portrait / Paysage)
        </button>
      </div>
    </section>
  );
}
