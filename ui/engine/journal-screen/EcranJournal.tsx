// The audit journal screen: the newest entries, their fingerprints, the verification of the
// whole chain and the A4 document of the listed entries.
import { useEffect, useRef, useState } from 'react';
import { imprimerDocument } from '../../documents/html';
import { ApercuDocument } from '../../documents/ApercuDocument';
import type { Orientation } from '../../documents/layout';
import { verifierJournal, type EntreeJournal } from '../journal';
import { CarteMessage } from '../../kit/CarteMessage';
import { PRIORITE_RETOUR, useShell } from '../../kit/contexte';
import { Icone } from '../../kit/Icone';
import {
  COLONNES_JOURNAL,
  DUREE_COPIE_MS,
  empreinteCourte,
  formaterHorodatage,
  infobulleEmpreinte,
  messageVerification,
} from './affichage';
import {
  messageExportJournal,
  messageImpressionJournal,
  nomFichierJournal,
  optionsDocumentJournal,
  ORIENTATION_JOURNAL,
} from './document';
import { chargerDernieresEntrees } from './lecture';
import { copierTexte } from '../../kit/presse-papiers';
import './journal.css';
import { useChargement } from '../../kit/useChargement';
import { texteErreur } from '../erreurs';
import { EnteteTable } from '../../kit/EnteteTable';

interface Verification {
  readonly intact: boolean;
  readonly message: string;
}

interface Message {
  readonly texte: string;
  readonly erreur: boolean;
}


function BoutonEmpreinte({ hash }: { hash: string }) {
  const [etat, setEtat] = useState<'repos' | 'copie' | 'echec'>('repos');
  const minuterie = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(minuterie.current), []);

  const copier = async () => {
    const ok = await copierTexte(hash);
    setEtat(ok ? 'copie' : 'echec');
    clearTimeout(minuterie.current);
    minuterie.current = setTimeout(() => setEtat('repos'), DUREE_COPIE_MS);
  };

  const infobulle = infobulleEmpreinte(hash);
  return (
    <button type="button" className="btn-empreinte" title={infobulle} aria-label={infobulle} onClick={copier}>
      <code className="chiffres">{empreinteCourte(hash)}</code>
      <span className="empreinte-etat" aria-live="polite">
        {etat === 'copie' ? 'Copié' : etat === 'echec' ? 'Copie impossible' : <Icone nom="copier" taille="petite" />}
      </span>
    </button>
  );
}

export function EcranJournal() {
  const shell = useShell();
  const [entrees, setEntrees] = useState<EntreeJournal[] | null>(null);
  const [verification, setVerification] = useState<Verification | null>(null);
  const [verificationEnCours, setVerificationEnCours] = useState(false);
  // The document's orientation while the viewer is open (null: closed); the choice is not stored.
  const [orientationApercu, setOrientationApercu] = useState<Orientation | null>(null);
  const [message, setMessage] = useState<Message | null>(null);

  // Loaded once when the screen opens; not refreshed while it stays open.
  useChargement(
    chargerDernieresEntrees,
    setEntrees,
    (e) => {
      setEntrees([]);
      setMessage({ texte: `Lecture du journal impossible : ${texteErreur(e)}`, erreur: true });
    },
    [],
  );

  const liste = entrees ?? [];
  const vide = liste.length === 0;
  const options = (orientation: Orientation = ORIENTATION_JOURNAL) =>
    optionsDocumentJournal(liste, shell.structure, verification?.message ?? null, orientation);

  const verifier = async () => {
    setVerificationEnCours(true);
    try {
      const resultat = await verifierJournal();
      setVerification({ intact: resultat.intact, message: messageVerification(resultat) });
    } catch (e) {
      setMessage({ texte: `Vérification impossible : ${texteErreur(e)}`, erreur: true });
    } finally {
      setVerificationEnCours(false);
    }
  };

  const imprimer = () => {
    try {
      const resultat = imprimerDocument(options());
      setMessage({ texte: messageImpressionJournal(resultat), erreur: !resultat.ok });
    } catch {
      setMessage({ texte: messageImpressionJournal(null), erreur: true });
    }
  };

  return (
    <>
      <div className="journal-entete">
        <h1 className="titre-page masque-sur-telephone">Journal d'audit SHA-256</h1>
        <div className="rangee-boutons">
          <button type="button" className="btn btn-secondaire" disabled={vide} onClick={() => setOrientationApercu(ORIENTATION_JOURNAL)}>
            <Icone nom="apercu" />
            Aperçu & PDF A4
          </button>
          <button type="button" className="btn btn-secondaire" disabled={vide} onClick={imprimer}>
            <Icone nom="imprimer" />
            Imprimer
          </button>
          <button
            type="button"
            className="btn btn-primaire"
            disabled={verificationEnCours}
            aria-busy={verificationEnCours}
            onClick={verifier}
          >
            {verificationEnCours ? <span className="roue" aria-hidden="true" /> : <Icone nom="journal" />}
            Vérifier l'intégrité SHA-256
          </button>
        </div>
      </div>

      {verification && (
        <div className={`journal-verification ${verification.intact ? 'intacte' : 'anomalie'}`} role="status">
          <Icone nom={verification.intact ? 'check' : 'alerte'} />
          <p>{verification.message}</p>
        </div>
      )}

      {message && (
        <CarteMessage message={message.texte} erreur={message.erreur} onFermer={() => setMessage(null)} />
      )}

      <div className="journal-table-cadre">
        <table className="journal-table">
          <EnteteTable colonnes={COLONNES_JOURNAL} />
          <tbody>
            {entrees === null ? (
              <tr className="journal-ligne-info">
                <td colSpan={COLONNES_JOURNAL.length}>Chargement du journal…</td>
              </tr>
            ) : vide ? (
              <tr className="journal-ligne-info">
                <td colSpan={COLONNES_JOURNAL.length}>Aucune opération enregistrée dans le journal.</td>
              </tr>
            ) : (
              liste.map((e) => (
                <tr key={e.id}>
                  <td data-libelle={COLONNES_JOURNAL[0]} className="chiffres journal-horodatage">
                    {formaterHorodatage(e.horodatage)}
                  </td>
                  <td data-libelle={COLONNES_JOURNAL[1]}>{e.utilisateur}</td>
                  <td data-libelle={COLONNES_JOURNAL[2]} className="journal-action">
                    {e.action}
                  </td>
                  <td data-libelle={COLONNES_JOURNAL[3]} className="journal-cible">
                    {e.cible}
                  </td>
                  <td data-libelle={COLONNES_JOURNAL[4]}>
                    <BoutonEmpreinte hash={e.hash_courant} />
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>

      {orientationApercu && (
        <ApercuDocument
          orientation={orientationApercu}
          construire={(orientation) => ({
            options: options(orientation),
            nomFichierPdf: nomFichierJournal(orientation),
            nomEnregistrement: () => nomFichierJournal(orientation),
          })}
          onChangerOrientation={setOrientationApercu}
          messageExport={messageExportJournal}
          messageImpression={messageImpressionJournal}
          prioriteRetour={PRIORITE_RETOUR.apercu}
          onFermer={() => setOrientationApercu(null)}
        />
      )}
    </>
  );
}
