// The owner's team screen: collaborator creation and invitations, manual code check,
// the accounts with their access, and the access-status document.
import {
  useEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type ComponentType,
  type FormEvent,
  type InputHTMLAttributes,
} from 'react';
import { ApercuDocument } from '../documents/ApercuDocument';
import { imprimerDocument } from '../documents/html';
import type { Orientation } from '../documents/layout';
import {
  MESSAGE_ECHEC_EXPORT,
  MESSAGE_IMPRESSION_IMPOSSIBLE,
  MESSAGE_IMPRESSION_PRETE,
  messageOuDefaut,
  type ResultatAction,
} from '../documents/messages';
import type { OptionsDocument } from '../documents/options';
import { envoyerWhatsApp } from '../documents/share';
import { APPLICATION } from '../engine/catalogue';
import { db } from '../engine/db';
import { texteErreur } from '../engine/erreurs';
import { copierTexte } from '../kit/presse-papiers';
import { CarteMessage, type MessageEspace } from '../kit/CarteMessage';
import { PRIORITE_RETOUR, useShell } from '../kit/contexte';
import { Icone } from '../kit/Icone';
import { useChargement } from '../kit/useChargement';
import { ROLES, type Compte } from './accounts';
import {
  NOM_WIFI_INITIAL,
  ROLE_INITIAL,
  changerAccesCollaborateur,
  contenuDocumentEquipe,
  creerCollaborateur,
  invitationPourCompte,
  messageNouvelleInvitation,
  nomFichierEquipe,
  telephoneInitial,
  type RoleCollaborateur,
} from './equipe';
import { CommandesPaquetSync } from './DialogueConflits';
import { ComptesEquipe } from './EquipeComptes';
import { BlocInvitation } from './EquipeInvitation';
import {
  abonnerChangementEquipe,
  abonnerEtatServeur,
  etatServeurEquipe,
  lienAffiche,
  publierApresChangementEquipe,
  terminerSessionsWifiDuCompte,
  urlBaseInvitation,
} from '../sharing/equipeWifi';
import { enregistrerNouvelleInvitation, messageInvitation, validerCodeManuel, type Invitation } from './invitations';
import { filtrerPin } from './pin';
import { identifiantJournal } from './session';
import './equipe.css';

const OPTIONS_ROLES = ROLES.filter((r) => r.optionFormulaire !== null);
const ORIENTATION_EQUIPE: Orientation = 'portrait';

export const MESSAGE_LIEN_COPIE = "Lien d'invitation exact copié dans le presse-papiers.";
export const MESSAGE_INVITATION_COPIEE = "Message d'invitation copié dans le presse-papiers.";
const MESSAGE_COPIE_IMPOSSIBLE = 'Copie impossible : sélectionnez le texte et copiez-le à la main.';
const MESSAGE_DOCUMENT_ENREGISTRE = 'État des accès enregistré.';

// The invitation on display stays while the application runs, until another replaces it
// (leaving the screen and coming back shows it again). Nothing secret is kept here.
let invitationMemorisee: Invitation | null = null;

const messageImpression = (r: ResultatAction | null) =>
  messageOuDefaut(r, MESSAGE_IMPRESSION_PRETE, MESSAGE_IMPRESSION_IMPOSSIBLE);
const messageExport = (r: ResultatAction | null) =>
  messageOuDefaut(r, MESSAGE_DOCUMENT_ENREGISTRE, MESSAGE_ECHEC_EXPORT);

/** One labelled text field of the creation form. */
function Champ({
  id,
  libelle,
  valeur,
  changer,
  ...attributs
}: { id: string; libelle: string; valeur: string; changer: (v: string) => void } & Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'id' | 'value' | 'onChange'
>) {
  return (
    <div className="champ">
      <label htmlFor={id}>{libelle}</label>
      <input
        className="saisie"
        autoComplete="off"
        {...attributs}
        id={id}
        value={valeur}
        onChange={(e) => changer(e.target.value)}
      />
    </div>
  );
}

