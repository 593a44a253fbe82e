// The Wi-Fi sharing wire in one place: what the host's native commands answer, what the LAN
// server's HTTP API takes and answers, and the refusal texts it sends. The host's C++ is the
// authority; protocol.test.ts runs the real server program and checks its answers against
// the guards below. Nothing parsed from outside is used before a guard accepted it.
import type { EnregistrementModule } from '../engine/catalogue';
import type { Tombstone } from '../engine/store';
import type { Compte } from '../security/accounts';
import type { Invitation } from '../security/invitations';

/** The port the server tries first (then the next nine, then any free one). */
export const PORT_WIFI_DEFAUT = 47820;

// ---------------------------------------------------------------- shapes

/** A collaborator session as the host's status and pull list it (`token` is the owner's revocation handle). */
export interface SessionWifi {
  readonly token: string;
  readonly compte_id: string;
  readonly identifiant: string;
  readonly nom_complet: string;
  readonly role: string;
  readonly device_label: string;
  readonly cree_le_ms: number;
  readonly derniere_activite_ms: number;
  readonly expire_le_ms: number;
  readonly revoquee: boolean;
}

/** Status object of `demarrer_serveur_wifi` and `etat_serveur_wifi`. */
export interface StatutServeur {
  readonly actif: boolean;
  readonly ip: string;
  readonly port: number;
  /** "http://ip:port" while running, else "". */
  readonly url_base: string;
  readonly sessions: readonly SessionWifi[];
  readonly revision: number;
  /** The last state file write's error ("" when it succeeded). */
  readonly erreur_etat: string;
}

/** The main device's data as published to the server (every member optional on the wire). */
export interface Instantane {
  readonly app_nom: string;
  readonly app_version: string;
  readonly identifiant_paquet: string;
  /** The organisation settings (the server reads only `nomOrganisme`). */
  readonly structure: object;
  readonly comptes: readonly Compte[];
  readonly invitations: readonly Invitation[];
  readonly tables: Readonly<Record<string, readonly EnregistrementModule[]>>;
  readonly tombstones: readonly Tombstone[];
}

/** A record on the wire: any object with a non-empty `id`. */
export type EnregistrementFil = Readonly<Record<string, unknown>> & { readonly id: string };

/** Body of POST /api/wifi/mutate. */
export type MutationDemandee =
  | {
      readonly type: 'upsert';
      readonly table: string;
      readonly op_uuid: string;
      readonly record: EnregistrementFil;
      readonly base_version?: number;
      readonly force?: boolean;
      readonly cree_le?: string;
    }
  | {
      readonly type: 'delete';
      readonly table: string;
      readonly op_uuid: string;
      readonly id: string;
      readonly cree_le?: string;
    };

/** An accepted change waiting in the server's queue, as the pull delivers it. */
export type MutationEnFile =
  | {
      readonly op_uuid: string;
      readonly type: 'upsert';
      readonly table: string;
      readonly record: EnregistrementFil;
      readonly utilisateur?: string;
      /**
       * `version_enregistrement` of the server's copy the change was accepted on (0: the
       * server did not have the record). Missing only in a queue saved before it was kept.
       */
      readonly version_base?: number;
    }
  | {
      readonly op_uuid: string;
      readonly type: 'delete';
      readonly table: string;
      readonly id: string;
      readonly utilisateur?: string;
    };

/**
 * A first access's credential change the server holds for one account until the main
 * device's own list has taken it: laid on the local account only while that account still
 * has the salt it had before (`sel_hex_precedent`).
 */
export interface MajCompte {
  readonly id: string;
  readonly sel_hex: string;
  readonly pin_hash_hex: string;
  readonly mot_de_passe_hash_hex: string;
  readonly premier_acces: false;
  readonly sel_hex_precedent: string;
}

/** An invitation status reached on the server; it only ever moves forward. */
export interface MajInvitation {
  readonly code: string;
  readonly statut: string;
}

/**
 * Result of `tirer_mutations_wifi`: the server's queue, kept there until confirmed.
 * `mutations` stays a list of unknown elements: each is checked with `estMutationEnFile`
 * when settled, and one that fits no kind is kept aside alone.
 */
