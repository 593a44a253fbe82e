#pragma once
// Software updates, native side: the manifest fetch and the download of a new
// version, each an HTTPS request made with the system's client (platform/https). Every address a request
// reaches, redirects included, is checked against the allow-lists. A download
// is made only for a manifest this side verified itself (signature by a
// built-in key, this product, this system, a newer version), and only the file
// that manifest names, with its SHA-256 and size, is installed. Every file
// that fails a check is deleted before the error text is answered. Both
// functions block: callers run them on a worker thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/app_config.hpp"
#include "host/base/resultat.hpp"
#include "host/platform/https.hpp"
#include "host/platform/mises_a_jour.hpp"

namespace okapix::host {

// The program file this run may replace, and what it has installed. One per
// run, shared by every copy of the options (each command runs on a thread of
// its own with its own copy).
struct SuiviInstallation {
  explicit SuiviInstallation(std::variant<platform::FichierProgramme, std::string> fichier)
      : programme(std::move(fichier)) {}
  // Held by the one installation running; guards the members below.
  std::mutex verrou;
  // Resolved once at start; the reason when it could not be.
  std::variant<platform::FichierProgramme, std::string> programme;
  // The last version installed in this run; empty until one was.
  std::string version_installee;
};

struct OptionsMaj {
  // The maker's host without "www." ("okapix.africa"); both forms are allowed.
  std::string hote;
  // Certificates to trust instead of the system's (tests' own server); empty
  // in the application, where the system's store and full checks apply.
  std::string chemin_ca;
  // Where downloads land.
  std::function<std::filesystem::path()> dossier;
  // What a manifest must be: for this product, newer than this version, signed
  // by one of these Ed25519 public keys (unpadded Base64URL).
  std::string slug;
  std::string version;
  std::vector<std::string> cles_publiques;
  std::shared_ptr<SuiviInstallation> suivi;
  // The Debian package a packaged program's update must be ("okapix-folkora").
  std::string paquet;
  // How this run installs (empty: platform::methode_installation), and what
  // hands a checked package to the system's installer (empty:
  // platform::ouvrir_fichier); tests put their own.
  std::function<platform::Methode(const platform::FichierProgramme&)> methode;
  std::function<std::optional<std::string>(const std::filesystem::path&)> ouvrir;
  // The HTTPS client (empty: the system's, platform::requete_https); tests of
  // the checks put their own answers here.
  std::function<platform::ReponseHttps(const platform::RequeteHttps&)> transport;
  // Told once an installer that must replace this program's files has been
  // started (Windows): the program ends after the page has this answer. Unset:
  // nothing happens (the page's own message asks the user to close it).
  std::function<void()> demander_fermeture;
};

// The application's options: the maker's host, this product and version, the
// built-in keys, the system's folders and the program file resolved at start.
OptionsMaj options_maj_application(const AppConfig& config,
                                   std::variant<platform::FichierProgramme, std::string> programme);

// The four manifest addresses (two paths, host with and without "www."),
// each possibly followed by more characters.
bool adresse_manifeste_autorisee(std::string_view url, std::string_view hote);
// "https://" or "https://www." + host + "/".
bool adresse_telechargement_autorisee(std::string_view url, std::string_view hote);

// 1 when a is newer than b, -1 when older, 0 when equal: a leading "v" dropped,
// the first three dot-separated numbers compared (0 for a missing or
// unreadable one).
int comparer_versions(std::string_view a, std::string_view b);

// The package identifier without "com.okapix." (any case), every run of
// characters other than ASCII letters and digits as "-", lower-cased.
std::string slug_produit(std::string_view identifiant_paquet);

// Nothing when the manifest (JSON text) may be installed here, else the French
// reason: the page's checks (certification, fingerprint, Ed25519 signature by
// a trusted key), then this product's slug, this system's platform and a
// version newer than the running one.
std::optional<std::string> refus_manifeste(std::string_view manifeste_json, const OptionsMaj& options);

// {"status", "body", "error"}: transport failures, and redirects off the
// allow-list, are reported inside the result; only a refused address is an error.
Resultat verifier_manifeste_maj_http(std::string_view url, const OptionsMaj& options);

// Verifies the manifest, checks that the page asks for the very file it names,
// downloads it, checks size, signature and SHA-256, then puts the checked bytes
// to use: installer started, program replaced, or, for a program the Debian
// package installed, a package of this product at the announced version handed
// to the system's software installer;
// {"ok", "path", "sha256", "message", "redemarrage", "installateur_systeme"}.
Resultat telecharger_et_lancer_maj_exe(std::string_view url, std::string_view nom_fichier,
                                       std::string_view sha256_attendu, std::string_view manifeste_json,
                                       const OptionsMaj& options);

}  // namespace okapix::host
