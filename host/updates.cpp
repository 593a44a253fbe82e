/*
 * Fetches an update manifest and downloads, verifies and installs an update, both over HTTPS from
 * one configured host. Each entry point first checks its URL against that host with the
 * adresse_*_autorisee prefix rules. Both requests share curl setup from options_communes and a
 * process-wide curl init done once. The manifest fetch reports network and HTTP outcomes as JSON
 * text rather than as errors. The download is written to the updates folder, closed, read back,
 * then checked for size, executable signature and SHA-256 before the platform installer runs.
 * Every failure after the file is created deletes it.
 */
#include "host/updates.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "host/base/texte.hpp"
#include "host/platform/mises_a_jour.hpp"

namespace okapix::host {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* AGENT = "OKAPIX-App/2.1";
// Whole-transfer limits in seconds, passed to CURLOPT_TIMEOUT, so a slow download gets fifteen
// times the manifest's allowance.
constexpr long DELAI_MANIFESTE_S = 12;
constexpr long DELAI_TELECHARGEMENT_S = 180;
// A manifest is a small JSON object; anything larger is not one.
constexpr std::size_t TAILLE_MAX_MANIFESTE = 1024 * 1024;
// A downloaded file shorter than this is rejected as an invalid installer before it is hashed.
constexpr std::size_t TAILLE_MIN_INSTALLEUR = 1024;

// Matched as prefixes right after the host, so a query string or further path may follow either
// form.
constexpr std::array<std::string_view, 2> CHEMINS_MANIFESTE{
    "/wp-json/okapix/v2/update/manifest",
    "/index.php?rest_route=/okapix/v2/update/manifest",
};

// Both messages are returned after the rejected file has already been deleted.
const char* const INSTALLEUR_INVALIDE = "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
const char* const SHA_REFUSE = "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";

// Deleters let unique_ptr release the curl handle, header list and file on every return path.
struct LibererCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LibererListe {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct FermerFichier {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// call_once makes the global init thread-safe and run before the first easy handle; a failed
// curl_easy_init yields a null pointer that callers test.
std::unique_ptr<CURL, LibererCurl> nouvelle_requete() {
  static std::once_flag une_fois;
  std::call_once(une_fois, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::unique_ptr<CURL, LibererCurl>(curl_easy_init());
}

// The options both requests share: redirects followed, time limit, user agent,
// HTTPS only (redirects included), peer and host always verified.
void options_communes(CURL* c, std::string_view url, long delai_s, const OptionsMaj& options, char* erreur) {
  curl_easy_setopt(c, CURLOPT_URL, std::string(url).c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 50L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_TIMEOUT, delai_s);
  curl_easy_setopt(c, CURLOPT_USERAGENT, AGENT);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty chemin_ca leaves curl's default CA bundle in use.
  if (!options.chemin_ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.chemin_ca.c_str());
  // The buffer must outlive curl_easy_perform, so callers pass a CURL_ERROR_SIZE array from their
  // own stack frame.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erreur);
}

// curl's own wording: "curl: (6) Could not resolve host: …".
std::string texte_erreur_curl(CURLcode code, const char* tampon) {
  // Prefers the specific text curl wrote into the error buffer and falls back to the generic text
  // for the code when the buffer is empty.
  const std::string detail = tampon != nullptr && *tampon != '\0' ? tampon : curl_easy_strerror(code);
  return std::string(rogner("curl: (" + std::to_string(static_cast<int>(code)) + ") " + detail));
}

// Collects the manifest body; trop_long lets the caller tell the size cap apart from a network
// failure.
struct CorpsBorne {
  std::string texte;
  bool trop_long = false;
};

size_t ecrire_corps(char* donnees, size_t taille, size_t nombre, void* cible) {
  auto* corps = static_cast<CorpsBorne*>(cible);
  const size_t n = taille * nombre;
  // Returning 0 instead of n makes curl abort with a write error; e.g. 1,048,000 bytes held plus a
  // 1,000-byte chunk exceeds 1,048,576, so the flag is set.
  if (corps->texte.size() + n > TAILLE_MAX_MANIFESTE) {
    corps->trop_long = true;
    return 0;
  }
  corps->texte.append(donnees, n);
  return n;
}

size_t ecrire_fichier(char* donnees, size_t taille, size_t nombre, void* cible) {
  // A short fwrite returns fewer bytes than offered, which makes curl abort the transfer.
  return std::fwrite(donnees, taille, nombre, static_cast<std::FILE*>(cible)) * taille;
}

std::string sha256_hex(std::string_view octets) {
  unsigned char condense[EVP_MAX_MD_SIZE];
  unsigned int taille = 0;
  if (EVP_Digest(octets.data(), octets.size(), condense, &taille, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char HEX[] = "0123456789abcdef";
  std::string hex;
  // Each digest byte becomes two lowercase hex digits, high nibble first, so 0xa3 gives "a3" and
  // SHA-256 gives 64 characters.
  for (unsigned int i = 0; i < taille; ++i) {
    hex += HEX[condense[i] >> 4];
    hex += HEX[condense[i] & 0x0f];
  }
  return hex;
}

void supprimer(const std::filesystem::path& chemin) {
  std::error_code ec;
  // The error_code overload ignores failures, including a file that does not exist.
  std::filesystem::remove(chemin, ec);
}

}  // namespace

OptionsMaj options_maj_application(std::string hote) {
  // No custom CA path; the folder and program path come from platform callbacks evaluated at use.
  return OptionsMaj{std::move(hote), {}, platform::dossier_mises_a_jour, platform::chemin_programme_courant};
}

bool adresse_manifeste_autorisee(std::string_view url, std::string_view hote) {
  if (hote.empty()) return false;
  for (const std::string_view prefixe_hote : {std::string_view("https://www."), std::string_view("https://")}) {
    for (const auto chemin : CHEMINS_MANIFESTE) {
      const std::string prefixe = std::string(prefixe_hote) + std::string(hote) + std::string(chemin);
      if (url.starts_with(prefixe)) return true;
    }
  }
  return false;
}

bool adresse_telechargement_autorisee(std::string_view url, std::string_view hote) {
  if (hote.empty()) return false;
  const std::string h(hote);
  // The trailing "/" stops a longer host such as "ex.org.net" from matching "ex.org"; any path on
  // the host is accepted.
  return url.starts_with("https://www." + h + "/") || url.starts_with("https://" + h + "/");
}

// Only a refused URL gives an error result; curl failures and any HTTP status come back as JSON
// with status, body and error for the caller to inspect.
Resultat verifier_manifeste_maj_http(std::string_view url, const OptionsMaj& options) {
  if (!adresse_manifeste_autorisee(url, options.hote)) {
    return Resultat::erreur("Destination manifeste non autorisée (UNI-33).");
  }
  Json resultat{{"status", 0}, {"body", ""}, {"error", ""}};
  auto requete = nouvelle_requete();
  if (!requete) {
    resultat["error"] = "curl: initialisation impossible";
    return Resultat::texte(resultat.dump());
  }
  char erreur[CURL_ERROR_SIZE] = {};
  CorpsBorne corps;
  options_communes(requete.get(), url, DELAI_MANIFESTE_S, options, erreur);
  // The header list must stay alive until curl_easy_perform returns; it is freed on return.
  std::unique_ptr<curl_slist, LibererListe> entetes(curl_slist_append(nullptr, "Accept: application/json"));
  curl_easy_setopt(requete.get(), CURLOPT_HTTPHEADER, entetes.get());
  curl_easy_setopt(requete.get(), CURLOPT_WRITEFUNCTION, ecrire_corps);
  curl_easy_setopt(requete.get(), CURLOPT_WRITEDATA, &corps);
  const CURLcode code = curl_easy_perform(requete.get());
  if (code != CURLE_OK) {
    resultat["error"] = corps.trop_long ? std::string("curl: réponse trop longue pour un manifeste")
                                        : utf8_valide(texte_erreur_curl(code, erreur));
    return Resultat::texte(resultat.dump());
  }
  long statut = 0;
  curl_easy_getinfo(requete.get(), CURLINFO_RESPONSE_CODE, &statut);
  // A status outside 0 to 65535 is recorded as 0, the same value used when no response was
  // received.
  resultat["status"] = statut >= 0 && statut <= 65535 ? statut : 0;
  // Trimmed and forced to valid UTF-8 because nlohmann's dump throws on invalid UTF-8 by default.
  resultat["body"] = utf8_valide(rogner(corps.texte));
  return Resultat::texte(resultat.dump());
}

Resultat telecharger_et_lancer_maj_exe(std::string_view url, std::string_view nom_fichier,
                                       std::string_view sha256_attendu, const OptionsMaj& options) {
  if (!adresse_telechargement_autorisee(url, options.hote)) {
    return Resultat::erreur("Destination de téléchargement non autorisée (UNI-33).");
  }
  // Lowercasing lets uppercase hex from the manifest compare with sha256_hex's lowercase output;
  // only the length is checked here.
  const std::string attendu = minuscules_ascii(rogner(sha256_attendu));
  if (attendu.size() != 64) return Resultat::erreur("Empreinte SHA-256 attendue invalide.");

  const std::filesystem::path dossier = options.dossier ? options.dossier() : std::filesystem::path();
  std::error_code ec;
  if (dossier.empty()) return Resultat::erreur("Dossier updates inaccessible : dossier inconnu");
  std::filesystem::create_directories(dossier, ec);
  if (ec) return Resultat::erreur("Dossier updates inaccessible : " + utf8_valide(ec.message()));

  const std::string nom =
      platform::nom_installeur(nettoyer_nom_dossier(nom_fichier, platform::nom_installeur_defaut()));
  const std::filesystem::path chemin = dossier / nom;
  // The "x" mode of fopen fails if the file exists, so a leftover from an earlier attempt is
  // removed first.
  supprimer(chemin);

  {
    auto requete = nouvelle_requete();
    std::unique_ptr<std::FILE, FermerFichier> fichier(std::fopen(chemin.c_str(), "wbx"));
    if (!requete || !fichier) {
      return Resultat::erreur("Téléchargement impossible : " + utf8_valide(std::strerror(errno)));
    }
    char erreur[CURL_ERROR_SIZE] = {};
    options_communes(requete.get(), url, DELAI_TELECHARGEMENT_S, options, erreur);
    // Makes an HTTP status of 400 or above a curl error, so an error page is never saved as the
    // installer.
    curl_easy_setopt(requete.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(requete.get(), CURLOPT_WRITEFUNCTION, ecrire_fichier);
    curl_easy_setopt(requete.get(), CURLOPT_WRITEDATA, fichier.get());
    const CURLcode code = curl_easy_perform(requete.get());
    // release() hands the file to an explicit fclose so buffered data is flushed before reading
    // back, and a failed close counts as a failed download.
    const bool ferme = std::fclose(fichier.release()) == 0;
    if (code != CURLE_OK || !ferme) {
      supprimer(chemin);
      return Resultat::erreur("Téléchargement interrompu. Appuyez sur Réessayer.");
    }
  }

  // Reading back from disk means the checks see exactly the bytes that will be installed.
  std::string contenu;
  {
    std::ifstream entree(chemin, std::ios::binary);
    std::ostringstream tampon;
    if (entree) tampon << entree.rdbuf();
    if (!entree || entree.bad()) {
      const std::string cause = std::strerror(errno);
      supprimer(chemin);
      return Resultat::erreur("Lecture du fichier impossible : " + utf8_valide(cause));
    }
    contenu = std::move(tampon).str();
  }
  // The cheap size and signature checks run before hashing the whole content.
  if (contenu.size() < TAILLE_MIN_INSTALLEUR || !platform::signature_executable_valide(contenu)) {
    supprimer(chemin);
    return Resultat::erreur(INSTALLEUR_INVALIDE);
  }
  const std::string calcule = sha256_hex(contenu);
  if (!egal_temps_constant(calcule, attendu)) {
    supprimer(chemin);
    return Resultat::erreur(SHA_REFUSE);
  }

  // Without a programme callback the installer receives an empty path.
  const auto installation =
      platform::installer_telechargement(chemin, options.programme ? options.programme() : std::filesystem::path());
  if (const auto* erreur = std::get_if<std::string>(&installation)) {
    supprimer(chemin);
    // On Windows the installer is opened; elsewhere the running program is replaced, hence the two
    // messages.
    if constexpr (platform::SYSTEME == platform::Systeme::Windows) {
      return Resultat::erreur("Ouverture de l'installeur impossible : " + utf8_valide(*erreur));
    }
    return Resultat::erreur("Remplacement du programme impossible : " + utf8_valide(*erreur));
  }
  const auto& fait = std::get<platform::Installation>(installation);
  Json reponse{{"ok", true}, {"path", utf8_valide(fait.chemin.string())}, {"sha256", calcule}};
  // The message and the redemarrage field both follow redemarrage_requis, so the caller knows
  // whether a restart is needed.
  reponse["message"] =
      fait.redemarrage_requis
          ? "Nouvelle version vérifiée (SHA-256 conforme) et installée. Fermez puis rouvrez l'application pour "
            "l'utiliser : toutes vos données sont conservées."
          : "Installeur Windows vérifié (SHA-256 conforme) et lancé. Toutes vos données sont conservées.";
  reponse["redemarrage"] = fait.redemarrage_requis;
  return Resultat::texte(reponse.dump());
}

}  // namespace okapix::host