export interface Tirage {
  readonly mutations: readonly unknown[];
  readonly comptes_maj: readonly MajCompte[] | null;
  readonly invitations_maj: readonly MajInvitation[] | null;
  readonly sessions: readonly SessionWifi[];
  readonly revision: number;
  readonly erreur_etat: string;
}

/** Result of `confirmer_mutations_wifi` (and of `confirmer` on the server-only program's input). */
export interface ReponseConfirmation {
  readonly ok: true;
  /** Entries still queued. */
  readonly restantes: number;
  readonly erreur_etat: string;
}

/** Result of `maj_snapshot_wifi`. */
export interface ReponsePublication {
  readonly ok: true;
  readonly revision: number;
}

/** An account as a collaborator may see it (no salt, no hashes). */
export type ComptePublic = Readonly<Record<string, unknown>> & {
  readonly id: string;
  readonly identifiant: string;
};

export interface InfoServeur {
  readonly mode_principal: true;
  readonly app_nom: string;
  readonly app_version: string;
  readonly structure_nom: string;
  readonly revision: number;
}

export interface ReponseSel {
  readonly ok: true;
  readonly sel_hex: string;
  readonly a_mot_de_passe: boolean;
  readonly premier_acces: boolean;
}

export interface DemandeRejoindre {
  readonly code: string;
  readonly device_label: string;
}

export interface ReponseRejoindre {
  readonly ok: true;
  readonly identifiant: string;
  readonly nom_complet: string;
  readonly role: string;
  readonly premier_acces: boolean;
  readonly a_mot_de_passe: boolean;
  readonly sel_hex: string;
}

export interface DemandeConnexion {
  readonly identifiant: string;
  readonly pin_hash_hex: string;
  readonly mot_de_passe_hash_hex: string;
  readonly code_invite?: string;
  readonly nouveau_sel_hex?: string;
  readonly nouveau_pin_hash_hex?: string;
  readonly nouveau_mdp_hash_hex?: string;
  readonly device_label: string;
}

export interface ReponseConnexion {
  readonly ok: true;
  readonly token: string;
  readonly compte: ComptePublic;
  readonly structure: Readonly<Record<string, unknown>>;
  readonly revision: number;
}

export interface ReponseInstantane {
  readonly ok: true;
  readonly revision: number;
  readonly structure: Readonly<Record<string, unknown>>;
  readonly compte: ComptePublic;
  readonly tables: Readonly<Record<string, readonly EnregistrementFil[]>>;
  readonly tombstones: readonly Tombstone[];
}

export type ReponseMutation =
  | { readonly ok: true; readonly record: EnregistrementFil; readonly revision: number }
  | { readonly ok: true; readonly idempotent: true; readonly revision: number }
  | { readonly ok: true; readonly revision: number };

export interface ReponseDeconnexion {
  readonly ok: true;
}

/** A refusal of the API (every status other than 200). */
export interface Refus {
  readonly ok: false;
  readonly erreur: string;
}

/** 409 of an upsert whose base version is older than the stored one. */
export interface Conflit extends Refus {
  readonly conflict: true;
  readonly current: EnregistrementFil;
  readonly revision: number;
}

/** Every endpoint: its method, what it takes and what it answers on 200. */
export interface RoutesApi {
  '/api/wifi/info': { methode: 'GET'; demande: null; reponse: InfoServeur };
  '/api/wifi/salt': { methode: 'GET'; demande: null; reponse: ReponseSel };
  '/api/wifi/rejoindre': { methode: 'POST'; demande: DemandeRejoindre; reponse: ReponseRejoindre };
  '/api/wifi/login': { methode: 'POST'; demande: DemandeConnexion; reponse: ReponseConnexion };
  '/api/wifi/snapshot': { methode: 'GET'; demande: null; reponse: ReponseInstantane };
  '/api/wifi/mutate': { methode: 'POST'; demande: MutationDemandee; reponse: ReponseMutation };
  '/api/wifi/logout': { methode: 'POST'; demande: null; reponse: ReponseDeconnexion };
}
export type CheminApi = keyof RoutesApi;

// ---------------------------------------------------------------- refusal texts

