// Sign-in / PIN screen of the main device.
import { useRef, useState, type FormEvent } from 'react';
import { db } from '../engine/db';
import { APPLICATION } from '../engine/catalogue';
import { Icone } from '../kit/Icone';
import type { Compte } from './accounts';
import {
  SOUS_TITRE_VERROU,
  compteInitial,
  comptesProposes,
  libelleCompte,
  ligneStatut,
  verifierConnexion,
} from './connexion';
import { filtrerPin, LONGUEUR_PIN } from './pin';
import { connecterCompte } from './session';
import { useChargement } from '../kit/useChargement';
import { texteErreur } from '../engine/erreurs';

const TOUCHES = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

export function EcranConnexion({ raison }: { raison: string }) {
  const [comptes, setComptes] = useState<Compte[] | null>(null);
  const [identifiant, setIdentifiant] = useState('');
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [erreurPin, setErreurPin] = useState(false);
  const [enCours, setEnCours] = useState(false);
  const occupe = useRef(false);
  const champPin = useRef<HTMLInputElement>(null);

  // Accounts are read afresh: the team may have changed since the start.
  useChargement(
    () => db.comptes.toArray(),
    (liste) => {
      setComptes(liste);
      setIdentifiant(compteInitial(liste)?.identifiant ?? '');
    },
    () => setComptes([]),
    [],
  );

  const proposes = comptes ? comptesProposes(comptes) : [];
  const liste = proposes.length > 1;

  const effacerEtat = () => {
    setMessage('');
    setErreurPin(false);
  };
  const changerPin = (valeur: string) => {
    if (occupe.current) return;
    setPin(filtrerPin(valeur));
    effacerEtat();
  };

  const verifier = async () => {
    if (occupe.current || !comptes) return;
    occupe.current = true;
    setEnCours(true);
    effacerEtat();
    try {
      const r = await verifierConnexion(identifiant, pin, comptes);
      if (r.ok) {
        connecterCompte(r.compte);
        return;
      }
      setMessage(r.message);
      if (r.pinErrone) {
        setErreurPin(true);
        setPin('');
        champPin.current?.focus();
      }
    } catch (e) {
      setMessage(`Vérification impossible : ${texteErreur(e)}`);
    } finally {
      occupe.current = false;
      setEnCours(false);
    }
  };

  const soumettre = (e: FormEvent) => {
    e.preventDefault();
    void verifier();
  };

  const statut = ligneStatut({ enCours, erreur: erreurPin, chiffres: pin.length });

  return (
    <main className="page-accueil-securite">
      <div className="carte-securite connexion">
        <div className="securite-entete">
          <img className="securite-logo" src="medias/logos/folkora.svg" alt="" />
          <h1 className="securite-nom">{APPLICATION.nom}</h1>
          <p className="securite-sous-titre">{raison || SOUS_TITRE_VERROU}</p>
        </div>
        <form className="formulaire" onSubmit={soumettre} noValidate aria-busy={enCours}>
          <div className="champ">
            <label htmlFor="c-compte">Compte *</label>
            {liste ? (
              <select
                id="c-compte"
                className="saisie"
                value={identifiant}
                disabled={enCours}
                onChange={(e) => {
                  setIdentifiant(e.target.value);
                  effacerEtat();
                }}
              >
                {proposes.map((c) => (
                  <option key={c.id} value={c.identifiant}>
                    {libelleCompte(c)}
                  </option>
                ))}
              </select>
            ) : (
              <input
                id="c-compte"
                className="saisie"
                autoComplete="username"
                value={identifiant}
                readOnly={enCours}
                onChange={(e) => {
                  setIdentifiant(e.target.value);
                  effacerEtat();
                }}
              />
            )}
          </div>
          <div className={erreurPin ? 'champ en-erreur' : 'champ'}>
            <label htmlFor="c-pin">Code PIN (6 chiffres) *</label>
            <input
              ref={champPin}
              id="c-pin"
              className={erreurPin ? 'saisie chiffres en-erreur' : 'saisie chiffres'}
              type="password"
              inputMode="numeric"
              autoComplete="current-password"
              placeholder="••••••"
              value={pin}
              readOnly={enCours}
              aria-invalid={erreurPin}
              aria-describedby="c-statut"
              onChange={(e) => changerPin(e.target.value)}
            />
            <div className="points-pin" aria-hidden="true">
              {Array.from({ length: LONGUEUR_PIN }, (_, i) => (
                <span key={i} className={i < pin.length ? 'point-pin rempli' : 'point-pin'} />
              ))}
            </div>
            <p id="c-statut" className="statut-pin" aria-live="polite">
              {statut}
            </p>
          </div>
          <div className="pave" role="group" aria-label="Clavier PIN">
            {TOUCHES.map((t) => (
              <button
                key={t}
                type="button"
                className="btn btn-secondaire"
                onClick={() => pin.length < LONGUEUR_PIN && changerPin(pin + t)}
              >
                {t}
              </button>
            ))}
            <button type="button" className="btn btn-secondaire pave-action" onClick={() => changerPin(pin.slice(0, -1))}>
              Effacer
            </button>
            <button
              type="button"
              className="btn btn-secondaire"
              onClick={() => pin.length < LONGUEUR_PIN && changerPin(pin + '0')}
            >
              0
            </button>
            <button
              type="button"
              className="btn btn-primaire pave-action"
              disabled={enCours || pin.length < LONGUEUR_PIN}
              onClick={() => void verifier()}
            >
              OK
            </button>
          </div>
          {message && (
            <p className="message-erreur" role="alert">
              {message}
            </p>
          )}
          <button type="submit" className="btn btn-primaire btn-large" disabled={enCours}>
            {enCours ? <span className="roue" aria-hidden="true" /> : <Icone nom="cadenas" />}
            {enCours ? 'Vérification...' : "Déverrouiller l'application"}
          </button>
        </form>
      </div>
    </main>
  );
}
