import { useState } from 'react';
import {
  ChampsIdentite,
  type ChampIdentite,
  type CleIdentite,
} from '../../../security/ChampsIdentite';
import { identifiantJournal } from '../../../security/session';
import { useShell } from '../../../kit/contexte';
import { Icone } from '../../../kit/Icone';
import { paysParCode } from '../../money';
import { appliquerPays, enregistrerStructure, type Structure } from '../../settings';
import type { ProprietesOnglet } from './actions';

const CHAMPS: readonly ChampIdentite[] = [
  { cle: 'nomOrganisme', id: 'p-nom', libelle: 'Entreprise *' },
  { cle: 'paysCode', id: 'p-pays', libelle: 'Pays & devise' },
  { cle: 'villeSignature', id: 'p-ville', libelle: 'Ville signature' },
  { cle: 'signataireFonction', id: 'p-fonction', libelle: 'Fonction' },
  { cle: 'signataireNom', id: 'p-signataire', libelle: 'Signataire' },
  { cle: 'mentionsDroite', id: 'p-mentions', libelle: 'Mentions en-tête A4' },
];

type Identite = Pick<
  Structure,
  | 'nomOrganisme'
  | 'paysCode'
  | 'devise'
  | 'mentionsDroite'
  | 'villeSignature'
  | 'signataireFonction'
  | 'signataireNom'
>;

function identiteDe(structure: Structure): Identite {
  return {
    nomOrganisme: structure.nomOrganisme,
    // A stored code that names no country shows, and saves, the default one.
    paysCode: paysParCode(structure.paysCode).code,
    devise: structure.devise,
    mentionsDroite: structure.mentionsDroite,
    villeSignature: structure.villeSignature,
    signataireFonction: structure.signataireFonction,
    signataireNom: structure.signataireNom,
  };
}

/** Each field still equal to the old settings takes the new value; an edited one is kept. */
export function suivreStructure(courante: Identite, ancienne: Identite, nouvelle: Identite): Identite {
  const suite = { ...courante };
  for (const cle of Object.keys(suite) as (keyof Identite)[]) {
    if (courante[cle] === ancienne[cle]) suite[cle] = nouvelle[cle];
  }
  return suite;
}

/** The identity is edited in memory and stored only by "Enregistrer l'identité". */
export function OngletIdentite({ actions, visible }: ProprietesOnglet) {
  const { structure } = useShell();
  const [identite, setIdentite] = useState(() => identiteDe(structure));
  // Settings replaced from elsewhere (a restored backup, a picture imported on another tab):
  // the fields left untouched follow them, what is being typed stays.
  const [base, setBase] = useState(structure);
  if (base !== structure) {
    setBase(structure);
    setIdentite((avant) => suivreStructure(avant, identiteDe(base), identiteDe(structure)));
  }

  const changer = (cle: CleIdentite, valeur: string) =>
    setIdentite((avant) => {
      if (cle !== 'paysCode') return { ...avant, [cle]: valeur };
      // A country brings its currency and replaces the header mentions.
      const s = appliquerPays({ ...structure, ...avant }, valeur);
      return { ...avant, paysCode: s.paysCode, devise: s.devise, mentionsDroite: s.mentionsDroite };
    });

  const enregistrer = () =>
    actions.executer(() =>
      enregistrerStructure({ ...structure, ...identite }, undefined, identifiantJournal()),
    );

  if (!visible) return null;
  return (
    <section className="carte groupe-parametres" aria-labelledby="g-identite">
      <h2 id="g-identite">Identité de votre entreprise et documents A4</h2>
      <div className="grille-champs">
        <ChampsIdentite champs={CHAMPS} valeurs={identite} onChange={changer} />
      </div>
      <div className="rangee-boutons">
        <button
          type="button"
          className="btn btn-primaire"
          disabled={actions.occupe}
          onClick={enregistrer}
        >
          <Icone nom="enregistrer" />
          Enregistrer l'identité
        </button>
      </div>
    </section>
  );
}
