import { useRef, useState, type ChangeEvent } from 'react';
import { SelecteurOrientation } from '../../documents/SelecteurOrientation';
import {
  libelleCourtOrientation,
  lireOrientations,
  memoriserOrientation,
  retablirOrientations,
  type Orientation,
  type PreferencesOrientation,
  type TypeDocument,
} from '../../documents/layout';
import { PAYS } from '../money';
import {
  BORNES_ECART,
  BORNES_HAUTEUR,
  affichageParDefaut,
  appliquerPays,
  enregistrerStructure,
  importerVisuel,
  libellePays,
  type Affichage,
  type CleVisuel,
  type DrapeauVisuel,
  type ResultatOperation,
} from '../settings';
import { appliquerAffichage, lireAffichage } from './preferences';
import { identifiantJournal } from '../../security/session';
import { effacerExemples, genererExemples } from '../store';
import { CarteMessage } from '../../kit/CarteMessage';
import { useShell } from '../../kit/contexte';
import { Icone } from '../../kit/Icone';
import { texteErreur } from '../erreurs';

type Groupe = 'identite' | 'visuels' | 'orientation' | 'affichage';

const ONGLETS: readonly [Groupe, string][] = [
  ['identite', 'Identité'],
  ['visuels', 'Visuels A4'],
  ['orientation', 'Orientation'],
  ['affichage', 'Affichage'],
];

const VISUELS: readonly {
  cle: CleVisuel;
  drapeau: DrapeauVisuel;
  bouton: string;
  caseACocher: string;
  icone: string;
}[] = [
  { cle: 'logoDataUrl', drapeau: 'afficherLogo', bouton: 'Importer mon logo', caseACocher: 'Afficher mon logo sur les PDF', icone: 'image' },
  { cle: 'signatureDataUrl', drapeau: 'apposerSignature', bouton: 'Importer ma signature', caseACocher: 'Apposer ma signature', icone: 'signature' },
  { cle: 'cachetDataUrl', drapeau: 'apposerCachet', bouton: 'Importer mon cachet', caseACocher: 'Apposer mon cachet', icone: 'cachet' },
];

const ORIENTATIONS: readonly [TypeDocument, string, string][] = [
  ['fiche', 'Fiches individuelles', 'Orientation des fiches individuelles enregistrée'],
  ['liste', 'États récapitulatifs & tableaux', 'Orientation des états récapitulatifs enregistrée'],
  ['vierge', 'Fiches vierges terrain (PDF)', 'Orientation des fiches vierges enregistrée'],
];

interface Message {
  texte: string;
  erreur: boolean;
}


