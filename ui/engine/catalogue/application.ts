// The application's and its publisher's identity.
import { version } from '../../package.json';
import { CACHET_EDITEUR, LOGO_EDITEUR, SIGNATURE_EDITEUR } from './editeur-visuels';

export const APPLICATION = Object.freeze({
  nom: 'OKAPIX Folkora Pro',
  finalite:
    "Chef de troupe d'une compagnie de danse traditionnelle, se produisant lors de cérémonies coutumières, mariages, festivals et réceptions officielles avec des musiciens et danseurs bénévoles ou défrayés : registre des danseurs, chanteurs et batteurs de tam-tam, répertoire des danses du terroir et répétitions, contrats de prestations pour dots, mariages et accueils officiels, inventaire des tambours et costumes en raphia, ainsi que partage transparent des cachets et défraiements.",
  identifiantPaquet: 'com.okapix.folkora',
  version,
  sigleProduit: 'FKR',
  // Ed25519 public keys (raw 32 bytes, unpadded Base64URL) trusted for the update manifest.
  // Two keys so that the signing key can be rotated without breaking installed copies.
  clesPubliquesMaj: Object.freeze([
    'Araca-Wz5WAGPMG3LYYBfRXHFtlVRdwoq5mBAR6nCzs',
    'A-ZfYXEh9FdiJHKwaTyczjCIF6ZVQn3KhDXHg3t-i7Q',
  ] as const),
} as const);

// Publisher identity: certificates, official document mode, header, help and about screens.
// Pictures are PNG data URLs (drawn from assets/medias/editeur/), usable by screens and documents.
export const EDITEUR = Object.freeze({
  mot: 'OKAPIX',
  slogan: 'Des registres simples et sûrs pour les troupes et les associations',
  telephoneSupport: '+242 06 500 00 00',
  telephoneSupportChiffres: '242065000000',
  titreSignataire: 'Le Manager',
  nomSignataire: 'Ghislain Okapi-Ndinga',
  siteWeb: 'https://www.okapix.africa/',
  logo: LOGO_EDITEUR,
  signature: SIGNATURE_EDITEUR,
  cachet: CACHET_EDITEUR,
} as const);
