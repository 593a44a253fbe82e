#include "host/platform/process.hpp"

#include <gio/gio.h>

#include <memory>

namespace okapix::platform {

namespace {
struct LibererErreur {
  void operator()(GError* e) const { g_error_free(e); }
};
struct LibererTexte {
  void operator()(gchar* t) const { g_free(t); }
};
}  // namespace

std::optional<std::string> ouvrir_adresse(const std::string& adresse) {
  // GIO finds the handler from the desktop's associations and starts it with an
  // argument vector; it does not wait for the program.
  GError* brute = nullptr;
  if (g_app_info_launch_default_for_uri(adresse.c_str(), nullptr, &brute)) return std::nullopt;
  std::unique_ptr<GError, LibererErreur> erreur(brute);
  return std::string(erreur ? erreur->message : "erreur inconnue");
}

std::optional<std::string> ouvrir_fichier(const std::filesystem::path& chemin) {
  GError* brute = nullptr;
  std::unique_ptr<gchar, LibererTexte> uri(g_filename_to_uri(chemin.c_str(), nullptr, &brute));
  if (!uri) {
    std::unique_ptr<GError, LibererErreur> erreur(brute);
    return std::string(erreur ? erreur->message : "chemin invalide");
  }
  return ouvrir_adresse(uri.get());
}

}  // namespace okapix::platform