export function EcranParametres() {
  const shell = useShell();
  const { structure, compte } = shell;
  const telephone = shell.dispositionTelephone;
  const unite = telephone ? 'dp' : 'px';
  const [groupe, setGroupe] = useState<Groupe | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const [occupe, setOccupe] = useState(false);
  const [identite, setIdentite] = useState(() => ({
    nomOrganisme: structure.nomOrganisme,
    paysCode: structure.paysCode,
    devise: structure.devise,
    mentionsDroite: structure.mentionsDroite,
    villeSignature: structure.villeSignature,
    signataireFonction: structure.signataireFonction,
    signataireNom: structure.signataireNom,
  }));
  const [orientations, setOrientations] = useState<PreferencesOrientation>(lireOrientations);
  const [affichage, setAffichage] = useState<Affichage>(() => lireAffichage(compte.id, telephone));
  const fichiers = useRef<Partial<Record<CleVisuel, HTMLInputElement | null>>>({});

  const visible = (g: Groupe) => groupe === null || groupe === g;
  const montrer = (r: ResultatOperation) => setMessage({ texte: r.message, erreur: !r.ok });

  const executer = async (operation: () => Promise<ResultatOperation>) => {
    setOccupe(true);
    try {
      montrer(await operation());
    } finally {
      setOccupe(false);
    }
  };

  const changerIdentite = (cle: keyof typeof identite) => (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) =>
    setIdentite((avant) => ({ ...avant, [cle]: e.target.value }));

  const choisirPays = (e: ChangeEvent<HTMLSelectElement>) =>
    setIdentite((avant) => {
      const s = appliquerPays({ ...structure, ...avant }, e.target.value);
      return { ...avant, paysCode: s.paysCode, devise: s.devise, mentionsDroite: s.mentionsDroite };
    });

  const enregistrerIdentite = () => executer(() =>
      enregistrerStructure({ ...structure, ...identite }, undefined, identifiantJournal()),
    );

  const importer = (cle: CleVisuel, drapeau: DrapeauVisuel) => async (e: ChangeEvent<HTMLInputElement>) => {
    const fichier = e.target.files?.[0];
    e.target.value = '';
    if (fichier) await executer(() => importerVisuel(cle, drapeau, fichier, identifiantJournal()));
  };

  // The box shows the user's choice at once; the stored settings take over once saved.
  const [drapeauxEnCours, setDrapeauxEnCours] = useState<Partial<Record<DrapeauVisuel, boolean>>>({});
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

  const choisirOrientation = (type: TypeDocument, prefixe: string) => (o: Orientation) => {
    setOrientations(memoriserOrientation(type, o));
    setMessage({ texte: `${prefixe} : ${libelleCourtOrientation(o)}.`, erreur: false });
  };

  const retablirOrientationsRecommandees = () => {
    setOrientations(retablirOrientations());
    setMessage({
      texte: 'Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).',
      erreur: false,
    });
  };

  const changerAffichage = (valeurs: Partial<Affichage>) =>
    setAffichage(appliquerAffichage({ ...affichage, ...valeurs }, compte.id, telephone));

  const exemples = (creer: boolean) =>
    executer(async () => {
      try {
        const n = creer ? await genererExemples(compte.identifiant) : await effacerExemples(compte.identifiant);
        shell.signalerChangementDonnees();
        await shell.rafraichirCompteurs();
        return {
          ok: true,
          message: creer ? `${n} exemples créés.` : `${n} exemples supprimés (vos fiches réelles sont préservées).`,
        };
      } catch (e) {
        return { ok: false, message: `Opération sur les exemples impossible : ${texteErreur(e)}` };
      }
    });

  const defaut = affichageParDefaut(telephone);

  return (
    <>
      <h1 className="titre-page masque-sur-telephone">Paramètres</h1>

      <div className="onglets" role="group" aria-label="Rubriques des paramètres">
        {ONGLETS.map(([g, libelle]) => (
          <button
            key={g}
            type="button"
            aria-pressed={groupe === g}
            onClick={() => setGroupe((avant) => (avant === g ? null : g))}
          >
            {libelle}
          </button>
        ))}
        <button type="button" aria-pressed={groupe === null} onClick={() => setGroupe(null)}>
          Tout afficher
        </button>
      </div>

      {message && (
        <CarteMessage message={message.texte} erreur={message.erreur} onFermer={() => setMessage(null)} />
      )}

      {visible('identite') && (
        <section className="carte groupe-parametres" aria-labelledby="g-identite">
          <h2 id="g-identite">Identité de votre entreprise et documents A4</h2>
          <div className="grille-champs">
            <div className="champ">
              <label htmlFor="p-nom">Entreprise *</label>
              <input id="p-nom" className="saisie" value={identite.nomOrganisme} onChange={changerIdentite('nomOrganisme')} />
            </div>
            <div className="champ">
              <label htmlFor="p-pays">Pays & devise</label>
              <select id="p-pays" className="saisie" value={identite.paysCode} onChange={choisirPays}>
                {PAYS.map((p) => (
                  <option key={p.code} value={p.code}>
                    {libellePays(p)}
                  </option>
                ))}
              </select>
            </div>
            <div className="champ">
              <label htmlFor="p-ville">Ville signature</label>
              <input id="p-ville" className="saisie" value={identite.villeSignature} onChange={changerIdentite('villeSignature')} />
            </div>
            <div className="champ">
              <label htmlFor="p-fonction">Fonction</label>
              <input
                id="p-fonction"
                className="saisie"
                value={identite.signataireFonction}
                onChange={changerIdentite('signataireFonction')}
              />
            </div>
            <div className="champ">
              <label htmlFor="p-signataire">Signataire</label>
              <input id="p-signataire" className="saisie" value={identite.signataireNom} onChange={changerIdentite('signataireNom')} />
            </div>
            <div className="champ pleine-largeur">
              <label htmlFor="p-mentions">Mentions en-tête A4</label>
              <textarea
                id="p-mentions"
                className="saisie"
                rows={3}
                value={identite.mentionsDroite}
                onChange={changerIdentite('mentionsDroite')}
              />
            </div>
          </div>
          <div className="rangee-boutons">
            <button type="button" className="btn btn-primaire" disabled={occupe} onClick={enregistrerIdentite}>
              <Icone nom="enregistrer" />
              Enregistrer l'identité
            </button>
          </div>
        </section>
      )}

      {visible('visuels') && (
        <section className="carte groupe-parametres" aria-labelledby="g-visuels">
          <h2 id="g-visuels">Logo, signature et cachet client sur vos documents A4 (UNI-17)</h2>
          <div className="visuels">
            {VISUELS.map((v) => {
              const image = structure[v.cle];
              return (
                <div key={v.cle} className="visuel">
                  <div className="visuel-apercu">
                    {image ? <img src={image} alt={`Aperçu : ${v.caseACocher}`} /> : <Icone nom={v.icone} taille="grande" />}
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
            <button type="button" className="btn btn-secondaire" disabled={occupe} onClick={retourManuscrit}>
              <Icone nom="signature" />
              Retour au manuscrit
            </button>
          </div>
        </section>
      )}

      {visible('orientation') && (
        <section className="carte groupe-parametres" aria-labelledby="g-orientation">
          <h2 id="g-orientation">Orientation par défaut des impressions et exports PDF</h2>
          <p className="groupe-texte">
            Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous
            pouvez aussi la modifier à tout moment juste avant d'imprimer ou d'exporter.
          </p>
          <div className="orientations">
            {ORIENTATIONS.map(([type, libelle, prefixe]) => (
              <div key={type} className="ligne-orientation">
                <span className="libelle">{libelle}</span>
                <SelecteurOrientation
                  type={type}
                  valeur={orientations[type]}
                  onChange={choisirOrientation(type, prefixe)}
                />
              </div>
            ))}
          </div>
          <div className="rangee-boutons">
            <button type="button" className="btn btn-secondaire" onClick={retablirOrientationsRecommandees}>
              <Icone nom="retablir" />
              Rétablir les recommandations (Portrait / Paysage)
            </button>
          </div>
        </section>
      )}

      {visible('affichage') && (
        <section className="carte groupe-parametres" aria-labelledby="g-affichage">
          <h2 id="g-affichage">Affichage des formulaires, sauvegardes chiffrées et mises à jour</h2>
          <div className="curseurs">
            <div className="champ">
              <label htmlFor="p-hauteur">
                Hauteur ({affichage.hauteurChampPx} {unite})
              </label>
              <input
                id="p-hauteur"
                type="range"
                min={BORNES_HAUTEUR.min}
                max={BORNES_HAUTEUR.max}
                value={affichage.hauteurChampPx}
                onChange={(e) =>
                  changerAffichage({ hauteurChampPx: Number(e.target.value), personnaliseParUtilisateur: true })
                }
              />
            </div>
            <div className="champ">
              <label htmlFor="p-ecart">
                Écart libellé ({affichage.espacementLibellePx} {unite})
              </label>
              <input
                id="p-ecart"
                type="range"
                min={BORNES_ECART.min}
                max={BORNES_ECART.max}
                value={affichage.espacementLibellePx}
                onChange={(e) =>
                  changerAffichage({ espacementLibellePx: Number(e.target.value), personnaliseParUtilisateur: true })
                }
              />
            </div>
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
            <button type="button" className="btn btn-secondaire" onClick={() => changerAffichage({ ...defaut })}>
              <Icone nom="retablir" />
              {telephone ? 'Rétablir (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}
            </button>
          </div>
          <div className="sous-groupe">
            <div className="rangee-boutons">
              <button type="button" className="btn btn-secondaire" onClick={() => shell.ouvrirEcran('mises_a_jour')}>
                <Icone nom="mises_a_jour" />
                Mises à jour & Nouveautés
              </button>
              {/* Encrypted backup and restore buttons arrive with the backups. */}
            </div>
            <div className="rangee-boutons">
              <button type="button" className="btn btn-secondaire" disabled={occupe} onClick={() => exemples(true)}>
                <Icone nom="exemples" />
                Générer des exemples
              </button>
              <button type="button" className="btn btn-secondaire" disabled={occupe} onClick={() => exemples(false)}>
                <Icone nom="corbeille" />
                Effacer les exemples
              </button>
            </div>
          </div>
        </section>
      )}
    </>
  );
}
