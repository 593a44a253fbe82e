#include "host/updates/updates.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "host/base/texte.hpp"
#include "host/updates/cles_maj.hpp"
#include "host/files/files.hpp"
#include "host/platform/process.hpp"
#include "host/platform/condensat.hpp"
#include "host/platform/ed25519.hpp"

namespace okapix::host {

namespace {

using Json = nlohmann::ordered_json;
using Horloge = std::chrono::steady_clock;

constexpr const char* AGENT = "OKAPIX-App/2.1";
constexpr std::chrono::seconds DELAI_MANIFESTE{12};
constexpr std::chrono::seconds DELAI_TELECHARGEMENT{180};
// Each hop is checked against the allow-list; a chain longer than this is a loop.
constexpr int MAX_REDIRECTIONS = 10;
// A manifest is a small JSON object; anything larger is not one.
constexpr std::size_t TAILLE_MAX_MANIFESTE = 1024 * 1024;
// The download is held in memory so that the bytes checked are the bytes
// installed; a manifest without a size still gets a bound.
constexpr std::size_t TAILLE_MAX_TELECHARGEMENT = 512 * 1024 * 1024;
constexpr std::size_t TAILLE_MIN_INSTALLEUR = 1024;
constexpr std::string_view CERTIFICATION = "CERTIFIEE_100_POURCENT";

constexpr std::array<std::string_view, 2> CHEMINS_MANIFESTE{
    "/wp-json/okapix/v2/update/manifest",
    "/index.php?rest_route=/okapix/v2/update/manifest",
};

const char* const DESTINATION_REFUSEE = "Destination de téléchargement non autorisée (UNI-33).";
const char* const INTERROMPU = "Téléchargement interrompu. Appuyez sur Réessayer.";
const char* const INSTALLEUR_INVALIDE = "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
const char* const SHA_REFUSE = "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";
const char* const TAILLE_DIFFERENTE =
    "Taille du fichier reçu différente de celle annoncée : fichier supprimé automatiquement. Vos données sont "
    "intactes.";
const char* const TROP_VOLUMINEUX = "Fichier reçu trop volumineux : fichier supprimé automatiquement. Vos données sont "
                                    "intactes.";

struct FermerFichier {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

enum class Fin { Reponse, Echec, RedirectionRefusee, TropDeRedirections };

struct Issue {
  Fin fin = Fin::Echec;
  long statut = 0;
  std::string erreur;  // curl's text, for Echec and TropDeRedirections
};

// The last answer's body; cut short when it passed its bound.
struct Reception {
  std::string octets;
  bool trop_long = false;
};

// GETs `url` and follows at most MAX_REDIRECTIONS redirects by hand, each only
// to an address `autorisee` accepts, all within `delai`. The last answer's
// body is left in `corps`; the bodies of redirects are dropped.
Issue suivre(std::string url, std::vector<std::string> entetes, std::chrono::milliseconds delai, std::size_t limite,
             const std::function<bool(std::string_view)>& autorisee, const OptionsMaj& options, Reception& corps) {
  const auto fin = Horloge::now() + delai;
  platform::RequeteHttps requete{std::move(url), std::move(entetes), AGENT, {}, limite, options.chemin_ca};
  for (int sauts = 0;; ++sauts) {
    corps = Reception{};
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now());
    if (reste.count() <= 0) return {Fin::Echec, 0, "curl: (28) Timeout was reached"};
    requete.delai = reste;
    auto reponse = options.transport ? options.transport(requete) : platform::requete_https(requete);
    corps.octets = std::move(reponse.corps);
    corps.trop_long = reponse.trop_long;
    if (!reponse.recue) return {Fin::Echec, reponse.statut, std::move(reponse.erreur)};
    if (reponse.statut < 300 || reponse.statut > 399 || reponse.redirection.empty()) {
      return {Fin::Reponse, reponse.statut, {}};
    }
    if (sauts == MAX_REDIRECTIONS) {
      return {Fin::TropDeRedirections, reponse.statut,
              "curl: (47) Maximum (" + std::to_string(MAX_REDIRECTIONS) + ") redirects followed"};
    }
    if (!autorisee(reponse.redirection)) return {Fin::RedirectionRefusee, reponse.statut, {}};
    requete.url = std::move(reponse.redirection);
  }
}

void supprimer(const std::filesystem::path& chemin) {
  std::error_code ec;
  std::filesystem::remove(chemin, ec);
}

std::string texte_membre(const Json& m, const char* nom) {
  const auto it = m.find(nom);
  return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// version_code as the page writes it in the signed message (JavaScript's
// String(number)): integral values without a fraction, 0 when absent.
std::string code_version(const Json& m) {
  const auto it = m.find("version_code");
  if (it == m.end() || !it->is_number()) return "0";
  if (!it->is_number_float()) return it->dump();
  const double d = it->get<double>();
  if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) return std::to_string(static_cast<long long>(d));
  return it->dump();
}

// Base64URL, padding optional, surrounding spaces allowed.
std::optional<std::string> decoder_base64_url(std::string_view texte) {
  std::string b64(rogner(texte));
  for (char& c : b64) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  return decoder_base64(b64);
}

bool hexadecimal_64(std::string_view texte) {
  if (texte.size() != 64) return false;
  for (const char c : texte) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string empreinte_normalisee(const Json& m) { return minuscules_ascii(rogner(texte_membre(m, "sha256_binaire"))); }

std::optional<std::string> refus(const Json& m, const OptionsMaj& options) {
  if (texte_membre(m, "statut_certification") != CERTIFICATION) {
    return "Cette version n'est pas encore certifiée à 100 % par OKAPIX.";
  }
  const std::string empreinte = empreinte_normalisee(m);
  if (!hexadecimal_64(empreinte)) return "Empreinte de sécurité SHA-256 absente ou invalide.";
  const auto signature = decoder_base64_url(texte_membre(m, "signature_ed25519_v2"));
  if (!signature || signature->size() != 64) return "Signature numérique Ed25519 absente ou tronquée.";
  const std::string slug = texte_membre(m, "slug");
  const std::string version = texte_membre(m, "latest_version");
  const std::string message = slug + "|" + version + "|" + code_version(m) + "|" + empreinte;
  bool signe = false;
  for (const auto& texte_cle : options.cles_publiques) {
    const auto cle = decoder_base64_url(texte_cle);
    if (cle && cle->size() == 32 && platform::signature_ed25519_valide(*signature, message, *cle)) {
      signe = true;
      break;
    }
  }
  if (!signe) return "Signature numérique Ed25519 refusée par votre application.";
  // A key signs every product of the maker: the signed slug must be this one's.
  if (slug != options.slug) return "Cette mise à jour est destinée à un autre produit OKAPIX : elle est refusée.";
  const std::string plateforme = texte_membre(m, "platform");
  if (plateforme != platform::nom_plateforme()) {
    return "Cette mise à jour est prévue pour « " + utf8_valide(plateforme) + " », pas pour ce système (" +
           std::string(platform::nom_plateforme()) + ").";
  }
  // An older signed manifest, replayed, must not take the user back.
  if (comparer_versions(version, options.version) <= 0) {
    return "La version " + utf8_valide(version) + " n'est pas plus récente que la version installée (" +
           options.version + ") : mise à jour refusée.";
  }
  return std::nullopt;
}

// size_bytes when it is a positive whole number.
std::optional<std::size_t> taille_annoncee(const Json& m) {
  const auto it = m.find("size_bytes");
  if (it == m.end() || !it->is_number()) return std::nullopt;
  const double d = it->get<double>();
  if (!(d > 0) || d != std::trunc(d) || d > static_cast<double>(TAILLE_MAX_TELECHARGEMENT)) return std::nullopt;
  return static_cast<std::size_t>(d);
}

// A packaged program is never replaced by itself: the checked package, once
// dpkg-deb confirms it is this product at the signed version, goes to the
// system's software installer, which asks for the administrator's consent.
Resultat confier_paquet(const std::filesystem::path& chemin, const std::string& empreinte, const std::string& version,
                        const OptionsMaj& options) {
  if (auto raison = platform::verifier_paquet_debian(chemin, options.paquet, version)) {
    supprimer(chemin);
    return Resultat::erreur("Paquet refusé (" + utf8_valide(*raison) +
                            ") : fichier supprimé automatiquement. Vos données sont intactes.");
  }
  const auto refus_ouverture = options.ouvrir ? options.ouvrir(chemin) : platform::ouvrir_fichier(chemin);
  if (refus_ouverture) {
    // The path as a shell word, for the command the user may copy.
    std::string mot = "'";
    for (const char c : utf8_valide(chemin.string())) mot += c == '\'' ? std::string("'\\''") : std::string(1, c);
    mot += "'";
    return Resultat::erreur("Paquet de la version " + version + " vérifié et enregistré dans « " +
                            utf8_valide(chemin.string()) + " », mais aucun installateur de logiciels ne l'a ouvert (" +
                            utf8_valide(*refus_ouverture) + "). Installez-le depuis un terminal : sudo apt install " +
                            mot + ". Vos données sont intactes.");
  }
  Json reponse{{"ok", true}, {"path", utf8_valide(chemin.string())}, {"sha256", empreinte}};
  reponse["message"] = "Paquet de la version " + version +
                       " vérifié (signature, SHA-256, nom et version) et ouvert dans l'installateur de logiciels de "
                       "votre système. Confirmez-y l'installation (le mot de passe administrateur peut être "
                       "demandé), puis fermez et rouvrez OKAPIX Folkora Pro : toutes vos données sont conservées.";
  reponse["redemarrage"] = false;
  reponse["installateur_systeme"] = true;
  return Resultat::texte(reponse.dump());
}

}  // namespace

OptionsMaj options_maj_application(const AppConfig& config,
                                   std::variant<platform::FichierProgramme, std::string> programme) {
  return OptionsMaj{config.editeur.hote_site,
                    {},
                    platform::dossier_mises_a_jour,
                    slug_produit(config.identite.identifiant),
                    config.identite.version,
                    std::vector<std::string>(CLES_PUBLIQUES_MAJ.begin(), CLES_PUBLIQUES_MAJ.end()),
                    std::make_shared<SuiviInstallation>(std::move(programme)),
                    config.identite.nom_paquet,
                    {},
                    {},
                    {},
                    {}};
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
  return url.starts_with("https://www." + h + "/") || url.starts_with("https://" + h + "/");
}

int comparer_versions(std::string_view a, std::string_view b) {
  const auto parties = [](std::string_view v) {
    v = rogner(v);
    if (!v.empty() && (v.front() == 'v' || v.front() == 'V')) v.remove_prefix(1);
    std::array<long long, 3> p{};
    for (auto& n : p) {
      const std::size_t point = v.find('.');
      const std::string_view partie = v.substr(0, point);
      // Leading digits, as parseInt reads them; nothing readable counts 0.
      long long valeur = 0;
      std::size_t i = 0;
      const bool negatif = !partie.empty() && partie.front() == '-';
      if (negatif || (!partie.empty() && partie.front() == '+')) i = 1;
      for (; i < partie.size() && partie[i] >= '0' && partie[i] <= '9' && valeur < 1'000'000'000'000LL; ++i) {
        valeur = valeur * 10 + (partie[i] - '0');
      }
      n = negatif ? -valeur : valeur;
      if (point == std::string_view::npos) break;
      v.remove_prefix(point + 1);
    }
    return p;
  };
  const auto pa = parties(a);
  const auto pb = parties(b);
  for (std::size_t i = 0; i < 3; ++i) {
    if (pa[i] != pb[i]) return pa[i] > pb[i] ? 1 : -1;
  }
  return 0;
}

std::string slug_produit(std::string_view identifiant_paquet) {
  constexpr std::string_view PREFIXE = "com.okapix.";
  if (identifiant_paquet.size() >= PREFIXE.size() &&
      minuscules_ascii(identifiant_paquet.substr(0, PREFIXE.size())) == PREFIXE) {
    identifiant_paquet.remove_prefix(PREFIXE.size());
  }
  std::string slug;
  bool dans_separateur = false;
  for (const char c : identifiant_paquet) {
    const bool alphanumerique = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alphanumerique) {
      slug += c;
      dans_separateur = false;
    } else if (!dans_separateur) {
      slug += '-';
      dans_separateur = true;
    }
  }
  return minuscules_ascii(slug);
}

std::optional<std::string> refus_manifeste(std::string_view manifeste_json, const OptionsMaj& options) {
  const Json m = Json::parse(manifeste_json, nullptr, /*allow_exceptions=*/false);
  if (m.is_discarded() || !m.is_object()) return "Manifeste de mise à jour illisible.";
  return refus(m, options);
}

Resultat verifier_manifeste_maj_http(std::string_view url, const OptionsMaj& options) {
  if (!adresse_manifeste_autorisee(url, options.hote)) {
    return Resultat::erreur("Destination manifeste non autorisée (UNI-33).");
  }
  Json resultat{{"status", 0}, {"body", ""}, {"error", ""}};
  Reception corps;
  const auto issue = suivre(
      std::string(url), {"Accept: application/json"}, DELAI_MANIFESTE, TAILLE_MAX_MANIFESTE,
      [&](std::string_view adresse) { return adresse_manifeste_autorisee(adresse, options.hote); }, options, corps);
  switch (issue.fin) {
    case Fin::RedirectionRefusee:
      resultat["error"] = "Redirection refusée : destination manifeste non autorisée (UNI-33).";
      break;
    case Fin::TropDeRedirections:
      resultat["error"] = issue.erreur;
      break;
    case Fin::Echec:
      resultat["error"] = corps.trop_long ? std::string("curl: réponse trop longue pour un manifeste") : issue.erreur;
      break;
    case Fin::Reponse:
      resultat["status"] = issue.statut >= 0 && issue.statut <= 65535 ? issue.statut : 0;
      resultat["body"] = utf8_valide(rogner(corps.octets));
      break;
  }
  return Resultat::texte(resultat.dump());
}

Resultat telecharger_et_lancer_maj_exe(std::string_view url, std::string_view nom_fichier,
                                       std::string_view sha256_attendu, std::string_view manifeste_json,
                                       const OptionsMaj& options) {
  if (!adresse_telechargement_autorisee(url, options.hote)) return Resultat::erreur(DESTINATION_REFUSEE);
  const std::string attendu = minuscules_ascii(rogner(sha256_attendu));
  if (attendu.size() != 64) return Resultat::erreur("Empreinte SHA-256 attendue invalide.");

  // This side decides: the manifest is verified here, and the page may only
  // ask for the file it names.
  const Json manifeste = Json::parse(manifeste_json, nullptr, /*allow_exceptions=*/false);
  if (manifeste.is_discarded() || !manifeste.is_object()) {
    return Resultat::erreur("Manifeste de mise à jour illisible.");
  }
  if (auto raison = refus(manifeste, options)) return Resultat::erreur(std::move(*raison));
  if (texte_membre(manifeste, "download_url") != url || empreinte_normalisee(manifeste) != attendu) {
    return Resultat::erreur(
        "Adresse ou empreinte différente de celle du manifeste signé : mise à jour refusée. Vos données sont "
        "intactes.");
  }
  const std::string version = texte_membre(manifeste, "latest_version");

  if (!options.suivi) return Resultat::erreur("Remplacement du programme impossible : programme ouvert inconnu");
  SuiviInstallation& suivi = *options.suivi;
  std::unique_lock garde(suivi.verrou, std::try_to_lock);
  if (!garde.owns_lock()) return Resultat::erreur("Une installation de mise à jour est déjà en cours.");
  if (!suivi.version_installee.empty() && comparer_versions(version, suivi.version_installee) <= 0) {
    return Resultat::erreur("La version " + suivi.version_installee +
                            " est déjà installée : fermez puis rouvrez l'application pour l'utiliser.");
  }
  auto* programme = std::get_if<platform::FichierProgramme>(&suivi.programme);
  if (programme == nullptr) {
    return Resultat::erreur("Remplacement du programme impossible : " + std::get<std::string>(suivi.programme) +
                            ". Fermez puis rouvrez l'application.");
  }
  if (auto raison = platform::verifier_programme(*programme)) {
    return Resultat::erreur("Remplacement du programme impossible : " + *raison +
                            ". Fermez puis rouvrez l'application.");
  }

  const std::filesystem::path dossier = options.dossier ? options.dossier() : std::filesystem::path();
  std::error_code ec;
  if (dossier.empty()) return Resultat::erreur("Dossier updates inaccessible : dossier inconnu");
  std::filesystem::create_directories(dossier, ec);
  if (ec) return Resultat::erreur("Dossier updates inaccessible : " + utf8_valide(ec.message()));

  const bool paquet = (options.methode ? options.methode(*programme) : platform::methode_installation(*programme)) ==
                      platform::Methode::PaquetDebian;
  const std::string nom =
      paquet ? platform::nom_paquet_debian(nettoyer_nom_dossier(nom_fichier, platform::NOM_PAQUET_DEBIAN_DEFAUT))
             : platform::nom_installeur(nettoyer_nom_dossier(nom_fichier, platform::nom_installeur_defaut()));
  const std::filesystem::path chemin = dossier / nom;
  supprimer(chemin);

  const auto taille = taille_annoncee(manifeste);
  Reception corps;
  {
    const auto issue = suivre(
        std::string(url), {}, DELAI_TELECHARGEMENT, taille.value_or(TAILLE_MAX_TELECHARGEMENT),
        [&](std::string_view adresse) { return adresse_telechargement_autorisee(adresse, options.hote); }, options,
        corps);
    if (issue.fin == Fin::RedirectionRefusee) return Resultat::erreur(DESTINATION_REFUSEE);
    // An error status fails the download whatever its body (curl's --fail).
    if (issue.statut >= 400) return Resultat::erreur(INTERROMPU);
    if (corps.trop_long) return Resultat::erreur(taille ? TAILLE_DIFFERENTE : TROP_VOLUMINEUX);
    if (issue.fin != Fin::Reponse || issue.statut < 200 || issue.statut > 299) return Resultat::erreur(INTERROMPU);
  }
  const std::string& contenu = corps.octets;
  if (taille && contenu.size() != *taille) return Resultat::erreur(TAILLE_DIFFERENTE);
  if (contenu.size() < TAILLE_MIN_INSTALLEUR ||
      !(paquet ? platform::signature_paquet_debian(contenu) : platform::signature_executable_valide(contenu))) {
    return Resultat::erreur(INSTALLEUR_INVALIDE);
  }
  // An empty digest (the system's provider failed) matches nothing.
  const std::string calcule = platform::sha256_hex(contenu).value_or("");
  if (!egal_temps_constant(calcule, attendu)) return Resultat::erreur(SHA_REFUSE);

  // Only checked bytes reach the disk, and only these bytes are installed.
  {
    // Created, never opened over what is there: the earlier file was removed
    // above, and anything at the path now was put there by another program.
    std::unique_ptr<std::FILE, FermerFichier> fichier(platform::creer_fichier_exclusif(chemin));
    if (!fichier) return Resultat::erreur("Enregistrement du fichier impossible : " + utf8_valide(std::strerror(errno)));
    const bool ecrit = std::fwrite(contenu.data(), 1, contenu.size(), fichier.get()) == contenu.size();
    const int erreur_ecriture = errno;
    const bool ferme = std::fclose(fichier.release()) == 0;
    if (!ecrit || !ferme) {
      const std::string cause = std::strerror(ecrit ? errno : erreur_ecriture);
      supprimer(chemin);
      return Resultat::erreur("Enregistrement du fichier impossible : " + utf8_valide(cause));
    }
  }
  if (paquet) return confier_paquet(chemin, calcule, version, options);
  const auto installation = platform::installer_telechargement(chemin, contenu, *programme);
  if (const auto* erreur = std::get_if<std::string>(&installation)) {
    supprimer(chemin);
    if constexpr (platform::SYSTEME == platform::Systeme::Windows) {
      return Resultat::erreur("Ouverture de l'installeur impossible : " + utf8_valide(*erreur));
    }
    return Resultat::erreur("Remplacement du programme impossible : " + utf8_valide(*erreur));
  }
  suivi.version_installee = version;
  const auto& fait = std::get<platform::Installation>(installation);
  Json reponse{{"ok", true}, {"path", utf8_valide(fait.chemin.string())}, {"sha256", calcule}};
  const bool fermeture = fait.fermer_programme && options.demander_fermeture;
  reponse["message"] =
      fait.redemarrage_requis
          ? "Nouvelle version vérifiée (SHA-256 conforme) et installée. Fermez puis rouvrez l'application pour "
            "l'utiliser : toutes vos données sont conservées."
      : fermeture ? "Installeur Windows vérifié (SHA-256 conforme) et lancé. OKAPIX Folkora Pro se ferme pour le "
                    "laisser remplacer ses fichiers ; toutes vos données sont conservées."
                  : "Installeur Windows vérifié (SHA-256 conforme) et lancé. Toutes vos données sont conservées.";
  reponse["redemarrage"] = fait.redemarrage_requis;
  reponse["installateur_systeme"] = false;
  if (fermeture) options.demander_fermeture();
  return Resultat::texte(reponse.dump());
}

}  // namespace okapix::host
