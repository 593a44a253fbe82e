// First start: the two-step assistant that creates the owner and the organisation.
import { useEffect, useState, type FormEvent } from 'react';
import { APPLICATION } from '../engine/catalogue';
import { Icone } from '../kit/Icone';
import {
  construireStructure,
  ecrireBrouillonAssistant,
  effacerBrouillonAssistant,
  lireBrouillonAssistant,
  verifierAssistant,
  type BrouillonAssistant,
} from './assistant';
import { ChampsIdentite, type ChampIdentite } from './ChampsIdentite';
import { filtrerPin } from './pin';
import { ProprietaireDejaCree, creerCompteProprietaire, ouvrirConnexionExistante } from './proprietaire';
import { texteErreur } from '../engine/erreurs';

type ChampTexte = Exclude<keyof BrouillonAssistant, 'etape'>;
type ChampStructure = Exclude<ChampTexte, 'identifiant'>;

const CHAMPS_ETAPE_1: readonly ChampIdentite<ChampStructure>[] = [
  { cle: 'paysCode', id: 'a-pays', libelle: 'Pays et devise (CFA / RDC hors ligne) *' },
];
const CHAMPS_ETAPE_2: readonly ChampIdentite<ChampStructure>[] = [
  { cle: 'nomOrganisme', id: 'a-nom', libelle: 'Nom de votre structure' },
  { cle: 'villeSignature', id: 'a-ville', libelle: 'Ville de signature' },
  { cle: 'signataireNom', id: 'a-signataire', libelle: 'Nom complet du signataire' },
  { cle: 'signataireFonction', id: 'a-fonction', libelle: 'Fonction du signataire' },
];

export function AssistantInstallation() {
  const [brouillon, setBrouillon] = useState<BrouillonAssistant>(lireBrouillonAssistant);
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [occupe, setOccupe] = useState(false);

  useEffect(() => {
    ecrireBrouillonAssistant(brouillon);
  }, [brouillon]);

  const changer = (cle: ChampTexte, valeur: string) => {
    setBrouillon((b) => ({ ...b, [cle]: valeur }));
    setMessage('');
  };
  const etape = (n: 1 | 2) => () => {
    setBrouillon((b) => ({ ...b, etape: n }));
    setMessage('');
  };

  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (occupe) return;
    const refus = verifierAssistant(brouillon.identifiant, pin);
    if (refus) {
      // Both checks concern the first step's fields: show them with the message.
      setBrouillon((b) => (b.etape === 1 ? b : { ...b, etape: 1 }));
      setMessage(refus);
      return;
    }
    setOccupe(true);
    try {
      const structure = construireStructure(brouillon);
      await creerCompteProprietaire(brouillon.identifiant.trim(), pin, structure);
      effacerBrouillonAssistant();
    } catch (err) {
      if (err instanceof ProprietaireDejaCree) {
        effacerBrouillonAssistant();
        // The shell shows the sign-in screen, the message as its subtitle.
        try {
          await ouvrirConnexionExistante();
          return;
        } catch (lecture) {
          setMessage(`${err.message} (${texteErreur(lecture)})`);
          setOccupe(false);
          return;
        }
      }
      setMessage(`Création du compte impossible : ${texteErreur(err)}`);
      setOccupe(false);
    }
  };

  return (
    <main className="page-accueil-securite">
      <div className="carte-securite assistant">
        <div className="securite-entete">
          <img className="securite-logo" src="medias/logos/folkora.svg" alt="" />
          <h1 className="securite-nom">{APPLICATION.nom}</h1>
          <p className="securite-sous-titre">Initialisation de l'appareil maître</p>
          <div className="etapes" aria-label="Étapes">
            <span className="etape-pastille" aria-current={brouillon.etape === 1 ? 'step' : undefined}>
              1 · Propriétaire
            </span>
            <span className="etape-pastille" aria-current={brouillon.etape === 2 ? 'step' : undefined}>
              2 · Structure
            </span>
          </div>
        </div>
        <form className="formulaire" onSubmit={soumettre} noValidate aria-busy={occupe}>
          {brouillon.etape === 1 ? (
            <>
              <div className="champ">
                <label htmlFor="a-identifiant">Identifiant du Propriétaire *</label>
                <input
                  id="a-identifiant"
                  className="saisie"
                  autoComplete="username"
                  value={brouillon.identifiant}
                  onChange={(e) => changer('identifiant', e.target.value)}
                />
              </div>
              <div className="champ">
                <label htmlFor="a-pin">Code PIN personnel (6 chiffres) *</label>
                <input
                  id="a-pin"
                  className="saisie chiffres"
                  type="password"
                  inputMode="numeric"
                  autoComplete="new-password"
                  value={pin}
                  onChange={(ev) => {
                    setPin(filtrerPin(ev.target.value));
                    setMessage('');
                  }}
                />
              </div>
              <ChampsIdentite champs={CHAMPS_ETAPE_1} valeurs={brouillon} onChange={changer} />
            </>
          ) : (
            <ChampsIdentite champs={CHAMPS_ETAPE_2} valeurs={brouillon} onChange={changer} />
          )}
          {message && (
            <p className="message-erreur" role="alert">
              {message}
            </p>
          )}
          <div className="actions-formulaire">
            {brouillon.etape === 1 ? (
              <button type="button" className="btn btn-secondaire" disabled={occupe} onClick={etape(2)}>
                Configurer ma structure
                <Icone nom="suivant" taille="petite" />
              </button>
            ) : (
              <button type="button" className="btn btn-secondaire" disabled={occupe} onClick={etape(1)}>
                <Icone nom="precedent" taille="petite" />
                Précédent
              </button>
            )}
            <button type="submit" className="btn btn-primaire" disabled={occupe}>
              {occupe ? <span className="roue" aria-hidden="true" /> : <Icone nom="check" />}
              Créer le compte et démarrer
            </button>
          </div>
        </form>
      </div>
    </main>
  );
}