/** The server's refusal texts, exactly as it sends them. */
export const REFUS = Object.freeze({
  jetonManquant: 'Jeton de session manquant.',
  sessionInconnue: 'Session inconnue ou expirée.',
  sessionRevoquee: 'Session révoquée par le Propriétaire.',
  sessionExpiree24h: 'Session expirée (durée maximale de 24 heures atteinte).',
  sessionInactive: "Session expirée après 5 minutes d'inactivité.",
  compteSessionIntrouvable: 'Compte collaborateur introuvable.',
  compteRevoque: 'Ce compte a été révoqué par le Propriétaire.',
  selIntrouvable: "Identifiant collaborateur introuvable sur l'appareil maître.",
  inviteIntrouvable: "Code d'invitation introuvable sur l'appareil maître.",
  inviteUtilisee: 'Cette invitation a déjà été utilisée.',
  inviteAnnulee: 'Cette invitation a été annulée.',
  inviteExpiree: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.',
  inviteCompteIntrouvable: 'Compte collaborateur associé introuvable.',
  inviteCompteRevoque: 'Ce compte collaborateur a été révoqué.',
  connexionIdentifiantInconnu: "Identifiant introuvable sur l'appareil maître.",
  connexionCompteRevoque: 'Ce compte collaborateur a été révoqué par le Propriétaire.',
  pinIncorrect: 'Code PIN incorrect.',
  motDePasseIncorrect: 'Mot de passe incorrect.',
  premierAcces:
    'Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre nouveau PIN à 6 chiffres.',
  roleLecteur: 'Rôle Lecteur : accès strictement en lecture seule.',
  roleOperateurSuppression: 'Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.',
  mutationIncomplete: 'Paramètres de mutation incomplets (table/op_uuid).',
  typeInconnu: 'Type de mutation inconnu.',
  enregistrementManquant: 'Enregistrement manquant.',
  identifiantEnregistrementManquant: "Identifiant d'enregistrement manquant.",
  conflitVersion: 'Conflit de version : cette fiche a été modifiée ailleurs.',
  identifiantSuppressionManquant: 'Identifiant à supprimer manquant.',
  compteSansWifi:
    "Le compte Propriétaire ne se connecte pas par le Wi-Fi : créez un compte Gestionnaire pour utiliser l'application sur un téléphone.",
  tableInconnue: "Table inconnue sur l'appareil maître.",
  ficheTropVolumineuse: 'Fiche trop volumineuse (256 Kio au plus).',
} as const);
export type RaisonRefus = (typeof REFUS)[keyof typeof REFUS];

/** The refusals that end a collaborator's session (every 401 of snapshot and mutate). */
export const REFUS_SESSION: readonly RaisonRefus[] = Object.freeze([
  REFUS.jetonManquant,
  REFUS.sessionInconnue,
  REFUS.sessionRevoquee,
  REFUS.sessionExpiree24h,
  REFUS.sessionInactive,
  REFUS.compteSessionIntrouvable,
  REFUS.compteRevoque,
]);

/** Prefixes of the native commands' error texts (a space and the system's text follow). */
export const ERREURS_NATIVES = Object.freeze({
  portIndisponible: "Impossible d'ouvrir le port Wi-Fi local :",
  adresseIndisponible: 'Adresse locale indisponible :',
  socketImpossible: 'Configuration socket impossible :',
  instantaneInvalide: 'Snapshot JSON invalide :',
  etatNonEcrit: "Écriture de l'état Wi-Fi impossible :",
} as const);

/** `confirmer_mutations_wifi`'s answer to an `op_uuids` text that is not a list of texts. */
export const ERREUR_CONFIRMATION_INVALIDE = "Confirmation Wi-Fi invalide : liste d'op_uuid attendue.";

export const estRaisonRefus = (texte: unknown): texte is RaisonRefus =>
  typeof texte === 'string' && (Object.values(REFUS) as string[]).includes(texte);

// ---------------------------------------------------------------- guards

type Objet = Record<string, unknown>;

