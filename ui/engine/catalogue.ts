// The application's identity and the five registers, declared as data: the database schema,
// lists, forms, documents and indicators are all generated from these definitions.

import { aujourdhui } from './dates';
import { lireNombre } from './money';
import { CACHET_EDITEUR, LOGO_EDITEUR, SIGNATURE_EDITEUR } from './editeur-visuels';

export const APPLICATION = Object.freeze({
  nom: 'OKAPIX Folkora Pro',
  finalite:
    "Chef de troupe d'une compagnie de danse traditionnelle, se produisant lors de cérémonies coutumières, mariages, festivals et réceptions officielles avec des musiciens et danseurs bénévoles ou défrayés : registre des danseurs, chanteurs et batteurs de tam-tam, répertoire des danses du terroir et répétitions, contrats de prestations pour dots, mariages et accueils officiels, inventaire des tambours et costumes en raphia, ainsi que partage transparent des cachets et défraiements.",
  identifiantPaquet: 'com.okapix.folkora',
  version: '2.1.0',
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

export type TypeChamp =
  'texte' | 'textarea' | 'date' | 'select' | 'statut' | 'montant' | 'entier' | 'calcule';

/** Rule giving the initial value of a field; a code is "{prefixe}-{AAAA}-{nnnn}". */
export type RegleAuto = { readonly kind: 'code'; readonly prefixe: string };

/** Rule computing a "calcule" field: max(0, de − moins). */
export type RegleCalcul = {
  readonly kind: 'difference_positive';
  readonly de: string;
  readonly moins: string;
};

export interface DefinitionChamp {
  readonly cle: string;
  readonly libelle: string;
  readonly type: TypeChamp;
  readonly obligatoire: boolean;
  readonly court: boolean;
  readonly options?: readonly string[];
  readonly auto?: RegleAuto;
  readonly calcule?: RegleCalcul;
}

/** Indicator formulas are data so that they can be serialised, listed and tested. */
export type FormuleIndicateur =
  | { readonly kind: 'somme'; readonly cle: string }
  | { readonly kind: 'compte_statut'; readonly option: string }
  | { readonly kind: 'total' }
  | { readonly kind: 'alerte_stock' };

export interface DefinitionIndicateur {
  readonly libelle: string;
  readonly estMontant?: true;
  readonly formule: FormuleIndicateur;
}

export interface DefinitionDocument {
  readonly id: string;
  readonly nom: string;
  readonly format: 'A4';
  readonly signable: true;
}

export interface TriDefaut {
  readonly colonne: string;
  readonly sens?: 'asc' | 'desc';
}

export type ValeurChamp = string | number;
export type ExempleModule = Readonly<Record<string, ValeurChamp>>;

export interface DefinitionModule {
  readonly id: string;
  readonly nom: string;
  readonly nomCourt: string;
  readonly icone: string;
  readonly table: string;
  readonly objetCentral: string;
  readonly champs: readonly DefinitionChamp[];
  readonly colonnes: readonly string[];
  readonly triDefaut: TriDefaut;
  readonly indicateurs: readonly DefinitionIndicateur[];
  readonly documents: readonly DefinitionDocument[];
  readonly exemples: readonly [ExempleModule, ExempleModule, ExempleModule];
}

/**
 * A stored record: the module's field values (amounts and counts as numbers, the rest as
 * text) plus the store's own keys. Unknown keys from other devices are kept, hence `unknown`.
 */
export interface EnregistrementModule {
  id: string;
  op_uuid: string;
  version_enregistrement: number;
  cree_le: string;
  modifie_le: string;
  est_exemple: boolean;
  est_formation: boolean;
  [cle: string]: unknown;
}

/** Any set of field values: a stored record, a form's values, an imported row. */
export type ValeursEnregistrement = Readonly<Record<string, unknown>>;

const MODULE1: DefinitionModule = {
  id: 'module1',
  nom: 'Danseurs, Musiciens & Troupe',
  nomCourt: 'Artistes',
  icone: 'equipe',
  table: 'membres_troupe_danse',
  objetCentral: 'Membre de la troupe',
  champs: [
    {
      cle: 'matricule_membre',
      libelle: 'Matricule troupe',
      type: 'texte',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'date_adhesion',
      libelle: "Date d'entrée",
      type: 'date',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'nom_artiste',
      libelle: "Nom & Prénom de l'artiste",
      type: 'texte',
      obligatoire: true,
      court: false,
    },
    {
      cle: 'role_artistique',
      libelle: 'Pupitre / Spécialité',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Danseuse / Danseur de ligne',
        'Soliste & Porteur de parure',
        'Maître batteur Ngoma / Tam-tam',
        'Joueur Balafon / Sanza / Flûte',
        'Chanteur soliste & Chœur',
        'Encadreur & Intendant tenues',
      ],
    },
    {
      cle: 'telephone_membre',
      libelle: 'Téléphone / Quartier',
      type: 'texte',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'taille_tenue',
      libelle: 'Taille tenue / Pagne',
      type: 'select',
      obligatoire: true,
      court: true,
      options: ['Taille S', 'Taille M', 'Taille L', 'Taille XL', 'Sur mesure soliste'],
    },
    {
      cle: 'defraiement_sortie',
      libelle: 'Quote-part par sortie',
      type: 'montant',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'statut',
      libelle: 'Statut',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Titulaire défrayé', 'Bénévole actif', 'Apprenti en formation', 'En congé'],
    },
    {
      cle: 'observations',
      libelle: 'Danses maîtrisées & contact familial',
      type: 'textarea',
      obligatoire: false,
      court: false,
    },
  ],
  colonnes: [
    'matricule_membre',
    'nom_artiste',
    'role_artistique',
    'telephone_membre',
    'defraiement_sortie',
    'statut',
  ],
  triDefaut: { colonne: 'nom_artiste', sens: 'asc' },
  indicateurs: [
    {
      libelle: 'Total quote-part par sortie',
      estMontant: true,
      formule: { kind: 'somme', cle: 'defraiement_sortie' },
    },
    {
      libelle: 'Artistes (Titulaire défrayé)',
      formule: { kind: 'compte_statut', option: 'Titulaire défrayé' },
    },
    { libelle: 'Total artistes', formule: { kind: 'total' } },
  ],
  documents: [
    {
      id: 'fiche-membre-registre-troupe-danse-a4',
      nom: "Fiche individuelle d'artiste et registre officiel de la troupe folklorique A4",
      format: 'A4',
      signable: true,
    },
  ],
  exemples: [
    {
      matricule_membre: 'ART-FKR-01',
      date_adhesion: '12/01/2025',
      nom_artiste: 'M. Roch Bikindou',
      role_artistique: 'Maître batteur Ngoma / Tam-tam',
      telephone_membre: '+242 06 111 22 33 · Bacongo',
      taille_tenue: 'Taille L',
      defraiement_sortie: 15000,
      statut: 'Titulaire défrayé',
      observations:
        "Chef d'orchestre percussions · Dirige les appels rythmiques d'entrée des mariés.",
    },
    {
      matricule_membre: 'ART-FKR-02',
      date_adhesion: '05/03/2025',
      nom_artiste: 'Mlle Flore Mabiala',
      role_artistique: 'Soliste & Porteur de parure',
      telephone_membre: '+242 05 444 55 66 · Makélékélé',
      taille_tenue: 'Taille M',
      defraiement_sortie: 15000,
      statut: 'Titulaire défrayé',
      observations: "Chorégraphe adjointe · Spécialiste des danses d'accueil royal et de la dot.",
    },
    {
      matricule_membre: 'ART-FKR-03',
      date_adhesion: '10/09/2026',
      nom_artiste: 'M. Ulrich Koubemba',
      role_artistique: 'Danseuse / Danseur de ligne',
      telephone_membre: '+242 06 777 88 99 · Ouenzé',
      taille_tenue: 'Taille M',
      defraiement_sortie: 5000,
      statut: 'Bénévole actif',
      observations:
        'Étudiant passionné · Indemnité transport forfaitaire lors des sorties du week-end.',
    },
  ],
};

const MODULE2: DefinitionModule = {
  id: 'module2',
  nom: 'Répertoire Chorégraphique & Répétitions',
  nomCourt: 'Répétitions',
  icone: 'calendrier',
  table: 'repetitions_repertoire_danse',
  objetCentral: 'Séance de répétition',
  champs: [
    {
      cle: 'code_repetition',
      libelle: 'N° séance',
      type: 'texte',
      obligatoire: true,
      court: true,
      auto: { kind: 'code', prefixe: 'REP' },
    },
    {
      cle: 'date_repetition',
      libelle: 'Date répétition',
      type: 'date',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'danse_travaillee',
      libelle: 'Tableau ou danse répétée',
      type: 'texte',
      obligatoire: true,
      court: false,
    },
    {
      cle: 'famille_rythmique',
      libelle: 'Occasion coutumière',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Mariage coutumier & Dot',
        'Accueil officiel & Autorités',
        'Danse sacrée & Patrimoine',
        'Réjouissance populaire & Fête',
        'Création scénique Festival',
      ],
    },
    {
      cle: 'lieu_cour',
      libelle: 'Cour / Espace de répétition',
      type: 'texte',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'artistes_presents',
      libelle: 'Effectif présent',
      type: 'entier',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'frais_eau_collation',
      libelle: 'Eau & Collation cour',
      type: 'montant',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'statut',
      libelle: 'Statut',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Tableau prêt', 'Séance tenue', 'À retravailler', 'Programmée'],
    },
    {
      cle: 'observations',
      libelle: 'Alignement des pas, chants & percussions',
      type: 'textarea',
      obligatoire: false,
      court: false,
    },
  ],
  colonnes: [
    'code_repetition',
    'date_repetition',
    'danse_travaillee',
    'famille_rythmique',
    'artistes_presents',
    'statut',
  ],
  triDefaut: { colonne: 'date_repetition', sens: 'desc' },
  indicateurs: [
    {
      libelle: 'Total eau & collation cour',
      estMontant: true,
      formule: { kind: 'somme', cle: 'frais_eau_collation' },
    },
    {
      libelle: 'Répétitions (Tableau prêt)',
      formule: { kind: 'compte_statut', option: 'Tableau prêt' },
    },
    { libelle: 'Total répétitions', formule: { kind: 'total' } },
  ],
  documents: [
    {
      id: 'feuille-presence-repetition-choregraphique-a4',
      nom: 'Feuille de présence de répétition et fiche chorégraphique de la troupe A4',
      format: 'A4',
      signable: true,
    },
  ],
  exemples: [
    {
      code_repetition: 'REP-FKR-01',
      date_repetition: '27/11/2026',
      danse_travaillee: "Entrée solennelle de la Mariée & Chant d'alliance",
      famille_rythmique: 'Mariage coutumier & Dot',
      lieu_cour: 'Cour Siège de la Troupe · Moungali',
      artistes_presents: 16,
      frais_eau_collation: 10000,
      statut: 'Tableau prêt',
      observations: 'Enchaînement de 25 minutes parfait pour la cérémonie de dot de samedi.',
    },
    {
      code_repetition: 'REP-FKR-02',
      date_repetition: '29/11/2026',
      danse_travaillee: "Haie d'honneur aux chasse-mouches & Polyphonies",
      famille_rythmique: 'Accueil officiel & Autorités',
      lieu_cour: 'Esplanade Maison des Jeunes',
      artistes_presents: 18,
      frais_eau_collation: 12000,
      statut: 'Séance tenue',
      observations: "Synchronisation des 4 tambours ngoma validée sur l'arrêt final.",
    },
    {
      code_repetition: 'REP-FKR-03',
      date_repetition: '02/12/2026',
      danse_travaillee: 'Suite folklorique des Trois Terroirs (Spécial Festival)',
      famille_rythmique: 'Création scénique Festival',
      lieu_cour: 'Cour Siège de la Troupe · Moungali',
      artistes_presents: 20,
      frais_eau_collation: 15000,
      statut: 'Programmée',
      observations: 'Répétition générale en tenues de raphia complètes à 16h30.',
    },
  ],
};

