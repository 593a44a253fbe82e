#include "host/lan/etat_fichier.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/base/texte.hpp"
#include "host/lan/api_interne.hpp"
#include "host/lan/sessions.hpp"

namespace okapix::lan {

namespace {

std::optional<std::filesystem::path> dossier_local(const WifiState& etat) {
  if (etat.dossier_donnees) return etat.dossier_donnees;
  // %LOCALAPPDATA% on Windows; on Linux LOCALAPPDATA when set, else the XDG data folder.
  for (const char* variable : {"LOCALAPPDATA", "XDG_DATA_HOME"}) {
    const char* valeur = std::getenv(variable);
    if (valeur != nullptr && *valeur != '\0') return std::filesystem::path(valeur);
  }
  const char* maison = std::getenv("HOME");
  if (maison != nullptr && *maison != '\0') return std::filesystem::path(maison) / ".local" / "share";
  return std::nullopt;
}

bool ecrire_tout(int fd, const std::string& texte) {
  std::size_t ecrits = 0;
  while (ecrits < texte.size()) {
    const ssize_t n = ::write(fd, texte.data() + ecrits, texte.size() - ecrits);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    ecrits += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> chemin_etat(const WifiState& etat) {
  const auto base = dossier_local(etat);
  if (!base) return std::nullopt;
  return *base / "OKAPIX" / host::nettoyer_nom_dossier(etat.identifiant_paquet, "com.okapix.app") / "wifi_state.json";
}

void enregistrer_etat(const WifiState& etat) {
  const auto chemin = chemin_etat(etat);
  if (!chemin) return;
  Json contenu = Json::object();
  contenu["sessions"] = Json(etat.sessions);
  Json operations = Json::array();
  for (const std::string& op : etat.applied_op_uuids) operations.push_back(op);
  contenu["applied_op_uuids"] = std::move(operations);
  contenu["revision"] = etat.revision;
  // Accepted changes the host has not pulled yet: an answer `ok: true` is a
  // promise that they reach it, whatever becomes of this process.
  contenu["mutations"] = Json(etat.mutations);
  // Invalid UTF-8 (never expected here) is replaced rather than thrown.
  const std::string texte = contenu.dump(-1, ' ', false, Json::error_handler_t::replace);

  std::error_code ec;
  std::filesystem::create_directories(chemin->parent_path(), ec);
  if (ec) return;
  // A temporary file beside the target, then a rename: a crash never leaves a
  // truncated state file. Owner-only: the file holds session digests.
  const std::filesystem::path temporaire = chemin->string() + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool ecrit = ecrire_tout(fd, texte) && ::fsync(fd) == 0;
  const bool ferme = ::close(fd) == 0;
  if (!ecrit || !ferme) {
    std::filesystem::remove(temporaire, ec);
    return;
  }
  std::filesystem::rename(temporaire, *chemin, ec);
  if (ec) std::filesystem::remove(temporaire, ec);
}

void charger_etat(WifiState& etat, std::int64_t maintenant) {
  const auto chemin = chemin_etat(etat);
  if (!chemin) return;
  std::ifstream fichier(*chemin, std::ios::binary);
  if (!fichier) return;
  const std::string texte((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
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
  if (const auto it = contenu.find("mutations"); it != contenu.end() && it->is_array()) {
    for (const Json& mutation : *it) {
      const std::string op = mutation.is_object() ? texte_membre(mutation, "op_uuid") : std::string();
      const bool deja = std::any_of(etat.mutations.begin(), etat.mutations.end(),
                                    [&](const Json& m) { return texte_membre(m, "op_uuid") == op; });
      if (op.empty() || deja) continue;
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
  // The registers changed: a new revision, and their texts are written anew.
  if (reprises) {
    etat.cache_instantane = {};
    ++etat.revision;
  }
}

}  // namespace okapix::lan
