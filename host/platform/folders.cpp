#include "host/platform/folders.hpp"

#include <glib.h>

#include <cstdlib>

namespace okapix::platform {

namespace {
std::optional<std::string> variable(const char* nom) {
  const char* valeur = std::getenv(nom);
  if (valeur == nullptr || *valeur == '\0') return std::nullopt;
  return std::string(valeur);
}
}  // namespace

std::filesystem::path dossier_documents() {
  SourcesDocuments sources;
  sources.userprofile = variable("USERPROFILE");
  sources.localappdata = variable("LOCALAPPDATA");
  if (const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) sources.documents_xdg = std::string(xdg);
  std::error_code ec;
  sources.temporaire = std::filesystem::temp_directory_path(ec);
  if (ec) sources.temporaire = "/tmp";
  return choisir_dossier_documents(sources);
}

std::optional<std::filesystem::path> dossier_environnement(const char* nom) {
  if (const auto valeur = variable(nom)) return std::filesystem::path(*valeur);
  return std::nullopt;
}

std::filesystem::path dossier_donnees_webview() {
  if (const auto dossier = variable("OKAPIX_DATA_DIR")) return std::filesystem::path(*dossier);
  return std::filesystem::path(g_get_user_data_dir()) / "okapix-folkora" / "webview";
}

}  // namespace okapix::platform