const MODULE3: DefinitionModule = {
  id: 'module3',
  nom: 'Prestations, Mariages, Dots & Réceptions',
  nomCourt: 'Prestations',
  icone: 'facture',
  table: 'prestations_ceremonies_danse',
  objetCentral: 'Prestation réservée',
  champs: [
    {
      cle: 'code_prestation',
      libelle: 'N° contrat sortie',
      type: 'texte',
      obligatoire: true,
      court: true,
      auto: { kind: 'code', prefixe: 'PRE' },
    },
    { cle: 'date_sortie', libelle: 'Date cérémonie', type: 'date', obligatoire: true, court: true },
    {
      cle: 'client_famille',
      libelle: 'Famille, Mariés ou Institution',
      type: 'texte',
      obligatoire: true,
      court: false,
    },
    {
      cle: 'nature_ceremonie',
      libelle: "Type d'événement",
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Mariage coutumier / Dot',
        'Réception de mariage civil',
        'Accueil officiel / Protocole',
        'Festival culturel / Foire',
        'Intronisation / Fête village',
        "Veillée d'hommage coutumier",
      ],
    },
    {
      cle: 'lieu_prestation',
      libelle: "Lieu & Heure d'arrivée",
      type: 'texte',
      obligatoire: true,
      court: false,
    },
    {
      cle: 'effectif_deplace',
      libelle: 'Artistes alignés',
      type: 'entier',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'cachet_convenu',
      libelle: 'Cachet global convenu',
      type: 'montant',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'statut',
      libelle: 'Statut',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Prestation assurée', 'Acompte versé (Confirmé)', 'Option bloquée', 'Devis remis'],
    },
    {
      cle: 'observations',
      libelle: 'Nombre de passages, transport bus & restauration troupe',
      type: 'textarea',
      obligatoire: false,
      court: false,
    },
  ],
  colonnes: [
    'code_prestation',
    'date_sortie',
    'client_famille',
    'nature_ceremonie',
    'effectif_deplace',
    'cachet_convenu',
  ],
  triDefaut: { colonne: 'date_sortie', sens: 'desc' },
  indicateurs: [
    {
      libelle: 'Total cachet global convenu',
      estMontant: true,
      formule: { kind: 'somme', cle: 'cachet_convenu' },
    },
    {
      libelle: 'Prestations (Prestation assurée)',
      formule: { kind: 'compte_statut', option: 'Prestation assurée' },
    },
    { libelle: 'Total prestations', formule: { kind: 'total' } },
  ],
  documents: [
    {
      id: 'contrat-prestation-troupe-folklorique-a4',
      nom: "Contrat d'engagement de la troupe traditionnelle et feuille de route A4",
      format: 'A4',
      signable: true,
    },
  ],
  exemples: [
    {
      code_prestation: 'SRT-FKR-01',
      date_sortie: '28/11/2026',
      client_famille: 'Familles Itoua & Samba (Dot de Nadège)',
      nature_ceremonie: 'Mariage coutumier / Dot',
      lieu_prestation: 'Parcelle familiale Mpila · 13h30',
      effectif_deplace: 14,
      cachet_convenu: 250000,
      statut: 'Prestation assurée',
      observations:
        '3 passages dansés (accueil belle-famille, dévoilement mariée, danse finale) + 45 000 FCFA de dons du public.',
    },
    {
      code_prestation: 'SRT-FKR-02',
      date_sortie: '06/12/2026',
      client_famille: 'Protocole Mairie Centrale · Réception Délégation',
      nature_ceremonie: 'Accueil officiel / Protocole',
      lieu_prestation: 'Parvis Hôtel de Ville · 09h00',
      effectif_deplace: 18,
      cachet_convenu: 350000,
      statut: 'Acompte versé (Confirmé)',
      observations: "Coaster de 22 places pris en charge par l'organisateur.",
    },
    {
      code_prestation: 'SRT-FKR-03',
      date_sortie: '19/12/2026',
      client_famille: 'Comité du Festival Annuel des Arts du Terroir',
      nature_ceremonie: 'Festival culturel / Foire',
      lieu_prestation: 'Grande Arène Culturelle · 16h00',
      effectif_deplace: 20,
      cachet_convenu: 300000,
      statut: 'Acompte versé (Confirmé)',
      observations: 'Passage de gala de 30 minutes en clôture de la deuxième journée.',
    },
  ],
};

