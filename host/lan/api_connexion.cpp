// Sign-in and invitations: info, salt, opening an invitation, sign-in,
// sign-out and the owner's revocation.
#include "host/lan/api_interne.hpp"

#include "host/lan/etat_fichier.hpp"

namespace okapix::lan {

using namespace interne;

namespace {

constexpr std::size_t LONGUEUR_MAX_APPAREIL = 80;

}  // namespace

namespace interne {

ReponseApi info(const WifiState& etat) {
  Json corps = Json::object();
  corps["mode_principal"] = true;
  corps["app_nom"] = etat.app_nom;
  corps["app_version"] = etat.app_version;
  corps["structure_nom"] = texte_ou(etat.structure, "nomOrganisme", "Mon Entreprise");
  corps["revision"] = etat.revision;
  return {200, std::move(corps)};
}

ReponseApi sel(WifiState& etat, const Requete& requete, std::int64_t maintenant) {
  // Bounded, or the salts would tell which identifiers exist at any pace.
  if (const auto attente = prendre_budget_adresse(etat.limitations.sel, requete.adresse_source, SELS_PAR_ADRESSE,
                                                  maintenant)) {
    return refus_attente(" de connexion", *attente);
  }
  const std::string identifiant =
      minuscules(rogner(parametre_requete(requete.requete, "identifiant").value_or(std::string())));
  const Json* compte = trouver_compte(etat, identifiant);
  if (compte == nullptr) return refus(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  if (!est_actif(*compte)) return refus(403, "Ce compte a été révoqué par le Propriétaire.");
  if (!connexion_wifi_permise(*compte)) return refus(403, MESSAGE_SANS_WIFI);
  Json corps = Json::object();
  corps["ok"] = true;
  ajouter_acces(corps, *compte);
  return {200, std::move(corps)};
}

ReponseApi rejoindre(WifiState& etat, const Requete& requete, const Json& corps_requete, std::int64_t maintenant) {
  Limitations& limitations = etat.limitations;
  if (const auto attente = prendre_budget_adresse(limitations.rejoindre, requete.adresse_source,
                                                  INVITATIONS_PAR_ADRESSE, maintenant)) {
    return refus_attente(" d'invitation", *attente);
  }
  // Wrong codes from every device share one budget: once it is spent no code
  // is looked up, the right one included, until it refills.
  if (const auto attente = attente_budget(limitations.codes_inconnus, CODES_INCONNUS, maintenant)) {
    return refus_attente(" d'invitation", *attente);
  }
  const std::string code(rogner(texte_membre(corps_requete, "code")));
  const auto invitation = std::find_if(etat.invitations.begin(), etat.invitations.end(),
                                       [&](const Json& i) { return !code.empty() && membre(i, "code") == code; });
  if (invitation == etat.invitations.end()) {
    consommer_budget(limitations.codes_inconnus, CODES_INCONNUS, maintenant);
    return refus(404, "Code d'invitation introuvable sur l'appareil maître.");
  }
  const Json& statut = membre(*invitation, "statut");
  if (statut == "consommee") return refus(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return refus(400, "Cette invitation a été annulée.");
  // An invitation with no time limit it can be held to is no invitation.
  const auto expire = entier(membre(*invitation, "expire_le_ms"));
  if (!expire || *expire <= 0 || *expire < maintenant) {
    if (changer_statut_invitation(etat, *invitation, "expiree")) enregistrer_etat(etat);
    return refus(400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  const std::string collaborateur_id = texte_membre(*invitation, "collaborateur_id");
  const std::string identifiant = minuscules(texte_membre(*invitation, "identifiant"));
  const auto compte = std::find_if(etat.comptes.begin(), etat.comptes.end(), [&](const Json& c) {
    return (!collaborateur_id.empty() && membre(c, "id") == collaborateur_id) ||
           (!identifiant.empty() && minuscules(texte_membre(c, "identifiant")) == identifiant);
  });
  if (compte == etat.comptes.end()) return refus(404, "Compte collaborateur associé introuvable.");
  if (!est_actif(*compte)) return refus(403, "Ce compte collaborateur a été révoqué.");
  if (!connexion_wifi_permise(*compte)) return refus(403, MESSAGE_SANS_WIFI);
  if (changer_statut_invitation(etat, *invitation, "reservee")) enregistrer_etat(etat);
  Json corps = Json::object();
  corps["ok"] = true;
  corps["identifiant"] = texte_membre(*compte, "identifiant");
  corps["nom_complet"] = texte_membre(*compte, "nom_complet");
  corps["role"] = texte_ou(*compte, "role", "operateur");
  corps["premier_acces"] = membre(*compte, "premier_acces") == true;
  corps["a_mot_de_passe"] = texte_non_vide(*compte, "mot_de_passe_hash_hex");
  corps["sel_hex"] = texte_membre(*compte, "sel_hex");
  return {200, std::move(corps)};
}

ReponseApi connexion(WifiState& etat, const Requete& requete, const Json& corps_requete, std::int64_t maintenant) {
  const std::string identifiant = minuscules(rogner(texte_membre(corps_requete, "identifiant")));
  const std::string pin = texte_membre(corps_requete, "pin_hash_hex");
  const std::string mot_de_passe = texte_membre(corps_requete, "mot_de_passe_hash_hex");
  const std::string code_invite(rogner(texte_membre(corps_requete, "code_invite")));
  const std::string nouveau_sel = texte_membre(corps_requete, "nouveau_sel_hex");
  const std::string nouveau_pin = texte_membre(corps_requete, "nouveau_pin_hash_hex");
  const std::string nouveau_mdp = texte_membre(corps_requete, "nouveau_mdp_hash_hex");
  const Json& appareil_brut = membre(corps_requete, "device_label");
  const std::string appareil = appareil_brut.is_string()
                                   ? premiers_caracteres(appareil_brut.get_ref<const std::string&>(), LONGUEUR_MAX_APPAREIL)
                                   : std::string("Appareil collaborateur");
  const std::string& adresse = requete.adresse_source;

  if (const auto attente = attente_connexion(etat, "", adresse, maintenant)) return refus_attente(" de connexion", *attente);
  Json* compte = trouver_compte(etat, identifiant);
  if (compte == nullptr) {
    noter_echec_connexion(etat, "", adresse, maintenant);
    return refus(401, "Identifiant introuvable sur l'appareil maître.");
  }
  if (!est_actif(*compte)) return refus(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");
  if (!connexion_wifi_permise(*compte)) return refus(403, MESSAGE_SANS_WIFI);

  const std::string id_compte = texte_membre(*compte, "id");
  const std::string cle_compte = id_compte.empty() ? "identifiant:" + identifiant : id_compte;
  if (const auto attente = attente_connexion(etat, cle_compte, adresse, maintenant)) {
    return refus_attente(" de connexion", *attente);
  }
  if (!egal_temps_constant(pin, texte_membre(*compte, "pin_hash_hex"))) {
    noter_echec_connexion(etat, cle_compte, adresse, maintenant);
    return refus(401, "Code PIN incorrect.");
  }
  if (!egal_temps_constant(mot_de_passe, texte_membre(*compte, "mot_de_passe_hash_hex"))) {
    noter_echec_connexion(etat, cle_compte, adresse, maintenant);
    return refus(401, "Mot de passe incorrect.");
  }
  if (membre(*compte, "premier_acces") == true) {
    if (nouveau_sel.empty() || nouveau_pin.empty() || nouveau_mdp.empty()) {
      return refus(400,
                   "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et "
                   "votre nouveau PIN à 6 chiffres.");
    }
    changer_acces(etat, *compte, nouveau_sel, nouveau_pin, nouveau_mdp);
  }
  if (!code_invite.empty()) {
    for (Json& invitation : etat.invitations) {
      if (membre(invitation, "code") == code_invite) changer_statut_invitation(etat, invitation, "consommee");
    }
  }
  noter_connexion_reussie(etat, cle_compte, adresse);

  const std::string jeton = generer_jeton();
  Json session = Json::object();
  session["token_sha256"] = empreinte_jeton(jeton);
  session["compte_id"] = id_compte;
  session["identifiant"] = texte_membre(*compte, "identifiant");
  session["nom_complet"] = texte_membre(*compte, "nom_complet");
  session["role"] = texte_ou(*compte, "role", "operateur");
  session["device_label"] = appareil;
  session["cree_le_ms"] = maintenant;
  session["derniere_activite_ms"] = maintenant;
  session["expire_le_ms"] = maintenant + DUREE_SESSION_MS;
  session["revoquee"] = false;
  etat.sessions.push_back(std::move(session));
  enregistrer_etat(etat);

  Json corps = Json::object();
  corps["ok"] = true;
  corps["token"] = jeton;
  corps["compte"] = compte_public(*compte);
  corps["structure"] = etat.structure;
  corps["revision"] = etat.revision;
  return {200, std::move(corps)};
}

ReponseApi deconnexion(WifiState& etat, const Requete& requete) {
  // Only the token itself signs out; its digest is no credential.
  if (!requete.jeton.empty()) revoquer_par_empreinte(etat, empreinte_jeton(requete.jeton));
  enregistrer_etat(etat);
  Json corps = Json::object();
  corps["ok"] = true;
  return {200, std::move(corps)};
}

}  // namespace interne

void revoquer_session(WifiState& etat, std::string_view jeton) {
  // The owner gives the handle listed in the status (the digest), or a token.
  if (!jeton.empty()) {
    revoquer_par_empreinte(etat, jeton);
    revoquer_par_empreinte(etat, empreinte_jeton(jeton));
  }
  enregistrer_etat(etat);
}

}  // namespace okapix::lan
