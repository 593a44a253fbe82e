#pragma once
// Helpers shared by the API's endpoint groups (sign-in and invitations,
// records, snapshot and pull). Internal to the LAN library.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/texte.hpp"
#include "host/lan/api.hpp"
#include "host/lan/sessions.hpp"

namespace okapix::lan::interne {

using host::egal_temps_constant;
using host::minuscules;
using host::premiers_caracteres;
using host::rogner;
using http::parametre_requete;

inline ReponseApi refus(int statut, std::string_view message) {
  Json corps = Json::object();
  corps["ok"] = false;
  corps["erreur"] = message;
  return {statut, std::move(corps)};
}

inline const Json& membre(const Json& objet, std::string_view cle) {
  static const Json absent;
  if (!objet.is_object()) return absent;
  const auto it = objet.find(cle);
  return it == objet.end() ? absent : *it;
}

inline bool est_actif(const Json& compte) { return membre(compte, "actif") == true; }

// A 429 refusal: "Trop de tentatives<quoi> : réessayez dans N secondes."
inline ReponseApi refus_attente(std::string_view quoi, std::int64_t secondes) {
  return refus(429, "Trop de tentatives" + std::string(quoi) + " : réessayez dans " + std::to_string(secondes) +
                        " secondes.");
}

inline std::string texte_ou(const Json& objet, std::string_view cle, std::string_view defaut) {
  const Json& valeur = membre(objet, cle);
  return valeur.is_string() ? valeur.get<std::string>() : std::string(defaut);
}

inline bool texte_non_vide(const Json& objet, std::string_view cle) {
  const Json& valeur = membre(objet, cle);
  return valeur.is_string() && !valeur.get_ref<const std::string&>().empty();
}

inline Json* trouver_compte(WifiState& etat, const std::string& identifiant_bas) {
  for (Json& compte : etat.comptes) {
    if (minuscules(texte_membre(compte, "identifiant")) == identifiant_bas) return &compte;
  }
  return nullptr;
}

// The owner's account, and any account without a password, never sign in over
// the Wi-Fi: a PIN alone is too short a secret for the network.
inline bool connexion_wifi_permise(const Json& compte) {
  return membre(compte, "role") != "proprietaire" && texte_non_vide(compte, "mot_de_passe_hash_hex");
}
inline constexpr std::string_view MESSAGE_SANS_WIFI =
    "Le compte Propriétaire ne se connecte pas par le Wi-Fi : créez un compte Gestionnaire pour utiliser "
    "l'application sur un téléphone.";

// Members shared by the salt and the invitation answers.
inline void ajouter_acces(Json& corps, const Json& compte) {
  corps["sel_hex"] = texte_membre(compte, "sel_hex");
  corps["a_mot_de_passe"] = texte_non_vide(compte, "mot_de_passe_hash_hex");
  corps["premier_acces"] = membre(compte, "premier_acces") == true;
}

inline Json liste(const std::vector<Json>& elements) {
  Json tableau = Json::array();
  for (const Json& e : elements) tableau.push_back(e);
  return tableau;
}

inline Json sessions_actives(const WifiState& etat, std::int64_t maintenant) {
  Json tableau = Json::array();
  for (const Json& s : etat.sessions) {
    if (!session_active(s, maintenant)) continue;
    // The host sees the digest as the session's `token`: its revocation handle.
    Json publique = Json::object();
    publique["token"] = empreinte_session(s);
    for (const auto& [cle, valeur] : s.items()) {
      if (cle != "token_sha256") publique[cle] = valeur;
    }
    tableau.push_back(std::move(publique));
  }
  return tableau;
}

inline bool meme_id(const Json& element, const std::string& id) { return membre(element, "id") == id; }

// A queued or accepted upsert laid over a table: replaces the record with the
// same id, or goes at the end.
inline void poser_enregistrement(Json& table, const Json& enregistrement) {
  if (!table.is_array()) table = Json::array();
  const std::string id = texte_membre(enregistrement, "id");
  for (Json& element : table) {
    if (meme_id(element, id)) {
      element = enregistrement;
      return;
    }
  }
  table.push_back(enregistrement);
}

// The records with that id leave the table; answers the index of the first
// one, from which the records after it have moved (nothing when none was there).
inline std::optional<std::size_t> retirer_enregistrements(Json& table, const std::string& id) {
  if (!table.is_array()) return std::nullopt;
  const auto premier = std::find_if(table.begin(), table.end(), [&](const Json& e) { return meme_id(e, id); });
  if (premier == table.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(premier - table.begin());
  Json reste = Json::array();
  for (Json& element : table) {
    if (!meme_id(element, id)) reste.push_back(std::move(element));
  }
  table = std::move(reste);
  return index;
}

// A queued mutation laid over the table map, as the collaborators must see it
// until the host has taken it and published a snapshot that holds it.
inline void poser_mutation(std::map<std::string, Json>& tables, const Json& mutation) {
  const std::string table = texte_membre(mutation, "table");
  const std::string type = texte_membre(mutation, "type");
  if (type == "upsert") {
    poser_enregistrement(tables[table], membre(mutation, "record"));
  } else if (type == "delete") {
    if (const auto it = tables.find(table); it != tables.end()) retirer_enregistrements(it->second, texte_membre(mutation, "id"));
  }
}

// After `table` changed as a whole (it became a list): its text is written anew.
inline void oublier_textes(WifiState& etat, const std::string& table) { etat.cache_instantane.tables.erase(table); }

// After the record at `index` of `table` changed in place or was added at the
// end: only the block holding it is written anew.
inline void oublier_fiche(WifiState& etat, const std::string& table, std::size_t index) {
  const auto it = etat.cache_instantane.tables.find(table);
  if (it == etat.cache_instantane.tables.end()) return;
  auto& blocs = it->second.blocs;
  if (const std::size_t bloc = index / etat.fiches_par_bloc; bloc < blocs.size()) blocs[bloc].reset();
}

// After the records of `table` from `index` on moved (a delete): their blocks go.
inline void oublier_fiches_depuis(WifiState& etat, const std::string& table, std::size_t index) {
  const auto it = etat.cache_instantane.tables.find(table);
  if (it == etat.cache_instantane.tables.end()) return;
  auto& blocs = it->second.blocs;
  blocs.resize(std::min(blocs.size(), index / etat.fiches_par_bloc));
}

// The end of the snapshot text holds the tombstones: written anew when some go.
inline void retirer_tombstones(WifiState& etat, const std::string& table, const std::string& id) {
  if (std::erase_if(etat.tombstones, [&](const Json& t) { return membre(t, "table") == table && meme_id(t, id); }) > 0) {
    etat.cache_instantane.fin.reset();
  }
}

inline std::string texte_json(const Json& valeur) { return valeur.dump(-1, ' ', false, Json::error_handler_t::replace); }

// ---- the server's own changes to accounts and invitations ----------------------

// Forward order of invitation statuses: active 0, reservee 1, the ends 2.
int rang_statut(const Json& statut);
// Sets an invitation's status and keeps it as the server's change for its
// code (never moving a kept change backward). True when the kept changes moved.
bool changer_statut_invitation(WifiState& etat, Json& invitation, std::string_view statut);
// Keeps a first access's new credentials for the account (its salt before is
// the account's `sel_hex` as it is now), and sets them on the account.
void changer_acces(WifiState& etat, Json& compte, const std::string& sel, const std::string& pin,
                   const std::string& mot_de_passe);
// Lays the kept changes over the accounts and invitations as the host last
// published them, dropping those the host has taken or overruled. True when
// some were dropped.
bool poser_changes(WifiState& etat);

// ---- endpoints, by group -----------------------------------------------------

// Sign-in and invitations (api_connexion.cpp).
ReponseApi info(const WifiState& etat);
ReponseApi sel(WifiState& etat, const Requete& requete, std::int64_t maintenant);
ReponseApi rejoindre(WifiState& etat, const Requete& requete, const Json& corps_requete, std::int64_t maintenant);
ReponseApi connexion(WifiState& etat, const Requete& requete, const Json& corps_requete, std::int64_t maintenant);
ReponseApi deconnexion(WifiState& etat, const Requete& requete);

// Records (api_enregistrements.cpp).
ReponseApi mutation(WifiState& etat, const Requete& requete, const Json& corps_requete, std::int64_t maintenant);

// Snapshot and pull (api_instantane.cpp).
ReponseApi instantane(WifiState& etat, const Requete& requete, std::int64_t maintenant);

}  // namespace okapix::lan::interne