const MODULE4: DefinitionModule = {
  id: 'module4',
  nom: 'Tambours, Instruments & Tenues de Raphia',
  nomCourt: 'Patrimoine',
  icone: 'inventaire',
  table: 'instruments_tenues_raphia',
  objetCentral: 'Instrument ou lot de tenues',
  champs: [
    {
      cle: 'code_equipement',
      libelle: 'Réf. inventaire',
      type: 'texte',
      obligatoire: true,
      court: true,
      auto: { kind: 'code', prefixe: 'INS' },
    },
    {
      cle: 'date_controle',
      libelle: 'Dernier contrôle',
      type: 'date',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'designation_patrimoine',
      libelle: 'Tambour, instrument ou parure',
      type: 'texte',
      obligatoire: true,
      court: false,
    },
    {
      cle: 'famille_materiel',
      libelle: 'Catégorie',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Tambours Ngoma & Tam-tams',
        'Balafons, Sanzas & Cloches',
        'Jupes & Parures en raphia',
        'Pagnes uniformes de cérémonie',
        'Coiffes, Perles & Grelots',
        'Banderoles & Malles transport',
      ],
    },
    {
      cle: 'responsable_garde',
      libelle: 'Gardien désigné',
      type: 'texte',
      obligatoire: true,
      court: true,
    },
    { cle: 'quantite_stock', libelle: 'Quantité', type: 'entier', obligatoire: true, court: true },
    {
      cle: 'valeur_estimee',
      libelle: 'Valeur du lot',
      type: 'montant',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'statut',
      libelle: 'Statut',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: [
        'Prêt pour sortie',
        'En séchage / Nettoyage',
        'Peau à retendre / Réparer',
        'En commande artisan',
      ],
    },
    {
      cle: 'observations',
      libelle: 'État des peaux, fibres de raphia & rangement',
      type: 'textarea',
      obligatoire: false,
      court: false,
    },
  ],
  colonnes: [
    'code_equipement',
    'designation_patrimoine',
    'famille_materiel',
    'quantite_stock',
    'valeur_estimee',
    'statut',
  ],
  triDefaut: { colonne: 'designation_patrimoine', sens: 'asc' },
  indicateurs: [
    {
      libelle: 'Total valeur du lot',
      estMontant: true,
      formule: { kind: 'somme', cle: 'valeur_estimee' },
    },
    { libelle: 'Articles en alerte stock', formule: { kind: 'alerte_stock' } },
    {
      libelle: 'Patrimoine (Prêt pour sortie)',
      formule: { kind: 'compte_statut', option: 'Prêt pour sortie' },
    },
    { libelle: 'Total patrimoine', formule: { kind: 'total' } },
  ],
  documents: [
    {
      id: 'inventaire-tambours-tenues-raphia-a4',
      nom: 'Inventaire officiel des instruments traditionnels et tenues de raphia A4',
      format: 'A4',
      signable: true,
    },
  ],
  exemples: [
    {
      code_equipement: 'PAT-TAM-01',
      date_controle: '29/11/2026',
      designation_patrimoine: 'Jeu de 5 grands tambours Ngoma en bois rouge sculpté',
      famille_materiel: 'Tambours Ngoma & Tam-tams',
      responsable_garde: 'M. Roch Bikindou',
      quantite_stock: 5,
      valeur_estimee: 275000,
      statut: 'Prêt pour sortie',
      observations:
        'Peaux traitées et housses imperméables vérifiées avant la saison des mariages.',
    },
    {
      code_equipement: 'PAT-RAP-02',
      date_controle: '29/11/2026',
      designation_patrimoine: 'Ensemble complet 20 jupes en raphia tressé & brassards',
      famille_materiel: 'Jupes & Parures en raphia',
      responsable_garde: 'Mlle Flore Mabiala',
      quantite_stock: 20,
      valeur_estimee: 320000,
      statut: 'Prêt pour sortie',
      observations: 'Aérées au soleil après la prestation de Mpila et rangées en malles ventilées.',
    },
    {
      code_equipement: 'PAT-GRL-03',
      date_controle: '29/11/2026',
      designation_patrimoine: '18 paires de grelots de chevilles, chasse-mouches & colliers cauris',
      famille_materiel: 'Coiffes, Perles & Grelots',
      responsable_garde: 'Intendance Troupe',
      quantite_stock: 18,
      valeur_estimee: 145000,
      statut: 'Prêt pour sortie',
      observations: 'Comptage systématique au départ et au retour de chaque cérémonie.',
    },
  ],
};