export const estObjet = (v: unknown): v is Objet => typeof v === 'object' && v !== null && !Array.isArray(v);
const estTexte = (v: unknown): v is string => typeof v === 'string';
const estTexteNonVide = (v: unknown): v is string => typeof v === 'string' && v !== '';
const estEntier = (v: unknown): v is number => Number.isSafeInteger(v) && (v as number) >= 0;
const estBooleen = (v: unknown): v is boolean => typeof v === 'boolean';
const listeDe = <T>(v: unknown, garde: (e: unknown) => e is T): v is T[] => Array.isArray(v) && v.every(garde);

/** Members that must be there with these kinds. */
function membres(v: unknown, attendus: Readonly<Record<string, (m: unknown) => boolean>>): v is Objet {
  return estObjet(v) && Object.entries(attendus).every(([cle, garde]) => garde(v[cle]));
}

export const estEnregistrementFil = (v: unknown): v is EnregistrementFil => estObjet(v) && estTexteNonVide(v.id);

/** An account record as the main device stores it (the server hands them back whole). */
export const estCompteFil = (v: unknown): v is Compte => membres(v, { id: estTexteNonVide, identifiant: estTexte });

/** An invitation record as the main device stores it. */
export const estInvitationFil = (v: unknown): v is Invitation => membres(v, { code: estTexte, statut: estTexte });

export const estTombstone = (v: unknown): v is Tombstone => membres(v, { table: estTexte, id: estTexte });

export const estSessionWifi = (v: unknown): v is SessionWifi =>
  membres(v, {
    token: estTexteNonVide,
    compte_id: estTexte,
    identifiant: estTexte,
    nom_complet: estTexte,
    role: estTexte,
    device_label: estTexte,
    cree_le_ms: estEntier,
    derniere_activite_ms: estEntier,
    expire_le_ms: estEntier,
    revoquee: estBooleen,
  });

export const estStatutServeur = (v: unknown): v is StatutServeur =>
  membres(v, {
    actif: estBooleen,
    ip: estTexte,
    port: (p) => estEntier(p) && (p as number) <= 65535,
    url_base: estTexte,
    sessions: (s) => listeDe(s, estSessionWifi),
    revision: estEntier,
    erreur_etat: estTexte,
  });

export const estMutationEnFile = (v: unknown): v is MutationEnFile => {
  if (!membres(v, { op_uuid: estTexteNonVide, table: estTexteNonVide })) return false;
  if (v.utilisateur !== undefined && !estTexte(v.utilisateur)) return false;
  if (v.type === 'upsert') {
    return estEnregistrementFil(v.record) && (v.version_base === undefined || estEntier(v.version_base));
  }
  if (v.type === 'delete') return estTexteNonVide(v.id);
  return false;
};

export const estMajCompte = (v: unknown): v is MajCompte =>
  membres(v, {
    id: estTexteNonVide,
    sel_hex: estTexteNonVide,
    pin_hash_hex: estTexte,
    mot_de_passe_hash_hex: estTexte,
    premier_acces: (p) => p === false,
    sel_hex_precedent: estTexte,
  });

export const estMajInvitation = (v: unknown): v is MajInvitation =>
  membres(v, { code: estTexteNonVide, statut: estTexteNonVide });

const nulOuListe =
  <T>(garde: (e: unknown) => e is T) =>
  (v: unknown): boolean =>
    v === null || listeDe(v, garde);

export const estTirage = (v: unknown): v is Tirage =>
  membres(v, {
    mutations: Array.isArray,
    comptes_maj: nulOuListe(estMajCompte),
    invitations_maj: nulOuListe(estMajInvitation),
    sessions: (s) => listeDe(s, estSessionWifi),
    revision: estEntier,
    erreur_etat: estTexte,
  });

export const estReponseConfirmation = (v: unknown): v is ReponseConfirmation =>
  membres(v, { ok: (o) => o === true, restantes: estEntier, erreur_etat: estTexte });

export const estReponsePublication = (v: unknown): v is ReponsePublication =>
  membres(v, { ok: (o) => o === true, revision: estEntier });

export const estInstantane = (v: unknown): v is Instantane =>
  membres(v, {
    app_nom: estTexte,
    app_version: estTexte,
    identifiant_paquet: estTexte,
    structure: estObjet,
    comptes: (c) => listeDe(c, estCompteFil),
    invitations: (i) => listeDe(i, estInvitationFil),
    tables: (t) => estObjet(t) && Object.values(t).every((l) => listeDe(l, estEnregistrementFil)),
    tombstones: (t) => listeDe(t, estTombstone),
  });

