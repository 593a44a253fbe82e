// The invitation on display: its code, exact link, ready-made message, the ways to pass
// them on, and the QR code of the link for the collaborator's phone.
import { useMemo } from 'react';
import { Icone } from '../kit/Icone';
import type { Invitation } from './invitations';
import { genererQrSvg } from './qr';

/** The QR symbol is drawn for 200 px and shown at 176 px on a white square. */
const QR_GENERE_PX = 200;
const QR_AFFICHE_PX = 176;

export function BlocInvitation({
  invitation,
  lien,
  message,
  onCopierLien,
  onCopierMessage,
  onWhatsApp,
}: {
  invitation: Invitation;
  /** The link as shown (rebuilt on the Wi-Fi server's address while it runs). */
  lien: string;
  message: string;
  onCopierLien: () => void;
  onCopierMessage: () => void;
  onWhatsApp: () => void;
}) {
  const qr = useMemo(() => genererQrSvg(lien, QR_GENERE_PX), [lien]);
  return (
    <section className="carte equipe-invitation" aria-labelledby="equipe-invitation-titre">
      <div className="equipe-invitation-texte">
        <h2 id="equipe-invitation-titre" className="carte-titre">
          Invitation de {invitation.nom_complet} ({invitation.identifiant})
        </h2>
        <p className="equipe-code-ligne">
          Code d'invitation 15 minutes : <strong className="equipe-code chiffres">{invitation.code}</strong>
        </p>
        <p className="equipe-lien-ligne">
          Lien exact : <span className="equipe-lien">{lien}</span>
        </p>
        <div className="equipe-message" role="region" aria-label="Message d'invitation" tabIndex={0}>
          {message}
        </div>
        <div className="rangee-boutons equipe-invitation-actions">
          <button type="button" className="btn btn-secondaire" onClick={onCopierLien}>
            <Icone nom="copier" />
            Copier le lien
          </button>
          <button type="button" className="btn btn-secondaire" onClick={onCopierMessage}>
            <Icone nom="copier" />
            Copier l'invitation
          </button>
          <button type="button" className="btn btn-primaire" onClick={onWhatsApp}>
            Envoyer sur WhatsApp
          </button>
        </div>
      </div>
      <figure className="equipe-qr">
        <div className="equipe-qr-fond">
          <img
            src={qr}
            width={QR_AFFICHE_PX}
            height={QR_AFFICHE_PX}
            alt={`QR Code invitation ${invitation.code}`}
          />
        </div>
        <figcaption>Scanner pour rejoindre</figcaption>
      </figure>
    </section>
  );
}