const MODULE5: DefinitionModule = {
  id: 'module5',
  nom: 'Cachets, Défraiements & Caisse Troupe',
  nomCourt: 'Caisse Troupe',
  icone: 'banque',
  table: 'caisse_defraiements_troupe_danse',
  objetCentral: 'Opération de caisse',
  champs: [
    {
      cle: 'code_operation',
      libelle: 'N° reçu / bordereau',
      type: 'texte',
      obligatoire: true,
      court: true,
      auto: { kind: 'code', prefixe: 'ENT' },
    },
    {
      cle: 'date_reglement',
      libelle: 'Date opération',
      type: 'date',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'tiers_concerne',
      libelle: 'Famille cliente, Institution ou Équipe',
      type: 'texte',
      obligatoire: true,
      court: false,
    },
    {
      cle: 'nature_mouvement',
      libelle: 'Nature financière',
      type: 'select',
      obligatoire: true,
      court: true,
      options: [
        'Cachet cérémonie / Mariage',
        "Dons & Pourboires d'arène",
        'Partage défraiements artistes',
        'Location minibus déplacement',
        'Entretien tambours & Raphia',
      ],
    },
    {
      cle: 'canal_paiement',
      libelle: 'Mode de règlement',
      type: 'select',
      obligatoire: true,
      court: true,
      options: ['Espèces contre reçu', 'Mobile Money', 'Virement / Mandat officiel'],
    },
    {
      cle: 'montant_attendu',
      libelle: 'Montant convenu',
      type: 'montant',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'montant_verse',
      libelle: 'Somme encaissée/versée',
      type: 'montant',
      obligatoire: true,
      court: true,
    },
    {
      cle: 'reste_a_payer',
      libelle: 'Reste à régler',
      type: 'calcule',
      obligatoire: false,
      court: true,
      calcule: { kind: 'difference_positive', de: 'montant_attendu', moins: 'montant_verse' },
    },
    {
      cle: 'statut',
      libelle: 'Statut',
      type: 'statut',
      obligatoire: true,
      court: true,
      options: ['Soldé', 'Acompte encaissé', 'Défraiements émargés', 'En attente solde'],
    },
    {
      cle: 'observations',
      libelle: 'Part retenue caisse troupe & émargements',
      type: 'textarea',
      obligatoire: false,
      court: false,
    },
  ],
  colonnes: [
    'code_operation',
    'date_reglement',
    'tiers_concerne',
    'montant_attendu',
    'montant_verse',
    'reste_a_payer',
  ],
  triDefaut: { colonne: 'date_reglement', sens: 'desc' },
  indicateurs: [
    {
      libelle: 'Total encaissé',
      estMontant: true,
      formule: { kind: 'somme', cle: 'montant_verse' },
    },
    {
      libelle: 'Reste à recouvrer',
      estMontant: true,
      formule: { kind: 'somme', cle: 'reste_a_payer' },
    },
    { libelle: 'Caisse Troupe (Soldé)', formule: { kind: 'compte_statut', option: 'Soldé' } },
    { libelle: 'Total caisse troupe', formule: { kind: 'total' } },
  ],
  documents: [
    {
      id: 'bordereau-cachet-defraiements-troupe-danse-a4',
      nom: 'Reçu de prestation et bordereau de répartition des défraiements de la troupe A4',
      format: 'A4',
      signable: true,
    },
  ],
  exemples: [
    {
      code_operation: 'CAI-FKR-01',
      date_reglement: '28/11/2026',
      tiers_concerne: 'Familles Itoua & Samba (Dot Mpila)',
      nature_mouvement: 'Cachet cérémonie / Mariage',
      canal_paiement: 'Espèces contre reçu',
      montant_attendu: 250000,
      montant_verse: 250000,
      statut: 'Soldé',
      observations:
        'Acompte 100 000 FCFA à la réservation + solde 150 000 FCFA remis en fin de cérémonie.',
    },
    {
      code_operation: 'CAI-FKR-02',
      date_reglement: '28/11/2026',
      tiers_concerne: '14 danseurs et musiciens alignés à Mpila',
      nature_mouvement: 'Partage défraiements artistes',
      canal_paiement: 'Espèces contre reçu',
      montant_attendu: 170000,
      montant_verse: 170000,
      statut: 'Défraiements émargés',
      observations:
        '170 000 FCFA distribués aux artistes, 35 000 FCFA bus et 45 000 FCFA mis en caisse costumes.',
    },
    {
      code_operation: 'CAI-FKR-03',
      date_reglement: '30/11/2026',
      tiers_concerne: 'Protocole Mairie Centrale (Réception du 06/12)',
      nature_mouvement: 'Cachet cérémonie / Mariage',
      canal_paiement: 'Mobile Money',
      montant_attendu: 350000,
      montant_verse: 175000,
      statut: 'Acompte encaissé',
      observations:
        "Avance de 50 % reçue, solde de 175 000 FCFA payable à l'issue de l'accueil officiel.",
    },
  ],
};

