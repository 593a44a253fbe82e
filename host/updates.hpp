#pragma once
// Software updates, native side: the manifest fetch and the download of a new
// version, each an HTTPS request made with libcurl. The address allow-lists
// are checked before any request; every downloaded file that fails a check is
// deleted before the error text is answered. Both functions block: callers run
// them on a worker thread.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "host/base/resultat.hpp"

namespace okapix::host {

struct OptionsMaj {
  // The maker's host without "www." ("okapix.africa"); both forms are allowed.
  std::string hote;
  // Certificates to trust instead of the system's (tests' own server); empty
  // in the application, where the system's store and full checks apply.
  std::string chemin_ca;
  // Where downloads land, and the program file a Linux update replaces.
  std::function<std::filesystem::path()> dossier;
  std::function<std::filesystem::path()> programme;
};

// The application's options: the maker's host, the system's folders.
OptionsMaj options_maj_application(std::string hote);

// The four manifest addresses (two paths, host with and without "www."),
// each possibly followed by more characters.
bool adresse_manifeste_autorisee(std::string_view url, std::string_view hote);
// "https://" or "https://www." + host + "/".
bool adresse_telechargement_autorisee(std::string_view url, std::string_view hote);

// {"status", "body", "error"}: transport failures are reported inside the
// result; only a refused address is an error.
Resultat verifier_manifeste_maj_http(std::string_view url, const OptionsMaj& options);

// Downloads, checks size, signature and SHA-256, then puts the file to use
// (installer started, or program replaced); {"ok", "path", "sha256", "message"}.
Resultat telecharger_et_lancer_maj_exe(std::string_view url, std::string_view nom_fichier,
                                       std::string_view sha256_attendu, const OptionsMaj& options);

}  // namespace okapix::host
