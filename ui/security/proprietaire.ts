// Creation of the owner account at the end of the set-up assistant.
import { db } from '../engine/db';
import { maintenantIso, nouvelUuid } from '../engine/ids';
import { ajouterEntreeJournal } from '../engine/journal';
import { stockerStructure, definirStructureCourante, type Structure } from '../engine/settings';
import { deriverEmpreinte, genererSelHex, type Compte } from './accounts';
import { connecterCompte } from './session';

/**
 * Stores the owner, the settings and the "INITIALISATION" journal entry together
 * (one transaction: a half-created device would show neither the assistant nor a
 * usable sign-in), then signs the owner in.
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
    await db.comptes.put(compte);
    await stockerStructure(structure);
    await ajouterEntreeJournal(identifiant, 'INITIALISATION', 'appareil_maitre', structure.nomOrganisme);
  });
  definirStructureCourante(structure);
  connecterCompte(compte);
  return compte;
}