export const CATALOGUE: readonly DefinitionModule[] = Object.freeze([
  MODULE1,
  MODULE2,
  MODULE3,
  MODULE4,
  MODULE5,
]);

export function moduleParId(id: string): DefinitionModule | undefined {
  return CATALOGUE.find((m) => m.id === id);
}

export function moduleParTable(table: string): DefinitionModule | undefined {
  return CATALOGUE.find((m) => m.table === table);
}

export function champParCle(module: DefinitionModule, cle: string): DefinitionChamp | undefined {
  return module.champs.find((c) => c.cle === cle);
}

/** The module's status field: the first field of type "statut" (every module has one). */
export function champStatut(module: DefinitionModule): DefinitionChamp {
  const champ = module.champs.find((c) => c.type === 'statut');
  if (!champ) throw new Error(`Le module ${module.id} n'a pas de champ statut.`);
  return champ;
}

/** "{prefixe}-{year}-{last four digits of the time in ms}"; codes are not unique by design. */
export function genererCode(prefixe: string, maintenant: Date = new Date()): string {
  const annee = String(maintenant.getFullYear()).padStart(4, '0');
  const fin = String(Math.abs(maintenant.getTime()) % 10000).padStart(4, '0');
  return `${prefixe}-${annee}-${fin}`;
}