/** What the screen lends the Wi-Fi card mounted in its place (the card belongs to sharing). */
export interface EmplacementWifi {
  /** An operation of the screen is running. */
  readonly occupe: boolean;
  /** Runs one action at a time (with the screen's other operations) and shows its result. */
  executer(action: () => Promise<{ ok: boolean; message: string }>, echec: string): void;
}

/** `carteWifi`: the Wi-Fi card, handed in by the shell (none where sharing does not apply). */
export function EcranEquipe({ carteWifi: CarteWifi }: { carteWifi?: ComponentType<EmplacementWifi> } = {}) {
  const shell = useShell();
  const [comptes, setComptes] = useState<Compte[] | null>(null);
  const [rechargement, setRechargement] = useState(0);
  const [message, setMessage] = useState<MessageEspace | null>(null);
  const [occupe, setOccupe] = useState(false);
  // Set at once, before the next render disables the buttons: a double click runs once.
  const enCours = useRef(false);
  const [invitation, setInvitationEtat] = useState<Invitation | null>(() => invitationMemorisee);
  const [orientationApercu, setOrientationApercu] = useState<Orientation | null>(null);

  const [nomComplet, setNomComplet] = useState('');
  const [identifiant, setIdentifiant] = useState('');
  const [pin, setPin] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [telephone, setTelephone] = useState(() => telephoneInitial(shell.structure.paysCode));
  const [role, setRole] = useState<RoleCollaborateur>(ROLE_INITIAL);
  const [nomWifi, setNomWifi] = useState(NOM_WIFI_INITIAL);
  const [codeSaisi, setCodeSaisi] = useState('');

  // Follows the server: the invitation on display takes its address when it starts.
  const serveur = useSyncExternalStore(abonnerEtatServeur, etatServeurEquipe);

  // Opening the screen reads the accounts; so does every change made here or pulled by sharing.
  useChargement(
    () => db.comptes.toArray(),
    setComptes,
    (e) => {
      setComptes([]);
      setMessage({ texte: `Lecture des comptes impossible : ${texteErreur(e)}`, erreur: true });
    },
    [rechargement],
  );
  const recharger = () => setRechargement((n) => n + 1);
  useEffect(() => abonnerChangementEquipe(() => setRechargement((n) => n + 1)), []);

  const afficherInvitation = (i: Invitation) => {
    invitationMemorisee = i;
    setInvitationEtat(i);
  };
  const info = (texte: string) => setMessage({ texte });
  const resultat = (r: { ok: boolean; message: string }) => setMessage({ texte: r.message, erreur: !r.ok });
  const erreur = (texte: string) => setMessage({ texte, erreur: true });

  /** Runs one operation at a time; a failure becomes the screen's message. */
  const operation = async (travail: () => Promise<void>, echec: string) => {
    if (enCours.current) return;
    enCours.current = true;
    setOccupe(true);
    try {
      await travail();
    } catch (e) {
      erreur(`${echec} : ${texteErreur(e)}`);
    } finally {
      enCours.current = false;
      setOccupe(false);
    }
  };
  /** The stored change stands even when publishing it to the Wi-Fi server fails: the next change publishes again. */
  const publier = () => publierApresChangementEquipe().catch(() => undefined);

  const creer = (ev: FormEvent) => {
    ev.preventDefault();
    void operation(async () => {
      const r = await creerCollaborateur(
        { nomComplet, identifiant, pin, motDePasse, telephone, role },
        urlBaseInvitation(etatServeurEquipe()),
        identifiantJournal(),
      );
      if (!r.ok) {
        erreur(r.message);
        return;
      }
      afficherInvitation(r.invitation);
      setNomComplet('');
      setIdentifiant('');
      setMotDePasse('');
      setPin('');
      recharger();
      await publier();
      info(r.message);
    }, 'Création du collaborateur impossible');
  };

  const inviter = (compte: Compte) =>
    void operation(async () => {
      const nouvelle = invitationPourCompte(compte, urlBaseInvitation(etatServeurEquipe()));
      await enregistrerNouvelleInvitation(nouvelle);
      afficherInvitation(nouvelle);
      await publier();
      info(messageNouvelleInvitation(nouvelle));
    }, "Création de l'invitation impossible");

  const changerAcces = (compte: Compte, actif: boolean) =>
    void operation(async () => {
      const r = await changerAccesCollaborateur(compte.id, actif, identifiantJournal());
      recharger();
      if (!r.ok) {
        erreur(r.message);
        return;
      }
      try {
        await terminerSessionsWifiDuCompte(compte.id, actif);
      } catch (e) {
        erreur(`${r.message} Mise à jour du partage Wi-Fi impossible : ${texteErreur(e)}`);
        return;
      }
      info(r.message);
    }, "Modification de l'accès impossible");

  const valider = (ev: FormEvent) => {
    ev.preventDefault();
    void operation(async () => {
      const r = await validerCodeManuel(codeSaisi);
      if (!r.ok) {
        erreur(r.message);
        return;
      }
      setCodeSaisi('');
      info(r.message);
    }, "Vérification de l'invitation impossible");
  };

  const lien = invitation ? lienAffiche(invitation, serveur) : '';
  const texteInvitation = invitation
    ? messageInvitation(APPLICATION.nom, { ...invitation, lien_local: lien }, nomWifi, shell.compte.nom_complet)
    : '';
  const copier = async (texte: string, succes: string) => {
    if (await copierTexte(texte)) info(succes);
    else erreur(MESSAGE_COPIE_IMPOSSIBLE);
  };
  const whatsApp = async () => {
    if (!invitation) return;
    const r = await envoyerWhatsApp(texteInvitation, invitation.telephone_whatsapp);
    if (r.ok) info(r.message);
    else erreur(r.message);
  };

  const options = (orientation: Orientation): OptionsDocument => ({
    ...contenuDocumentEquipe(comptes ?? [], etatServeurEquipe(), orientation),
    structure: shell.structure,
  });
  const imprimer = () => {
    try {
      info(messageImpression(imprimerDocument(options(ORIENTATION_EQUIPE))));
    } catch {
      erreur(messageImpression(null));
    }
  };

  return (
    <>
      <div className="equipe-entete">
        <h1 className="titre-page masque-sur-telephone">Équipe & Wi-Fi local</h1>
        <div className="rangee-boutons">
          <button
            type="button"
            className="btn btn-secondaire"
            disabled={comptes === null}
            onClick={() => setOrientationApercu(ORIENTATION_EQUIPE)}
          >
            <Icone nom="apercu" />
            Aperçu & PDF A4
          </button>
          <button type="button" className="btn btn-secondaire" disabled={comptes === null} onClick={imprimer}>
            <Icone nom="imprimer" />
            Imprimer
          </button>
        </div>
      </div>

      {message && <CarteMessage message={message.texte} erreur={message.erreur} onFermer={() => setMessage(null)} />}

      {invitation && (
        <BlocInvitation
          invitation={invitation}
          lien={lien}
          message={texteInvitation}
          onCopierLien={() => void copier(lien, MESSAGE_LIEN_COPIE)}
          onCopierMessage={() => void copier(texteInvitation, MESSAGE_INVITATION_COPIEE)}
          onWhatsApp={() => void whatsApp()}
        />
      )}

      <div className="equipe-grille">
        <section className="carte groupe-parametres" aria-labelledby="equipe-creation-titre">
          <h2 id="equipe-creation-titre">Créer un collaborateur & générer son invitation (15 min)</h2>
          <form className="formulaire" onSubmit={creer} noValidate aria-busy={occupe}>
            <div className="grille-champs">
              <Champ id="eq-nom" libelle="Nom complet *" valeur={nomComplet} changer={setNomComplet} />
              <Champ
                id="eq-identifiant"
                libelle="Identifiant *"
                valeur={identifiant}
                changer={setIdentifiant}
                autoCapitalize="none"
                spellCheck={false}
              />
              <Champ
                id="eq-pin"
                libelle="PIN (6 chiffres) *"
                valeur={pin}
                changer={(v) => setPin(filtrerPin(v))}
                className="saisie chiffres"
                type="password"
                inputMode="numeric"
                autoComplete="new-password"
              />
              <Champ
                id="eq-mdp"
                libelle="Mot de passe *"
                valeur={motDePasse}
                changer={setMotDePasse}
                type="password"
                autoComplete="new-password"
                placeholder="6 caractères min."
              />
              <Champ
                id="eq-tel"
                libelle="N° WhatsApp"
                valeur={telephone}
                changer={setTelephone}
                className="saisie chiffres"
                type="tel"
                inputMode="tel"
              />
              <Champ id="eq-wifi" libelle="Nom Wi-Fi" valeur={nomWifi} changer={setNomWifi} />
              <div className="champ pleine-largeur">
                <label htmlFor="eq-role">Rôle</label>
                <select
                  id="eq-role"
                  className="saisie"
                  value={role}
                  onChange={(e) => setRole(e.target.value as RoleCollaborateur)}
                >
                  {OPTIONS_ROLES.map((r) => (
                    <option key={r.code} value={r.code}>
                      {r.optionFormulaire}
                    </option>
                  ))}
                </select>
              </div>
            </div>
            <div className="actions-formulaire">
              <button type="submit" className="btn btn-primaire" disabled={occupe} aria-busy={occupe}>
                {occupe ? <span className="roue" aria-hidden="true" /> : <Icone nom="equipe" />}
                Créer collaborateur & invitation 15 min
              </button>
            </div>
          </form>
        </section>

        <div className="equipe-colonne">
          {CarteWifi && (
            <CarteWifi
              occupe={occupe}
              executer={(action, echec) => void operation(async () => resultat(await action()), echec)}
            />
          )}

          <section className="carte groupe-parametres" aria-labelledby="equipe-code-titre">
            <h2 id="equipe-code-titre">Vérifier un code d'invitation (15 minutes)</h2>
            <form className="equipe-validation" onSubmit={valider} noValidate>
              <input
                className="saisie chiffres equipe-saisie-code"
                aria-label="Code d'invitation à vérifier"
                placeholder="Code à 6 chiffres"
                inputMode="numeric"
                autoComplete="off"
                value={codeSaisi}
                onChange={(e) => setCodeSaisi(filtrerPin(e.target.value))}
              />
              <button type="submit" className="btn btn-primaire" disabled={occupe}>
                <Icone nom="check" />
                Valider l'invitation
              </button>
            </form>
          </section>
        </div>
      </div>

      <section className="carte groupe-parametres" aria-labelledby="equipe-comptes-titre">
        <h2 id="equipe-comptes-titre">Comptes de l'équipe</h2>
        <ComptesEquipe
          comptes={comptes}
          cartes={shell.disposition === 'telephone'}
          occupe={occupe}
          onInviter={inviter}
          onChangerAcces={changerAcces}
        />
      </section>

      <section className="carte groupe-parametres" aria-labelledby="equipe-paquets-titre">
        <h2 id="equipe-paquets-titre">Paquets de synchronisation</h2>
        <p className="groupe-texte">
          Sans Wi-Fi commun, échangez les registres entre deux appareils par un fichier .json ; les fiches modifiées
          des deux côtés sont présentées une à une pour arbitrage.
        </p>
        <div className="rangee-boutons equipe-paquets">
          <CommandesPaquetSync desactive={occupe} onResultat={resultat} />
        </div>
      </section>

      {orientationApercu && (
        <ApercuDocument
          orientation={orientationApercu}
          construire={(orientation) => ({
            options: options(orientation),
            nomFichierPdf: nomFichierEquipe(orientation),
            nomEnregistrement: () => nomFichierEquipe(orientation),
          })}
          onChangerOrientation={setOrientationApercu}
          messageExport={messageExport}
          messageImpression={messageImpression}
          prioriteRetour={PRIORITE_RETOUR.apercu}
          onFermer={() => setOrientationApercu(null)}
        />
      )}
    </>
  );
}