export const estComptePublic = (v: unknown): v is ComptePublic =>
  membres(v, { id: estTexte, identifiant: estTexte }) &&
  !('sel_hex' in v) &&
  !('pin_hash_hex' in v) &&
  !('mot_de_passe_hash_hex' in v);

const vrai = (v: unknown) => v === true;

export const estInfoServeur = (v: unknown): v is InfoServeur =>
  membres(v, {
    mode_principal: vrai,
    app_nom: estTexte,
    app_version: estTexte,
    structure_nom: estTexte,
    revision: estEntier,
  });

export const estReponseSel = (v: unknown): v is ReponseSel =>
  membres(v, {
    ok: vrai,
    sel_hex: estTexte,
    a_mot_de_passe: estBooleen,
    premier_acces: estBooleen,
  });

export const estReponseRejoindre = (v: unknown): v is ReponseRejoindre =>
  membres(v, {
    ok: vrai,
    identifiant: estTexte,
    nom_complet: estTexte,
    role: estTexte,
    premier_acces: estBooleen,
    a_mot_de_passe: estBooleen,
    sel_hex: estTexte,
  });

export const estReponseConnexion = (v: unknown): v is ReponseConnexion =>
  membres(v, {
    ok: vrai,
    token: estTexteNonVide,
    compte: estComptePublic,
    structure: estObjet,
    revision: estEntier,
  });

export const estReponseInstantane = (v: unknown): v is ReponseInstantane =>
  membres(v, {
    ok: vrai,
    revision: estEntier,
    structure: estObjet,
    compte: estComptePublic,
    tables: (t) => estObjet(t) && Object.values(t).every((l) => listeDe(l, estEnregistrementFil)),
    tombstones: (t) => listeDe(t, estTombstone),
  });

export const estReponseMutation = (v: unknown): v is ReponseMutation =>
  membres(v, { ok: vrai, revision: estEntier }) &&
  (v.record === undefined || estEnregistrementFil(v.record)) &&
  (v.idempotent === undefined || v.idempotent === true);

export const estReponseDeconnexion = (v: unknown): v is ReponseDeconnexion => membres(v, { ok: vrai });

export const estRefus = (v: unknown): v is Refus => membres(v, { ok: (o) => o === false, erreur: estTexteNonVide });

export const estConflit = (v: unknown): v is Conflit =>
  estRefus(v) && membres(v, { conflict: vrai, current: estEnregistrementFil, revision: estEntier });

/** The guard of each endpoint's success answer. */
export const GARDES_REPONSES: {
  readonly [C in CheminApi]: (v: unknown) => v is RoutesApi[C]['reponse'];
} = Object.freeze({
  '/api/wifi/info': estInfoServeur,
  '/api/wifi/salt': estReponseSel,
  '/api/wifi/rejoindre': estReponseRejoindre,
  '/api/wifi/login': estReponseConnexion,
  '/api/wifi/snapshot': estReponseInstantane,
  '/api/wifi/mutate': estReponseMutation,
  '/api/wifi/logout': estReponseDeconnexion,
});

/** A mutation as a collaborator prepares it (the server ignores `cree_le`). */
export const estMutationDemandee = (v: unknown): v is MutationDemandee => {
  if (!membres(v, { op_uuid: estTexteNonVide, table: estTexteNonVide })) return false;
  if (v.cree_le !== undefined && !estTexte(v.cree_le)) return false;
  if (v.type === 'upsert') {
    return estEnregistrementFil(v.record) && (v.base_version === undefined || estEntier(v.base_version));
  }
  if (v.type === 'delete') return estTexteNonVide(v.id);
  return false;
};

/** Parses a JSON text and keeps it only when the guard accepts it. */
export function lireJson<T>(texte: string | null | undefined, garde: (v: unknown) => v is T): T | null {
  if (typeof texte !== 'string') return null;
  let valeur: unknown;
  try {
    valeur = JSON.parse(texte);
  } catch {
    return null;
  }
  return garde(valeur) ? valeur : null;
}
