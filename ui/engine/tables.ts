// Row types of the database tables that are not module records.

export type CodeRole = 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur';

/** One record of the `comptes` table. */
export interface Compte {
  id: string;
  identifiant: string;
  nom_affiche: string;
  nom_complet: string;
  /** Stored data may hold an unexpected value: read it through libelleRole / droitsDuRole. */
  role: CodeRole;
  sel_hex: string;
  pin_hash_hex: string;
  /** Collaborators only. */
  mot_de_passe_hash_hex?: string;
  actif: boolean;
  /** Collaborators only. */
  premier_acces?: boolean;
  /** Collaborators only. */
  telephone_whatsapp?: string;
  cree_le: string;
}

/** One entry of the audit journal; every field is text. */
export interface EntreeJournal {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
}
