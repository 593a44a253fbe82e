// The collaborator's join and sign-in page: an invitation code first, then the identifier,
// PIN and password, with the compulsory change of both at first access.
import { useRef, useState, type FormEvent, type ReactNode } from 'react';
import { APPLICATION } from '../engine/catalogue';
import { texteErreur } from '../engine/erreurs';
import { Icone } from '../kit/Icone';
import { filtrerPin } from '../security/pin';
import { construireDemandeConnexion, verifierAcces, verifierIdentite } from './accesCollaborateur';
import type { InfoCollaborateur } from './detection';
import type { SessionCollaborateur } from './sessionCollaborateur';
import './collaborateur.css';

export const TEXTES_REJOINDRE = Object.freeze({
  ongletInvitation: "Code d'invitation (15 min)",
  ongletConnexion: 'Connexion directe',
  codeInvalide: "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.",
  codeRefuse: "Code d'invitation refusé par l'appareil maître.",
  joinReseau: "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.",
  compteIntrouvable: "Compte collaborateur introuvable sur l'appareil maître.",
  connexionRefusee: "Connexion refusée par l'appareil maître.",
  connexionReseau: "Erreur de communication avec l'appareil maître sur le Wi-Fi local.",
} as const);

type Onglet = 'invitation' | 'connexion';

interface CompteVise {
  /** null until the invitation or the salt request gave it. */
  readonly sel: string | null;
  readonly aMotDePasse: boolean;
  readonly premierAcces: boolean;
}

const COMPTE_INCONNU: CompteVise = { sel: null, aMotDePasse: true, premierAcces: false };

function Champ(p: { id: string; libelle: string; children: ReactNode }) {
  return (
    <div className="champ">
      <label htmlFor={p.id}>{p.libelle}</label>
      {p.children}
    </div>
  );
}

/** A form's error line and its submit button, which names the wait while it runs. */
function Pied(p: { erreur: string; enCours: boolean; icone: 'check' | 'cadenas'; attente: string; children: ReactNode }) {
  return (
    <>
      {p.erreur && (
        <p className="message-erreur" role="alert">
          {p.erreur}
        </p>
      )}
      <button type="submit" className="btn btn-primaire btn-large" disabled={p.enCours}>
        {p.enCours ? <span className="roue" aria-hidden="true" /> : <Icone nom={p.icone} />}
        {p.enCours ? p.attente : p.children}
      </button>
    </>
  );
}

