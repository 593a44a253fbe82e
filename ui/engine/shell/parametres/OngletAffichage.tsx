import { useState } from 'react';
import { useShell } from '../../../kit/contexte';
import { Icone } from '../../../kit/Icone';
import { CommandesSauvegarde } from '../../../security/DialogueSauvegarde';
import { texteErreur } from '../../erreurs';
import { BORNES_ECART, BORNES_HAUTEUR, affichageParDefaut, type Affichage } from '../../settings';
import { effacerExemples, genererExemples } from '../../store';
import { appliquerAffichage, lireAffichage } from '../preferences';
import type { ProprietesOnglet } from './actions';

const CURSEURS: readonly {
  cle: 'hauteurChampPx' | 'espacementLibellePx';
  id: string;
  libelle: string;
  bornes: { min: number; max: number };
}[] = [
  { cle: 'hauteurChampPx', id: 'p-hauteur', libelle: 'Hauteur', bornes: BORNES_HAUTEUR },
  { cle: 'espacementLibellePx', id: 'p-ecart', libelle: 'Écart libellé', bornes: BORNES_ECART },
];

/** Form display (applied at once), updates, and the example records. */
export function OngletAffichage({ actions, visible }: ProprietesOnglet) {
  const shell = useShell();
  const { compte } = shell;
  const { executer, occupe } = actions;
  const telephone = shell.dispositionTelephone;
  const unite = telephone ? 'dp' : 'px';
  const [affichage, setAffichage] = useState<Affichage>(() => lireAffichage(compte.id, telephone));

  const changerAffichage = (valeurs: Partial<Affichage>) =>
    setAffichage(appliquerAffichage({ ...affichage, ...valeurs }, compte.id, telephone));

  const exemples = (creer: boolean) =>
    executer(async () => {
      try {
        const n = creer
          ? await genererExemples(compte.identifiant)
          : await effacerExemples(compte.identifiant);
        shell.signalerChangementDonnees();
        await shell.rafraichirCompteurs();
        return {
          ok: true,
          message: creer
            ? `${n} exemples créés.`
            : `${n} exemples supprimés (vos fiches réelles sont préservées).`,
        };
      } catch (e) {
        return { ok: false, message: `Opération sur les exemples impossible : ${texteErreur(e)}` };
      }
    });

  const defaut = affichageParDefaut(telephone);

  if (!visible) return null;
  return (
    <section className="carte groupe-parametres" aria-labelledby="g-affichage">
      <h2 id="g-affichage">Affichage des formulaires, sauvegardes chiffrées et mises à jour</h2>
      <div className="curseurs">
        {CURSEURS.map(({ cle, id, libelle, bornes }) => (
          <div key={cle} className="champ">
            <label htmlFor={id}>
              {libelle} ({affichage[cle]} {unite})
            </label>
            <input
              id={id}
              type="range"
              min={bornes.min}
              max={bornes.max}
              value={affichage[cle]}
              onChange={(e) =>
                changerAffichage({
                  [cle]: Number(e.target.value),
                  personnaliseParUtilisateur: true,
                })
              }
            />
          </div>
        ))}
      </div>
      <div className="apercu-affichage">
        <h3>Aperçu immédiat (mémorisé pour votre compte)</h3>
        <div className="champ">
          <label id="p-exemple-libelle">Exemple de libellé</label>
          {/* Not an input: on a phone the sample text wraps instead of being cut off. */}
          <div
            id="p-exemple"
            className="saisie saisie-exemple"
            role="textbox"
            aria-readonly="true"
            aria-labelledby="p-exemple-libelle"
          >
            {telephone
              ? 'Saisie 40 dp / 2 dp — compacte et confortable'
              : 'Saisie confortable 16 px — hauteur et espacement appliqués'}
          </div>
        </div>
      </div>
      <div className="rangee-boutons">
        <button
          type="button"
          className="btn btn-secondaire"
          onClick={() => changerAffichage({ ...defaut })}
        >
          <Icone nom="retablir" />
          {telephone ? 'Rétablir (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}
        </button>
      </div>
      <div className="sous-groupe">
        <div className="rangee-boutons">
          <button
            type="button"
            className="btn btn-secondaire"
            onClick={() => shell.ouvrirEcran('mises_a_jour')}
          >
            <Icone nom="mises_a_jour" />
            Mises à jour & Nouveautés
          </button>
          <CommandesSauvegarde
            onResultat={(r) => void executer(() => Promise.resolve(r))}
            desactive={occupe}
          />
        </div>
        <div className="rangee-boutons">
          <button
            type="button"
            className="btn btn-secondaire"
            disabled={occupe}
            onClick={() => exemples(true)}
          >
            <Icone nom="exemples" />
            Générer des exemples
          </button>
          <button
            type="button"
            className="btn btn-secondaire"
            disabled={occupe}
            onClick={() => exemples(false)}
          >
            <Icone nom="corbeille" />
            Effacer les exemples
          </button>
        </div>
      </div>
    </section>
  );
}
