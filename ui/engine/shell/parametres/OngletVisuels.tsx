import { useRef, useState, type ChangeEvent } from 'react';
import { identifiantJournal } from '../../../security/session';
import { useShell } from '../../../kit/contexte';
import { Icone } from '../../../kit/Icone';
import {
  enregistrerStructure,
  importerVisuel,
  type CleVisuel,
  type DrapeauVisuel,
} from '../../settings';
import type { ProprietesOnglet } from './actions';

const VISUELS: readonly {
  cle: CleVisuel;
  drapeau: DrapeauVisuel;
  bouton: string;
  caseACocher: string;
  icone: string;
}[] = [
  {
    cle: 'logoDataUrl',
    drapeau: 'afficherLogo',
    bouton: 'Importer mon logo',
    caseACocher: 'Afficher mon logo sur les PDF',
    icone: 'image',
  },
  {
    cle: 'signatureDataUrl',
    drapeau: 'apposerSignature',
    bouton: 'Importer ma signature',
    caseACocher: 'Apposer ma signature',
    icone: 'signature',
  },
  {
    cle: 'cachetDataUrl',
    drapeau: 'apposerCachet',
    bouton: 'Importer mon cachet',
    caseACocher: 'Apposer mon cachet',
    icone: 'cachet',
  },
];

/** Logo, signature and stamp: each change is stored at once. */
export function OngletVisuels({ actions, visible }: ProprietesOnglet) {
  const { structure } = useShell();
  const { executer, occupe } = actions;
  const fichiers = useRef<Partial<Record<CleVisuel, HTMLInputElement | null>>>({});

  const importer =
    (cle: CleVisuel, drapeau: DrapeauVisuel) => async (e: ChangeEvent<HTMLInputElement>) => {
      const fichier = e.target.files?.[0];
      e.target.value = '';
      if (fichier)
        await executer(() => importerVisuel(cle, drapeau, fichier, identifiantJournal()));
    };

  // The box shows the user's choice at once; the stored settings take over once saved.
  const [drapeauxEnCours, setDrapeauxEnCours] = useState<Partial<Record<DrapeauVisuel, boolean>>>(
    {},
  );
  const changerDrapeau = (drapeau: DrapeauVisuel) => async (e: ChangeEvent<HTMLInputElement>) => {
    const coche = e.target.checked;
    setDrapeauxEnCours((avant) => ({ ...avant, [drapeau]: coche }));
    try {
      await executer(() =>
        enregistrerStructure({ ...structure, [drapeau]: coche }, undefined, identifiantJournal()),
      );
    } finally {
      setDrapeauxEnCours((avant) => {
        const reste = { ...avant };
        delete reste[drapeau];
        return reste;
      });
    }
  };

  const retourManuscrit = () =>
    executer(() =>
      enregistrerStructure(
        { ...structure, apposerSignature: false, apposerCachet: false },
        'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.',
        identifiantJournal(),
      ),
    );

  if (!visible) return null;
  return (
    <section className="carte groupe-parametres" aria-labelledby="g-visuels">
      <h2 id="g-visuels">Logo, signature et cachet client sur vos documents A4 (UNI-17)</h2>
      <div className="visuels">
        {VISUELS.map((v) => {
          const image = structure[v.cle];
          return (
            <div key={v.cle} className="visuel">
              <div className="visuel-apercu">
                {image ? (
                  <img src={image} alt={`Aperçu : ${v.caseACocher}`} />
                ) : (
                  <Icone nom={v.icone} taille="grande" />
                )}
              </div>
              <input
                ref={(el) => {
                  fichiers.current[v.cle] = el;
                }}
                className="fichier-cache"
                type="file"
                accept="image/png,image/jpeg,image/webp"
                tabIndex={-1}
                aria-hidden="true"
                onChange={importer(v.cle, v.drapeau)}
              />
              <button
                type="button"
                className="btn btn-secondaire"
                disabled={occupe}
                onClick={() => fichiers.current[v.cle]?.click()}
              >
                <Icone nom="importer" />
                {v.bouton}
              </button>
              <label className="case">
                <input
                  type="checkbox"
                  checked={drapeauxEnCours[v.drapeau] ?? structure[v.drapeau]}
                  disabled={occupe}
                  onChange={changerDrapeau(v.drapeau)}
                />
                {v.caseACocher}
              </label>
            </div>
          );
        })}
      </div>
      <div className="rangee-boutons">
        <button
          type="button"
          className="btn btn-secondaire"
          disabled={occupe}
          onClick={retourManuscrit}
        >
          <Icone nom="signature" />
          Retour au manuscrit
        </button>
      </div>
    </section>
  );
}
