#include "host/lan/etat_fichier.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

#include "host/base/texte.hpp"
#include "host/lan/api_interne.hpp"
#include "host/lan/sessions.hpp"
#include "host/platform/fichier_durable.hpp"
#include "host/platform/folders.hpp"

namespace okapix::lan {

namespace {

std::optional<std::filesystem::path> dossier_local(const WifiState& etat) {
  if (etat.dossier_donnees) return etat.dossier_donnees;
  // %LOCALAPPDATA% on Windows; on Linux LOCALAPPDATA when set, else the XDG data folder.
  for (const char* variable : {"LOCALAPPDATA", "XDG_DATA_HOME"}) {
    if (auto dossier = platform::dossier_environnement(variable)) return dossier;
  }
  if (const auto maison = platform::dossier_environnement("HOME")) return *maison / ".local" / "share";
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> chemin_etat(const WifiState& etat) {
  const auto base = dossier_local(etat);
  if (!base) return std::nullopt;
  return *base / "OKAPIX" / host::nettoyer_nom_dossier(etat.identifiant_paquet, "com.okapix.app") / "wifi_state.json";
}

namespace {

host::Resultat echec_ecriture(WifiState& etat, const std::string& raison) {
  etat.erreur_etat = "Écriture de l'état Wi-Fi impossible : " + raison;
  return host::Resultat::erreur(etat.erreur_etat);
}


// A credential change as the file keeps it, rebuilt member by member; nothing
// when a member is missing or of the wrong type.
std::optional<Json> lire_change_acces(const Json& brut) {
  using interne::membre;
  if (!brut.is_object() || texte_membre(brut, "id").empty()) return std::nullopt;
  Json change = Json::object();
  change["id"] = brut["id"];
  for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex"}) {
    if (texte_membre(brut, cle).empty()) return std::nullopt;
    change[cle] = brut[cle];
  }
  change["premier_acces"] = false;
  if (!membre(brut, "sel_hex_precedent").is_string()) return std::nullopt;
  change["sel_hex_precedent"] = brut["sel_hex_precedent"];
  return change;
}

std::optional<Json> lire_change_statut(const Json& brut) {
  if (!brut.is_object() || texte_membre(brut, "code").empty()) return std::nullopt;
  const Json& statut = interne::membre(brut, "statut");
  if (interne::rang_statut(statut) == 0) return std::nullopt;
  Json change = Json::object();
  change["code"] = brut["code"];
  change["statut"] = statut;
  return change;
}

// A queued change as the server writes it; anything else in the file is skipped.
bool mutation_lisible(const Json& mutation) {
  using interne::membre;
  if (!mutation.is_object() || texte_membre(mutation, "op_uuid").empty() || texte_membre(mutation, "table").empty()) {
    return false;
  }
  const std::string type = texte_membre(mutation, "type");
  if (type == "upsert") {
    const Json& enregistrement = membre(mutation, "record");
    return enregistrement.is_object() && !texte_membre(enregistrement, "id").empty();
  }
  return type == "delete" && !texte_membre(mutation, "id").empty();
}

}  // namespace

host::Resultat enregistrer_etat(WifiState& etat) {
  const auto chemin = chemin_etat(etat);
  if (!chemin) {
    etat.erreur_etat.clear();
    return host::Resultat::rien();
  }
  Json contenu = Json::object();
  contenu["sessions"] = Json(etat.sessions);
  Json operations = Json::array();
  for (const std::string& op : etat.applied_op_uuids) operations.push_back(op);
  contenu["applied_op_uuids"] = std::move(operations);
  contenu["revision"] = etat.revision;
  // Accepted changes the host has not confirmed yet: an answer `ok: true` is
  // a promise that they reach it, whatever becomes of this process.
  contenu["mutations"] = Json(etat.mutations);
  // The server's changes to accounts and invitations, until the host has them.
  contenu["comptes_maj"] = Json(etat.comptes_maj);
  contenu["invitations_maj"] = Json(etat.invitations_maj);
  // Invalid UTF-8 (never expected here) is replaced rather than thrown.
  const std::string texte = contenu.dump(-1, ' ', false, Json::error_handler_t::replace);

  std::error_code ec;
  const std::filesystem::path dossier = chemin->parent_path();
  std::filesystem::create_directories(dossier, ec);
  if (ec) return echec_ecriture(etat, ec.message());
  // Never a truncated state file, whatever happens to this process.
  // Owner-only: the file holds session digests and credential hashes.
  if (auto erreur = platform::remplacer_fichier_durable(*chemin, texte)) return echec_ecriture(etat, *erreur);
  etat.erreur_etat.clear();
  return host::Resultat::rien();
}

void charger_etat(WifiState& etat, std::int64_t maintenant) {
  const auto chemin = chemin_etat(etat);
  if (!chemin) return;
  std::error_code ec;
  if (!std::filesystem::exists(*chemin, ec) && !ec) {
    // No file: nothing of an earlier process to take back, now or later.
    etat.file_reprise = true;
    return;
  }
  std::ifstream fichier(*chemin, std::ios::binary);
  if (!fichier) return;
  const std::string texte((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
  charger_etat_texte(etat, texte, maintenant);
}

void charger_etat_texte(WifiState& etat, std::string_view texte, std::int64_t maintenant) {
  const Json contenu = Json::parse(texte, nullptr, false);
  if (!contenu.is_object()) return;
  if (const auto it = contenu.find("sessions"); it != contenu.end() && it->is_array()) {
    etat.sessions.clear();
    for (const Json& session : *it) {
      // Sessions of the old form (a clear `token`) are dropped: their
      // collaborators sign in again.
      if (!session.is_object() || empreinte_session(session).empty()) continue;
      const bool revoquee = session.contains("revoquee") && session["revoquee"] == true;
      const auto expire = session.contains("expire_le_ms") ? entier(session["expire_le_ms"]) : std::nullopt;
      if (!revoquee && expire && *expire > maintenant) etat.sessions.push_back(session);
    }
  }
  if (const auto it = contenu.find("applied_op_uuids"); it != contenu.end() && it->is_array()) {
    etat.applied_op_uuids.clear();
    for (const Json& op : *it) {
      if (op.is_string()) etat.applied_op_uuids.push_back(op.get<std::string>());
    }
  }
  bool reprises = false;
  const bool premiere_reprise = !etat.file_reprise;
  etat.file_reprise = true;
  if (const auto it = contenu.find("mutations"); premiere_reprise && it != contenu.end() && it->is_array()) {
    for (const Json& mutation : *it) {
      if (!mutation_lisible(mutation)) continue;
      const std::string op = texte_membre(mutation, "op_uuid");
      const bool deja = std::any_of(etat.mutations.begin(), etat.mutations.end(),
                                    [&](const Json& m) { return texte_membre(m, "op_uuid") == op; });
      if (deja) continue;
      interne::poser_mutation(etat.tables, mutation);
      etat.mutations.push_back(mutation);
      reprises = true;
    }
  }
  if (const auto it = contenu.find("revision"); it != contenu.end()) {
    if (const auto revision = entier(*it); revision && *revision >= 0) {
      etat.revision = std::max(etat.revision, static_cast<std::uint64_t>(*revision));
    }
  }
  // The server's own changes, unless this process holds newer ones: laid
  // back over the host's lists as they stand.
  bool changes = false;
  if (const auto it = contenu.find("comptes_maj"); it != contenu.end() && it->is_array()) {
    for (const Json& brut : *it) {
      const auto change = lire_change_acces(brut);
      if (!change) continue;
      const bool connu = std::any_of(etat.comptes_maj.begin(), etat.comptes_maj.end(),
                                     [&](const Json& c) { return c["id"] == (*change)["id"]; });
      if (!connu) etat.comptes_maj.push_back(*change);
      changes = true;
    }
  }
  if (const auto it = contenu.find("invitations_maj"); it != contenu.end() && it->is_array()) {
    for (const Json& brut : *it) {
      const auto change = lire_change_statut(brut);
      if (!change) continue;
      const auto connu = std::find_if(etat.invitations_maj.begin(), etat.invitations_maj.end(),
                                      [&](const Json& c) { return c["code"] == (*change)["code"]; });
      if (connu == etat.invitations_maj.end()) {
        etat.invitations_maj.push_back(*change);
      } else if (interne::rang_statut((*change)["statut"]) > interne::rang_statut((*connu)["statut"])) {
        *connu = *change;
      }
      changes = true;
    }
  }
  if (changes) interne::poser_changes(etat);
  // The registers changed: a new revision, and their texts are written anew.
  if (reprises) {
    etat.cache_instantane = {};
    ++etat.revision;
  }
}

}  // namespace okapix::lan