/** Initial value of a field in a new record. */
export function valeurInitiale(champ: DefinitionChamp, maintenant: Date = new Date()): string {
  if (champ.auto) return genererCode(champ.auto.prefixe, maintenant);
  if (champ.type === 'date') return aujourdhui(maintenant);
  if ((champ.type === 'select' || champ.type === 'statut') && champ.options?.length) {
    return champ.options[0];
  }
  return '';
}

export function evaluerCalcul(regle: RegleCalcul, valeurs: ValeursEnregistrement): number {
  switch (regle.kind) {
    case 'difference_positive':
      return Math.max(0, lireNombre(valeurs[regle.de]) - lireNombre(valeurs[regle.moins]));
  }
}

/** Returns a copy of the values with every "calcule" field of the module recomputed. */
export function calculerChamps<T extends ValeursEnregistrement>(
  module: DefinitionModule,
  valeurs: T,
): T {
  const resultat: Record<string, unknown> = { ...valeurs };
  for (const champ of module.champs) {
    if (champ.type === 'calcule' && champ.calcule) {
      resultat[champ.cle] = evaluerCalcul(champ.calcule, valeurs);
    }
  }
  return resultat as T;
}

// Status a record may carry only when it came by CSV import or from another device.
const STATUT_ANNULE = 'Annulée';
const STATUT_STOCK_BAS = 'Stock bas';

export function calculerIndicateur(
  indicateur: DefinitionIndicateur,
  enregistrements: readonly ValeursEnregistrement[],
): number {
  const formule = indicateur.formule;
  switch (formule.kind) {
    case 'somme':
      return enregistrements
        .filter((e) => e.statut !== STATUT_ANNULE)
        .reduce((total, e) => total + lireNombre(e[formule.cle]), 0);
    case 'compte_statut':
      return enregistrements.filter((e) => e.statut === formule.option).length;
    case 'total':
      return enregistrements.length;
    case 'alerte_stock':
      return enregistrements.filter(
        (e) =>
          e.statut === STATUT_STOCK_BAS ||
          lireNombre(e.quantite_stock) <= lireNombre(e.seuil_alerte),
      ).length;
  }
}