export function PageRejoindre({
  info,
  session,
  message,
}: {
  info: InfoCollaborateur;
  session: SessionCollaborateur;
  /** Why the last session ended, or why a kept token was refused. */
  message: string;
}) {
  const [onglet, setOnglet] = useState<Onglet>('invitation');
  const [code, setCode] = useState(() => filtrerPin(info.invitation));
  const [codeValide, setCodeValide] = useState('');
  const [annonce, setAnnonce] = useState('');
  const [erreurLocale, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);
  const occupe = useRef(false);

  const [identifiant, setIdentifiant] = useState('');
  const [nom, setNom] = useState('');
  const [identifiantFixe, setIdentifiantFixe] = useState(false);
  const [compte, setCompte] = useState<CompteVise>(COMPTE_INCONNU);
  const [pin, setPin] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [nouveauMdp, setNouveauMdp] = useState('');
  const [confirmationMdp, setConfirmationMdp] = useState('');
  const [nouveauPin, setNouveauPin] = useState('');
  const [confirmationPin, setConfirmationPin] = useState('');

  const erreur = erreurLocale || message;
  const definirErreur = (texte: string) => {
    session.effacerMessage();
    setErreur(texte);
  };

  const executer = async (travail: () => Promise<void>) => {
    if (occupe.current) return;
    occupe.current = true;
    setEnCours(true);
    definirErreur('');
    try {
      await travail();
    } catch (e) {
      setErreur(texteErreur(e));
    } finally {
      occupe.current = false;
      setEnCours(false);
    }
  };

  const validerCode = (e: FormEvent) => {
    e.preventDefault();
    const saisi = code.trim();
    if (!/^\d{6}$/.test(saisi)) {
      definirErreur(TEXTES_REJOINDRE.codeInvalide);
      return;
    }
    void executer(async () => {
      const r = await session.client.rejoindre(saisi, session.libelle());
      if (!r.ok) {
        setErreur(r.reseau ? TEXTES_REJOINDRE.joinReseau : (r.erreur ?? TEXTES_REJOINDRE.codeRefuse));
        return;
      }
      const nomComplet = r.nom_complet || r.identifiant;
      setIdentifiant(r.identifiant);
      setIdentifiantFixe(true);
      setNom(nomComplet);
      setCompte({ sel: r.sel_hex, aMotDePasse: r.a_mot_de_passe, premierAcces: r.premier_acces });
      setCodeValide(saisi);
      setAnnonce(
        r.premier_acces
          ? `Invitation validée pour ${nomComplet}. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.`
          : `Invitation validée pour ${nomComplet}. Saisissez vos identifiants.`,
      );
      setOnglet('connexion');
    });
  };

  const connexionDirecte = () => {
    setOnglet('connexion');
    setCompte(COMPTE_INCONNU);
    setCodeValide('');
    setIdentifiantFixe(false);
    definirErreur('');
  };

  const seConnecter = (e: FormEvent) => {
    e.preventDefault();
    const saisie = { identifiant, pin, motDePasse, nouveauMdp, confirmationMdp, nouveauPin, confirmationPin };
    const avant = verifierIdentite(saisie);
    if (avant) {
      definirErreur(avant);
      return;
    }
    void executer(async () => {
      let vise = compte;
      let appris = false;
      if (vise.sel === null) {
        const r = await session.client.sel(identifiant);
        if (!r.ok) {
          setErreur(r.reseau ? TEXTES_REJOINDRE.connexionReseau : (r.erreur ?? TEXTES_REJOINDRE.compteIntrouvable));
          return;
        }
        appris = r.premier_acces && !vise.premierAcces;
        vise = { sel: r.sel_hex, aMotDePasse: r.a_mot_de_passe, premierAcces: r.premier_acces };
        setCompte(vise);
      }
      const refus = verifierAcces(saisie, { ...vise, premierAccesAppris: appris });
      if (refus) {
        setErreur(refus);
        return;
      }
      const demande = await construireDemandeConnexion(
        saisie,
        { sel: vise.sel ?? '', aMotDePasse: vise.aMotDePasse, premierAcces: vise.premierAcces },
        codeValide,
        session.libelle(),
      );
      const r = await session.client.connexion(demande);
      if (!r.ok) {
        setErreur(r.reseau ? TEXTES_REJOINDRE.connexionReseau : (r.erreur ?? TEXTES_REJOINDRE.connexionRefusee));
        return;
      }
      await session.ouvrirSession(r);
    });
  };

  const { premierAcces, aMotDePasse } = compte;
  const titre = onglet === 'invitation' ? "Rejoindre l'équipe" : 'Connexion collaborateur';
  const masque = (id: string, libelle: string, valeur: string, changer: (v: string) => void, pinSeul = false) => (
    <Champ id={id} libelle={libelle}>
      <input
        id={id}
        className={pinSeul ? 'saisie chiffres' : 'saisie'}
        type="password"
        inputMode={pinSeul ? 'numeric' : undefined}
        autoComplete="off"
        value={valeur}
        readOnly={enCours}
        onChange={(e) => changer(pinSeul ? filtrerPin(e.target.value) : e.target.value)}
      />
    </Champ>
  );

  return (
    <div className="page-accueil-securite">
      <div className="carte-securite rejoindre">
        <div className="securite-entete">
          <img className="securite-logo" src="medias/logos/folkora.svg" alt="" />
          <h1 className="securite-nom">{titre}</h1>
          <p className="securite-sous-titre">
            {info.app_nom || APPLICATION.nom} · {info.structure_nom || "Réseau Wi-Fi local de l'équipe"}
          </p>
        </div>
        <div className="onglets rejoindre-onglets" role="group" aria-label="Mode d'accès">
          <button type="button" aria-pressed={onglet === 'invitation'} onClick={() => setOnglet('invitation')}>
            {TEXTES_REJOINDRE.ongletInvitation}
          </button>
          <button type="button" aria-pressed={onglet === 'connexion'} onClick={connexionDirecte}>
            {TEXTES_REJOINDRE.ongletConnexion}
          </button>
        </div>
        {annonce && (
          <div className="carte-info" role="status">
            <p>{annonce}</p>
          </div>
        )}
        {onglet === 'invitation' ? (
          <form className="formulaire" onSubmit={validerCode} noValidate aria-busy={enCours}>
            <p>
              Saisissez le code d'invitation à 6 chiffres (valable 15 minutes) communiqué par le Propriétaire de
              l'appareil maître.
            </p>
            <Champ id="r-code" libelle="Code d'invitation à 6 chiffres *">
              <input
                id="r-code"
                className="saisie chiffres"
                inputMode="numeric"
                autoComplete="one-time-code"
                placeholder="000000"
                value={code}
                readOnly={enCours}
                onChange={(e) => setCode(filtrerPin(e.target.value))}
              />
            </Champ>
            <Pied erreur={erreur} enCours={enCours} icone="check" attente="Vérification en cours...">
              Valider le code d'invitation
            </Pied>
          </form>
        ) : (
          <form className="formulaire" onSubmit={seConnecter} noValidate aria-busy={enCours}>
            {nom && <p className="rejoindre-nom">Collaborateur : {nom}</p>}
            <Champ id="r-identifiant" libelle="Identifiant collaborateur *">
              <input
                id="r-identifiant"
                className="saisie"
                autoComplete="username"
                autoCapitalize="none"
                value={identifiant}
                readOnly={identifiantFixe || enCours}
                onChange={(e) => {
                  setIdentifiant(e.target.value);
                  setCompte((c) => ({ ...c, sel: null }));
                }}
              />
            </Champ>
            {aMotDePasse &&
              masque(
                'r-mdp',
                premierAcces ? 'Mot de passe initial (remis par le Propriétaire) *' : 'Mot de passe personnel *',
                motDePasse,
                setMotDePasse,
              )}
            {masque(
              'r-pin',
              premierAcces ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *',
              pin,
              setPin,
              true,
            )}
            {premierAcces && (
              <fieldset className="rejoindre-premier-acces">
                <legend>Premier accès — Personnalisation obligatoire</legend>
                {masque('r-nouveau-mdp', 'Nouveau mot de passe personnel (6+ car.) *', nouveauMdp, setNouveauMdp)}
                {masque('r-confirmation-mdp', 'Confirmer le nouveau mot de passe *', confirmationMdp, setConfirmationMdp)}
                {masque('r-nouveau-pin', 'Nouveau PIN (6 chiffres) *', nouveauPin, setNouveauPin, true)}
                {masque('r-confirmation-pin', 'Confirmer le nouveau PIN *', confirmationPin, setConfirmationPin, true)}
              </fieldset>
            )}
            <Pied erreur={erreur} enCours={enCours} icone="cadenas" attente="Authentification sécurisée...">
              {premierAcces ? "Enregistrer mes accès et ouvrir l'application" : "Se connecter à l'équipe"}
            </Pied>
          </form>
        )}
      </div>
    </div>
  );
}
