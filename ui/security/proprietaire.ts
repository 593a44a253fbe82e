// Creation of the owner account at the end of the set-up assistant.
import { db } from '../engine/db';
import { maintenantIso, nouvelUuid } from '../engine/ids';
import { ajouterEntreeJournal } from '../engine/journal';
import {
  definirStructureCourante,
  lireStructure,
  stockerStructure,
  type Structure,
} from '../engine/settings';
import { deriverEmpreinte, genererSelHex, type Compte } from './accounts';
import { connecterCompte, initialiserSession } from './session';

export const MESSAGE_PROPRIETAIRE_EXISTANT =
  'Un compte Propriétaire a déjà été créé sur cet appareil, dans une autre fenêtre. Connectez-vous avec son code PIN.';

/** Another window created the owner first; nothing of this attempt was stored. */
export class ProprietaireDejaCree extends Error {
  constructor() {
    super(MESSAGE_PROPRIETAIRE_EXISTANT);
    this.name = 'ProprietaireDejaCree';
  }
}

/**
 * Stores the owner, the settings and the "INITIALISATION" journal entry together
 * (one transaction: a half-created device would show neither the assistant nor a
 * usable sign-in), then signs the owner in. The transaction first checks that no
 * account exists: two windows open on the assistant at first start would otherwise
 * each create an owner. The later one fails with ProprietaireDejaCree.
 */
export async function creerCompteProprietaire(
  identifiant: string,
  pin: string,
  structure: Structure,
): Promise<Compte> {
  const sel = genererSelHex();
  // Derived before the transaction: IndexedDB transactions end while awaiting WebCrypto.
  const empreinte = await deriverEmpreinte(pin, sel);
  const compte: Compte = {
    id: nouvelUuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: structure.signataireNom || identifiant,
    role: 'proprietaire',
    sel_hex: sel,
    pin_hash_hex: empreinte,
    actif: true,
    cree_le: maintenantIso(),
  };
  await db.transaction('rw', db.comptes, db.parametres, db.journal, async () => {
    if ((await db.comptes.count()) > 0) throw new ProprietaireDejaCree();
    await db.comptes.put(compte);
    await stockerStructure(structure);
    await ajouterEntreeJournal(identifiant, 'INITIALISATION', 'appareil_maitre', structure.nomOrganisme);
  });
  definirStructureCourante(structure);
  connecterCompte(compte);
  return compte;
}

/**
 * After ProprietaireDejaCree: takes the settings the other window stored and locks the
 * session on its owner, so that the sign-in screen opens with the message.
 */
export async function ouvrirConnexionExistante(): Promise<void> {
  const comptes = await db.comptes.toArray();
  const proprietaire = comptes.find((c) => c.role === 'proprietaire') ?? comptes[0];
  if (!proprietaire) throw new Error('aucun compte enregistré');
  definirStructureCourante(await lireStructure());
  initialiserSession(proprietaire, true, MESSAGE_PROPRIETAIRE_EXISTANT);
}
