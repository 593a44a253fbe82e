// Texts and rows of the Wi-Fi card: the server's badge, the toggle and the connected devices.
import { libelleRole } from '../security/accounts';
import type { SessionWifi, StatutServeur } from './protocol';
import { deux } from '../engine/dates';

export const TITRE_CARTE_WIFI = 'Partage Wi-Fi local multi-appareils';
export const TEXTE_CARTE_WIFI =
  'Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via leur navigateur ou QR Code sur le même réseau Wi-Fi.';
export const BOUTON_ARRETER = 'Arrêter le partage Wi-Fi';
export const BOUTON_ACTIVER = 'Activer le partage Wi-Fi local';
export const BADGE_ARRETE = 'Serveur Wi-Fi arrêté';
export const AUCUN_APPAREIL =
  "Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR Code ou son lien d'invitation (15 min).";
export const BOUTON_REVOQUER = 'Révoquer cet appareil';
export const COLONNES_APPAREILS = ['Collaborateur', 'Rôle', 'Appareil', 'Dernière activité', 'Action'] as const;

export const badgeServeur = (
  s: Pick<StatutServeur, 'actif' | 'url_base'>,
): { texte: string; teinte: 'vert' | 'gris' } =>
  s.actif ? { texte: `Actif · ${s.url_base}`, teinte: 'vert' } : { texte: BADGE_ARRETE, teinte: 'gris' };

export const titreAppareils = (nombre: number): string => `Appareils secondaires connectés (${nombre})`;


/** Milliseconds since 1970 as local "HH:MM:SS". */
export function heureLocaleSecondes(ms: number): string {
  const d = new Date(ms);
  return Number.isNaN(d.getTime())
    ? '--:--:--'
    : `${deux(d.getHours())}:${deux(d.getMinutes())}:${deux(d.getSeconds())}`;
}

export interface LigneAppareil {
  readonly session: SessionWifi;
  readonly collaborateur: string;
  readonly role: string;
  readonly appareil: string;
  readonly activite: string;
}

export const ligneAppareil = (s: SessionWifi): LigneAppareil => ({
  session: s,
  collaborateur: `${s.nom_complet} (${s.identifiant})`,
  role: libelleRole(s.role),
  appareil: s.device_label,
  activite: heureLocaleSecondes(s.derniere_activite_ms),
});

/** The label a collaborator's browser gives itself at join and sign-in, from its user agent. */
export function libelleAppareil(agent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent): string {
  const a = agent.toLowerCase();
  if (a.includes('android')) return 'Téléphone / Tablette Android';
  if (a.includes('iphone') || a.includes('ipad') || a.includes('ios')) return 'iPhone / iPad';
  if (a.includes('windows')) return 'Ordinateur Windows';
  if (a.includes('mac')) return 'Ordinateur Mac';
  return 'Navigateur collaborateur';
}
