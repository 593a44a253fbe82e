// Software updates against a loopback HTTPS server with its own certificate,
// and manifests signed with a key made for each run.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "host/updates/cles_maj.hpp"
#include "host/commands/commands.hpp"
#include "host/platform/mises_a_jour.hpp"
#include "host/updates/updates.hpp"
#include "lan_client.hpp"
#include "temp_dir.hpp"

namespace {

using okapix::host::Json;
using okapix::host::OptionsMaj;
namespace fs = std::filesystem;
namespace plat = okapix::platform;

// The exact texts the update code returns for each refusal; tests compare whole strings with
// EXPECT_EQ, so any change to a message there must be matched here.
const char* const INVALIDE = "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
const char* const SHA_REFUSE = "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";
const char* const INTERROMPU = "Téléchargement interrompu. Appuyez sur Réessayer.";
const char* const HORS_LISTE = "Destination de téléchargement non autorisée (UNI-33).";
const char* const TAILLE = "Taille du fichier reçu différente de celle annoncée : fichier supprimé automatiquement. "
                           "Vos données sont intactes.";
const char* const SIGNATURE_REFUSEE = "Signature numérique Ed25519 refusée par votre application.";
const char* const DIFFERENT = "Adresse ou empreinte différente de celle du manifeste signé : mise à jour refusée. Vos "
                              "données sont intactes.";

// Writes the bytes unchanged (binary mode) and truncates any existing file. SetUp relies on this
// to reset the program file before each case. Nothing is checked: if the folder is missing,
// nothing is written.
void ecrire(const fs::path& chemin, const std::string& contenu) {
  std::ofstream f(chemin, std::ios::binary);
  f << contenu;
}

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty string, not an
// error.
std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lowercase hex SHA-256, the form manifests carry in sha256_binaire. EVP_Digest sets n to 32 for
// SHA-256, so the result is always 64 characters long.
std::string sha256(const std::string& octets) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(octets.data(), octets.size(), d, &n, EVP_sha256(), nullptr);
  std::string hex;
  char deux[3];
  // Each byte becomes two hex digits (0x0a gives "0a"). deux holds those two digits plus the
  // terminator that snprintf writes.
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(deux, sizeof deux, "%02x", d[i]);
    hex += deux;
  }
  return hex;
}

// Base64url without padding, the form used for public keys and signatures. EVP_EncodeBlock writes
// standard base64 with '=' padding plus a terminating NUL, which is why the buffer has room for
// 4*ceil(n/3)+1 characters.
std::string base64_url(const std::string& octets) {
  // For a 32-byte key: 4*((32+2)/3) = 44 encoded characters, plus one for the NUL.
  std::string b64(4 * ((octets.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                reinterpret_cast<const unsigned char*>(octets.data()), static_cast<int>(octets.size()));
  // n excludes the NUL, so resizing drops it. Stripping '=' then gives 43 characters for a 32-byte
  // key (32 mod 3 = 2, one '=') and 86 for a 64-byte signature (88 minus two '=').
  b64.resize(static_cast<std::size_t>(n));
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  // Switches to the URL-safe alphabet: '+' becomes '-' and '/' becomes '_'. This matches the
  // [A-Za-z0-9_-] keys read from the interface source.
  for (char& c : b64) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  return b64;
}

// An Ed25519 key pair made for the run, standing for the maker's signing key.
class CleEd25519 {
 public:
  // Every construction generates a fresh pair. A default-constructed CleEd25519 therefore serves
  // as a foreign key whose signatures the checks must refuse.
  CleEd25519() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> contexte(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                         EVP_PKEY_CTX_free);
    EVP_PKEY* cle = nullptr;
    if (contexte && EVP_PKEY_keygen_init(contexte.get()) == 1) EVP_PKEY_keygen(contexte.get(), &cle);
    cle_.reset(cle);
  }
  // Raw 32-byte public key in base64url (43 characters), the form OptionsMaj::cles_publiques and
  // CLES_PUBLIQUES_MAJ hold.
  std::string publique() const {
    std::string brut(32, '\0');
    std::size_t n = brut.size();
    EVP_PKEY_get_raw_public_key(cle_.get(), reinterpret_cast<unsigned char*>(brut.data()), &n);
    return base64_url(brut);
  }
  // Ed25519 signs the whole message in one pass with no separate digest, hence the null digest
  // type given to EVP_DigestSignInit. The 64-byte result becomes 86 base64url characters.
  std::string signer(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexte(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t n = signature.size();
    EVP_DigestSignInit(contexte.get(), nullptr, nullptr, nullptr, cle_.get());
    EVP_DigestSign(contexte.get(), reinterpret_cast<unsigned char*>(signature.data()), &n,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return base64_url(signature);
  }

 private:
  // Owns the key and releases it with EVP_PKEY_free when the object is destroyed.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> cle_{nullptr, EVP_PKEY_free};
};

// Built on first call and shared by every test in the run. Manifests signed by default therefore
// verify against the key that options_sans_serveur and options_pour list.
const CleEd25519& cle_de_confiance() {
  static const CleEd25519 cle;
  return cle;
}

// The maker's manifest for a file: signed over slug|version|version_code|fingerprint.
Json manifeste_signe(const std::string& url, const std::string& contenu, const std::string& version = "2.2.0",
                     const CleEd25519& cle = cle_de_confiance(), const std::string& slug = "folkora",
                     const std::string& plateforme = "linux") {
  // version_code is always 220, whatever version is passed. Of these members, only slug,
  // latest_version, version_code and sha256_binaire enter the signature. download_url, platform,
  // size_bytes and statut_certification are checked separately.
  Json m{{"ok", true},
         {"latest_version", version},
         {"statut_certification", "CERTIFIEE_100_POURCENT"},
         {"sha256_binaire", sha256(contenu)},
         {"slug", slug},
         {"version_code", 220},
         {"platform", plateforme},
         {"download_url", url},
         {"size_bytes", contenu.size()}};
  // The signed text is slug|version|220|64-hex, e.g. the default slug, "2.2.0", "220", then the
  // fingerprint of contenu. Editing any of those four members afterwards must give
  // SIGNATURE_REFUSEE.
  m["signature_ed25519_v2"] = cle.signer(slug + "|" + version + "|220|" + sha256(contenu));
  return m;
}

// A port nobody listens on: bound, read, then released.
std::uint16_t port_ferme() { return okapix::tests::lan::port_libre(); }

// File names directly inside the folder, in a sorted set so comparisons ignore directory order. A
// missing folder gives an empty set instead of an exception.
std::set<std::string> noms_dans(const fs::path& dossier) {
  std::set<std::string> noms;
  if (!fs::exists(dossier)) return noms;
  for (const auto& e : fs::directory_iterator(dossier)) noms.insert(e.path().filename().string());
  return noms;
}

// A real Debian package made with dpkg-deb: `paquet` at `version`, with a
// payload of bytes that do not compress (so it is above the minimum size).
std::string paquet_debian(const fs::path& dossier, const std::string& paquet, const std::string& version) {
  // The control file fixes the package name and version that the update code compares with the
  // expected package and the manifest's version.
  const fs::path arbre = dossier / ("arbre-" + paquet + "-" + version);
  fs::create_directories(arbre / "DEBIAN");
  fs::create_directories(arbre / "usr/share" / paquet);
  ecrire(arbre / "DEBIAN/control", "Package: " + paquet + "\nVersion: " + version +
                                       "\nArchitecture: all\nMaintainer: Essai <essai@example.org>\n"
                                       "Description: paquet d'essai\n");
  std::string charge;
  // xorshift32 with a fixed seed, so every package built in a run gets the same 3000 payload
  // bytes. Packages then differ only by their control file.
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 3000; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    charge += static_cast<char>(x & 0xff);
  }
  ecrire(arbre / "usr/share" / paquet / "charge", charge);
  const fs::path sortie = dossier / ("construit-" + paquet + "-" + version + ".deb");
  // -Znone stores members uncompressed, and --root-owner-group makes the files root-owned whatever
  // the account. Paths are wrapped in single quotes for the shell.
  const std::string commande = "dpkg-deb -Znone --root-owner-group --build '" + arbre.string() + "' '" +
                               sortie.string() + "' >/dev/null 2>&1";
  // A non-zero exit, e.g. dpkg-deb not installed, yields an empty string, which callers assert
  // against.
  if (std::system(commande.c_str()) != 0) return {};
  return lire(sortie);
}

// Enough for refus_manifeste, which makes no request. With installed version 2.1.0, manifests at
// 2.2.0 count as newer and those at 2.1.0 or 2.0.9 are refused.
OptionsMaj options_sans_serveur() {
  OptionsMaj o;
  o.hote = "okapix.africa";
  o.slug = "folkora";
  o.version = "2.1.0";
  o.cles_publiques = {cle_de_confiance().publique()};
  return o;
}

TEST(AdressesMaj, ListesAutorisees) {
  const std::string h = "okapix.africa";
  struct Cas {
    std::string url;
    bool manifeste;
    bool telechargement;
  };
  for (const auto& c : {
           Cas{"https://www.okapix.africa/wp-json/okapix/v2/update/manifest?app=folkora", true, true},
           Cas{"https://okapix.africa/wp-json/okapix/v2/update/manifest", true, true},
           Cas{"https://www.okapix.africa/index.php?rest_route=/okapix/v2/update/manifest&app=x", true, true},
           Cas{"https://okapix.africa/index.php?rest_route=/okapix/v2/update/manifest", true, true},
           Cas{"https://www.okapix.africa/maj.json", false, true},
           Cas{"http://www.okapix.africa/wp-json/okapix/v2/update/manifest", false, false},
           Cas{"https://www.okapix.africa.evil.test/wp-json/okapix/v2/update/manifest", false, false},
           Cas{"https://okapix.africa@evil.test/x.exe", false, false},
           Cas{"https://evil.test/https://okapix.africa/x.exe", false, false},
           Cas{"https://okapix.africa", false, false},
       }) {
    EXPECT_EQ(okapix::host::adresse_manifeste_autorisee(c.url, h), c.manifeste) << c.url;
    EXPECT_EQ(okapix::host::adresse_telechargement_autorisee(c.url, h), c.telechargement) << c.url;
  }
  // An empty allowed host never matches an address with an empty host.
  EXPECT_FALSE(okapix::host::adresse_telechargement_autorisee("https:///x", ""));
}

TEST(FichierMaj, NomsEtSignatures) {
  using plat::Systeme;
  // ".exe" is added for Windows unless the name already ends with it in any case; Linux names are
  // kept as given.
  EXPECT_EQ(plat::nom_installeur("setup", Systeme::Windows), "setup.exe");
  EXPECT_EQ(plat::nom_installeur("SETUP.EXE", Systeme::Windows), "SETUP.EXE");
  EXPECT_EQ(plat::nom_installeur("setup", Systeme::Linux), "setup");
  EXPECT_EQ(plat::nom_installeur_defaut(Systeme::Windows), "okapix-update-setup.exe");
  EXPECT_EQ(plat::nom_plateforme(Systeme::Windows), "windows");
  EXPECT_EQ(plat::nom_plateforme(Systeme::Linux), "linux");
  // Each system accepts only its own executable header. An ELF header is refused on Windows, "MZ"
  // is refused on Linux, and an HTML page is refused everywhere.
  EXPECT_TRUE(plat::signature_executable_valide("MZ\x90", Systeme::Windows));
  EXPECT_FALSE(plat::signature_executable_valide("\x7f" "ELF", Systeme::Windows));
  EXPECT_TRUE(plat::signature_executable_valide("\x7f" "ELF\x02", Systeme::Linux));
  EXPECT_FALSE(plat::signature_executable_valide("MZ", Systeme::Linux));
  EXPECT_FALSE(plat::signature_executable_valide("<!doctype html>", Systeme::Linux));
}

TEST(FichierMaj, MethodeSelonLEmplacementDuProgramme) {
  using plat::Methode;
  struct Cas {
    const char* chemin;
    bool inscriptible;
    Methode attendue;
  };
  // The path is normalised before matching. Anything under /usr, or any location not writable,
  // goes through the Debian package; writable paths elsewhere are replaced in place. "/usrlocal"
  // is not under /usr, so the match is by whole path component.
  for (const auto& c : {
           Cas{"/usr/bin/okapix-folkora", true, Methode::PaquetDebian},
           Cas{"/usr/bin/okapix-folkora", false, Methode::PaquetDebian},
           Cas{"/usr/local/bin/okapix-folkora", true, Methode::PaquetDebian},
           Cas{"/home/ana/okapix/build/okapix-folkora", true, Methode::RemplacerProgramme},
           Cas{"/home/ana/okapix/build/okapix-folkora", false, Methode::PaquetDebian},
           Cas{"/opt/okapix/okapix-folkora", false, Methode::PaquetDebian},
           Cas{"/usr/../home/ana/okapix-folkora", true, Methode::RemplacerProgramme},
           Cas{"/home/ana/../../usr/bin/okapix-folkora", true, Methode::PaquetDebian},
           Cas{"/usrlocal/okapix-folkora", true, Methode::RemplacerProgramme},
       }) {
    EXPECT_EQ(plat::methode_pour(c.chemin, c.inscriptible), c.attendue) << c.chemin << " " << c.inscriptible;
  }
  // On real files: a folder of this run's own, and the system's /usr/bin.
  okapix::tests::DossierTemporaire d;
  // std::get throws, failing the test, if identification did not produce a FichierProgramme.
  ecrire(d.chemin() / "programme", "programme");
  const auto propre = std::get<plat::FichierProgramme>(plat::identifier_fichier(d.chemin() / "programme"));
  EXPECT_EQ(plat::methode_installation(propre), Methode::RemplacerProgramme);
  const auto systeme = std::get<plat::FichierProgramme>(plat::identifier_fichier("/usr/bin/env"));
  EXPECT_EQ(plat::methode_installation(systeme), Methode::PaquetDebian);

  struct Nom {
    const char* nettoye;
    const char* attendu;
  };
  // ".deb" is added unless the name already ends with it in any case. Only the last suffix counts
  // ("a.deb.exe" gains ".deb"). "deb" with no dot is not a suffix, and an empty name takes the
  // default.
  for (const auto& n : {Nom{"maj", "maj.deb"}, Nom{"MAJ.DEB", "MAJ.DEB"}, Nom{"", "okapix-folkora-update.deb"},
                        Nom{"a.deb.exe", "a.deb.exe.deb"}, Nom{"deb", "deb.deb"}}) {
    EXPECT_EQ(plat::nom_paquet_debian(n.nettoye), n.attendu) << n.nettoye;
  }
  // A genuine dpkg-deb output must pass. "!<arch>\n" followed by another member fails, so the
  // check reads past the ar magic into the first member. An ELF header and empty input also fail.
  const std::string vrai = paquet_debian(d.chemin(), "okapix-folkora", "2.2.0");
  ASSERT_FALSE(vrai.empty()) << "dpkg-deb n'a pas construit le paquet d'essai";
  EXPECT_TRUE(plat::signature_paquet_debian(vrai));
  EXPECT_FALSE(plat::signature_paquet_debian("!<arch>\nautre-membre"));
  EXPECT_FALSE(plat::signature_paquet_debian("\x7f" "ELF\x02"));
  EXPECT_FALSE(plat::signature_paquet_debian(""));
}

// Only the bytes handed over (the ones that were checked) reach the program
// file, whatever the downloaded file on disk holds by then.
TEST(InstallationPlateforme, OctetsVerifiesSeulsInstalles) {
  okapix::tests::DossierTemporaire d;
  ecrire(d.chemin() / "programme", "ancien programme");
  // The file on disk deliberately differs from the checked bytes passed below.
  ecrire(d.chemin() / "telechargement", "\x7f" "ELF modifié sur le disque après le contrôle");
  auto programme = std::get<plat::FichierProgramme>(plat::identifier_fichier(d.chemin() / "programme"));
  const plat::FichierProgramme avant = programme;
  // Padded with 2000 bytes so the content is well above the 1004-byte ELF that the server tests
  // refuse as too small.
  const std::string verifie = std::string("\x7f" "ELF contrôlé") + std::string(2000, 'c');
  // Takes the downloaded path, the checked bytes and the program identity. The identity is taken
  // by reference and updated on success.
  const auto r = plat::installer_telechargement(d.chemin() / "telechargement", verifie, programme);
  ASSERT_TRUE(std::holds_alternative<plat::Installation>(r)) << std::get<std::string>(r);
  EXPECT_EQ(lire(d.chemin() / "programme"), verifie);
  // The identity now names the new file, which a later installation may replace.
  EXPECT_EQ(plat::verifier_programme(programme), std::nullopt);
  EXPECT_NE(plat::verifier_programme(avant), std::nullopt);
}

// The same rules as the page's, which the signed message and the version check rely on.
TEST(VersionsMaj, ComparaisonEtProduit) {
  struct Cas {
    const char* a;
    const char* b;
    int attendu;
  };
  for (const auto& c : {Cas{"2.10.0", "2.9.9", 1}, Cas{"v2.1", "2.1.0", 0}, Cas{"2.1.0.9", "2.1.0", 0},
                        Cas{"V3", "2.99.99", 1}, Cas{"2.1.0", "2.1.1", -1}, Cas{"abc", "0.0.0", 0},
                        Cas{"1.x.2", "1.0.1", 1}, Cas{"2.2.0-beta", "2.2.0", 0}, Cas{"", "0.0.1", -1}}) {
    EXPECT_EQ(okapix::host::comparer_versions(c.a, c.b), c.attendu) << c.a << " / " << c.b;
  }
  // One fixed reverse-domain prefix is stripped regardless of case. Other prefixes are kept. The
  // rest is lowercased, and '.' or '_' runs become a single '-', so "Folk_ora..Pro" gives
  // "folk-ora-pro".
  EXPECT_EQ(okapix::host::slug_produit("com.okapix.folkora"), "folkora");
  EXPECT_EQ(okapix::host::slug_produit("COM.OKAPIX.Folk_ora..Pro"), "folk-ora-pro");
  EXPECT_EQ(okapix::host::slug_produit("org.autre.folkora"), "org-autre-folkora");
  // A default AppConfig with the argument "-" yields the built-in slug, installed version, host
  // and package name.
  const auto application = okapix::host::options_maj_application(okapix::host::AppConfig{}, std::string("-"));
  EXPECT_EQ(application.slug, "folkora");
  EXPECT_EQ(application.version, okapix::host::VERSION_APPLICATION);
  EXPECT_EQ(application.hote, "okapix.africa");
  EXPECT_EQ(application.paquet, "okapix-folkora");
}

// Each case derives a manifest from the valid signed one. It expects either nullopt (accepted) or
// the exact refusal text.
TEST(ManifesteNatif, RefusEtAcceptation) {
  const std::string contenu = "installeur";
  const Json valide = manifeste_signe("https://www.okapix.africa/f", contenu);
  const std::string empreinte = sha256(contenu);
  const CleEd25519 etrangere;
  struct Cas {
    const char* nom;
    std::function<std::string()> manifeste;
    std::optional<std::string> refus;
  };
  // Copies the valid manifest and replaces a single member. Each refusal therefore comes from that
  // member alone; a null value removes its content.
  const auto change = [&](const char* membre, Json valeur) {
    return [=] {
      Json m = valide;
      m[membre] = valeur;
      return m.dump();
    };
  };
  // Length example: a full signature is 86 base64url characters. Cutting it to 80 is refused as
  // truncated before any signature check. A 63-digit or non-hex fingerprint is refused for its
  // form.
  const std::vector<Cas> cas{
      {"valide", [&] { return valide.dump(); }, std::nullopt},
      {"empreinte en capitales entourée d'espaces, signature avec remplissage",
       [&] {
         Json m = valide;
         std::string capitales = empreinte;
         for (char& c : capitales) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         m["sha256_binaire"] = "  " + capitales + " ";
         // Accepted: the checker trims spaces, reads the fingerprint regardless of case, and
         // tolerates '=' padding on the signature. version_code written as 220.0 is also accepted
         // because it is read as the number 220.
         m["signature_ed25519_v2"] = " " + m["signature_ed25519_v2"].get<std::string>() + "== ";
         return m.dump();
       },
       std::nullopt},
      {"version_code écrit 220.0", change("version_code", 220.0), std::nullopt},
      {"non certifiée", change("statut_certification", "CERTIFIEE"),
       "Cette version n'est pas encore certifiée à 100 % par OKAPIX."},
      {"empreinte de 63 chiffres", change("sha256_binaire", empreinte.substr(1)),
       "Empreinte de sécurité SHA-256 absente ou invalide."},
      {"empreinte non hexadécimale", change("sha256_binaire", empreinte.substr(1) + "g"),
       "Empreinte de sécurité SHA-256 absente ou invalide."},
      {"signature tronquée", change("signature_ed25519_v2", valide["signature_ed25519_v2"].get<std::string>().substr(0, 80)),
       "Signature numérique Ed25519 absente ou tronquée."},
      {"sans signature", change("signature_ed25519_v2", nullptr), "Signature numérique Ed25519 absente ou tronquée."},
      {"slug changé après signature", change("slug", "folkorb"), SIGNATURE_REFUSEE},
      {"version changée après signature", change("latest_version", "2.2.1"), SIGNATURE_REFUSEE},
      {"version_code changé après signature", change("version_code", 221), SIGNATURE_REFUSEE},
      {"empreinte changée après signature", change("sha256_binaire", sha256("autre")), SIGNATURE_REFUSEE},
      {"clé étrangère",
       [&] { return manifeste_signe("https://www.okapix.africa/f", contenu, "2.2.0", etrangere).dump(); },
       SIGNATURE_REFUSEE},
      {"autre produit du même éditeur",
       [&] {
         // Signed correctly for another slug, so the signature passes and the product check
         // refuses it.
         return manifeste_signe("https://www.okapix.africa/f", contenu, "2.2.0", cle_de_confiance(), "autre-produit")
             .dump();
       },
       "Cette mise à jour est destinée à un autre produit OKAPIX : elle est refusée."},
      {"autre système",
       [&] {
         // Platform is outside the signed text, so only the platform check can refuse this one.
         return manifeste_signe("https://www.okapix.africa/f", contenu, "2.2.0", cle_de_confiance(), "folkora",
                                "windows")
             .dump();
       },
       "Cette mise à jour est prévue pour « windows », pas pour ce système (linux)."},
      {"même version", [&] { return manifeste_signe("https://www.okapix.africa/f", contenu, "2.1.0").dump(); },
       "La version 2.1.0 n'est pas plus récente que la version installée (2.1.0) : mise à jour refusée."},
      {"version plus ancienne rejouée",
       [&] { return manifeste_signe("https://www.okapix.africa/f", contenu, "2.0.9").dump(); },
       "La version 2.0.9 n'est pas plus récente que la version installée (2.1.0) : mise à jour refusée."},
      {"pas du JSON", [] { return std::string("pas du json"); }, "Manifeste de mise à jour illisible."},
      {"un tableau", [] { return std::string("[1]"); }, "Manifeste de mise à jour illisible."},
  };
  // Installed version 2.1.0, so the 2.1.0 and 2.0.9 manifests are refused as not newer.
  const OptionsMaj options = options_sans_serveur();
  for (const auto& c : cas) {
    EXPECT_EQ(okapix::host::refus_manifeste(c.manifeste(), options), c.refus) << c.nom;
  }

  // Keys that are not 32 bytes are skipped, not fatal; no trusted key at all refuses.
  OptionsMaj cles = options;
  // "court" and "" are not 32 bytes once decoded and are skipped. The third key verifies, so the
  // manifest is accepted.
  cles.cles_publiques = {"court", "", cle_de_confiance().publique()};
  EXPECT_EQ(okapix::host::refus_manifeste(valide.dump(), cles), std::nullopt);
  // With no key left, the refusal is the same as for a wrong key.
  cles.cles_publiques.clear();
  EXPECT_EQ(okapix::host::refus_manifeste(valide.dump(), cles), SIGNATURE_REFUSEE);
}

// The program trusts the keys the interface trusts: a manifest the page
// accepts must not be refused here, nor the reverse.
TEST(ManifesteNatif, ClesIntegreesCellesDeLInterface) {
  // Reads the interface's TypeScript source from the source tree. The regex captures the frozen
  // array clesPubliquesMaj up to its first ']'.
  const std::string source = lire(fs::path(OKAPIX_SOURCE_DIR) / "ui/engine/catalogue/application.ts");
  std::smatch bloc;
  ASSERT_TRUE(std::regex_search(source, bloc, std::regex(R"(clesPubliquesMaj:\s*Object\.freeze\(\[([^\]]*)\])")));
  std::vector<std::string> interface;
  const std::string liste = bloc[1];
  // Each key must be single-quoted base64url. Keys are compared as ordered vectors, so the native
  // list and the interface list must match in content and order.
  const std::regex cle("'([A-Za-z0-9_-]+)'");
  for (auto it = std::sregex_iterator(liste.begin(), liste.end(), cle); it != std::sregex_iterator(); ++it) {
    interface.push_back((*it)[1]);
  }
  const std::vector<std::string> programme(okapix::host::CLES_PUBLIQUES_MAJ.begin(),
                                           okapix::host::CLES_PUBLIQUES_MAJ.end());
  EXPECT_EQ(programme, interface);
  // The options built for the application carry the same keys, in the same order.
  EXPECT_EQ(okapix::host::options_maj_application(okapix::host::AppConfig{}, std::string("-")).cles_publiques,
            interface);
}

// One HTTPS server and one set of served files for the whole suite. Each test gets its own
// travail_ folder, holding the program file and the updates folder.
class ServeurMaj : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    racine_ = std::make_unique<okapix::tests::DossierTemporaire>();
    const fs::path d = racine_->chemin();
    const std::string commande = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                 "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
                                 (d / "cle.pem").string() + "' -out '" + (d / "cert.pem").string() +
                                 "' >/dev/null 2>&1";
    // Without openssl the suite stops here; every test needs the certificate.
    ASSERT_EQ(std::system(commande.c_str()), 0);
    // The 7-byte ELF header is followed by filler: elf_ totals 4007 bytes and elf2_ 5007. These
    // are distinct files with distinct fingerprints for successive installations.
    elf_ = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(4000, 'n');
    elf2_ = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(5000, 'm');
    ecrire(d / "bon", elf_);
    ecrire(d / "bon2", elf2_);
    // 1004 bytes with an ELF header is refused as invalid, as is an HTML error page served with
    // status 200.
    ecrire(d / "petit", std::string("\x7f" "ELF", 4) + std::string(1000, 'p'));
    ecrire(d / "html", "<!doctype html><html><body>" + std::string(2000, 'x') + "</body></html>");
    deb_ = paquet_debian(d, "okapix-folkora", "2.2.0");
    ASSERT_FALSE(deb_.empty()) << "dpkg-deb n'a pas construit le paquet d'essai";
    ecrire(d / "paquet-bon", deb_);
    // Packages whose name or version differs from the expected one, for the package refusal cases.
    ecrire(d / "paquet-autre", paquet_debian(d, "autre-logiciel", "2.2.0"));
    ecrire(d / "paquet-ancien", paquet_debian(d, "okapix-folkora", "2.1.9"));
    // The ar header of a package, then bytes dpkg-deb cannot read.
    ecrire(d / "paquet-abime", "!<arch>\ndebian-binary   " + std::string(3000, 'z'));
    // The Python server is given the folder it serves. The first line it prints is its port.
    serveur_ = std::make_unique<okapix::tests::lan::ProcessusServeur>(
        "/usr/bin/python3", std::vector<std::string>{OKAPIX_SERVEUR_MAJ, d.string()}, d.string());
    const auto ligne = serveur_->ligne(std::chrono::milliseconds(15000));
    ASSERT_TRUE(ligne.has_value()) << "serveur HTTPS de test muet";
    // localhost matches the certificate's subjectAltName. The port is kept in hote_ so allowlist
    // checks compare against host and port.
    hote_ = "localhost:" + *ligne;
  }
  static void TearDownTestSuite() {
    // The server is stopped before the folder it serves is deleted.
    serveur_.reset();
    racine_.reset();
  }

  void SetUp() override {
    // The file is rewritten with mode 0644, without the exec bit. The S_IXUSR check after
    // installation therefore shows the installer set it.
    ecrire(programme(), "ancien programme");
    ::chmod(programme().c_str(), 0644);
    // Options are rebuilt on each reset so suivi identifies the file just written. Tests call
    // SetUp again inside loops for this.
    options_ = options_pour(programme());
  }

  // Options as the application builds them, with the program file taken now.
  OptionsMaj options_pour(const fs::path& fichier) const {
    // dossier is a callable, evaluated when the update code needs the folder. suivi captures the
    // program's identity now; installations compare it with the file on disk before replacing.
    const fs::path t = travail_.chemin();
    OptionsMaj o;
    o.hote = hote_;
    o.chemin_ca = (racine_->chemin() / "cert.pem").string();
    o.dossier = [t] { return t / "OKAPIX" / "updates"; };
    o.slug = "folkora";
    o.version = "2.1.0";
    o.cles_publiques = {cle_de_confiance().publique()};
    // suivi is shared, so every installation with these options sees the versions already
    // installed and the same lock.
    o.suivi = std::make_shared<okapix::host::SuiviInstallation>(plat::identifier_fichier(fichier));
    o.paquet = "okapix-folkora";
    // A program in a folder of the user's own, whatever the account running the tests.
    o.methode = [](const plat::FichierProgramme&) { return plat::Methode::RemplacerProgramme; };
    return o;
  }

  // Options of a program the Debian package installed; what the system's
  // installer is handed, and the file's bytes at that moment, are recorded.
  struct Ouvertures {
    // One entry per opening: the path handed over and its bytes at that moment. refus is what
    // ouvrir returns; nullopt means the installer opened the file.
    std::vector<fs::path> chemins;
    std::vector<std::string> contenus;
    std::optional<std::string> refus;
  };
  OptionsMaj options_paquet(const std::shared_ptr<Ouvertures>& ouvertures) const {
    OptionsMaj o = options_;
    o.methode = [](const plat::FichierProgramme&) { return plat::Methode::PaquetDebian; };
    // The lambda keeps the shared record alive. Both the copied options and the test therefore see
    // every call.
    o.ouvrir = [ouvertures](const fs::path& chemin) {
      ouvertures->chemins.push_back(chemin);
      ouvertures->contenus.push_back(lire(chemin));
      return ouvertures->refus;
    };
    return o;
  }
  fs::path programme() const { return travail_.chemin() / "programme"; }
  fs::path telechargements() const { return travail_.chemin() / "OKAPIX" / "updates"; }
  std::string base() const { return "https://" + hote_; }
  // True when the updates folder is missing or holds nothing.
  bool dossier_vide() const { return !fs::exists(telechargements()) || fs::is_empty(telechargements()); }

  // The page's call for a manifest: the address and fingerprint it names.
  okapix::host::Resultat installer(const Json& m, const OptionsMaj& options) const {
    // Downloads under a fixed file name. Direct replacement keeps that name in the updates folder;
    // packages get ".deb" added.
    return okapix::host::telecharger_et_lancer_maj_exe(m["download_url"].get<std::string>(), "folkora v2",
                                                       m["sha256_binaire"].get<std::string>(), m.dump(), options);
  }
  okapix::host::Resultat installer(const Json& m) const { return installer(m, options_); }

  // valeur() holds the text for both outcomes. Only successful or HTTP-level results are JSON.
  static Json json(const okapix::host::Resultat& r) { return Json::parse(r.valeur()); }

  static inline std::unique_ptr<okapix::tests::DossierTemporaire> racine_;
  static inline std::unique_ptr<okapix::tests::lan::ProcessusServeur> serveur_;
  static inline std::string hote_;
  static inline std::string elf_;
  static inline std::string elf2_;
  static inline std::string deb_;
  okapix::tests::DossierTemporaire travail_;
  OptionsMaj options_;
};

TEST_F(ServeurMaj, ManifesteLuAvecStatutEtCorpsRogne) {
  // The result is JSON with status, error and body. The test server echoes the request's agent,
  // Accept header and path, so the body shows what the client sent.
  const auto r =
      okapix::host::verifier_manifeste_maj_http(base() + "/wp-json/okapix/v2/update/manifest?app=folkora", options_);
  ASSERT_TRUE(r.est_texte()) << r.valeur();
  const Json j = json(r);
  EXPECT_EQ(j["status"], 200);
  EXPECT_EQ(j["error"], "");
  // Parsing alone would tolerate leading spaces. Checking the first character shows the body is
  // trimmed.
  const Json corps = Json::parse(j["body"].get<std::string>());  // trimmed, so it starts with "{"
  EXPECT_EQ(j["body"].get<std::string>().front(), '{');
  EXPECT_EQ(corps["agent"], "OKAPIX-App/2.1");
  EXPECT_EQ(corps["accept"], "application/json");
  EXPECT_EQ(corps["chemin"], "/wp-json/okapix/v2/update/manifest?app=folkora");
}

TEST_F(ServeurMaj, ManifesteStatutsRedirectionsEtEchecs) {
  const auto lire_manifeste = [&](const std::string& suite, const OptionsMaj& o) {
    return json(okapix::host::verifier_manifeste_maj_http(base() + suite, o));
  };
  // An HTTP 404 is not an error result: status and body come back for the page to judge.
  const auto introuvable = lire_manifeste("/index.php?rest_route=/okapix/v2/update/manifest", options_);
  EXPECT_EQ(introuvable["status"], 404);
  EXPECT_EQ(introuvable["body"], "<p>introuvable</p>");

  // A redirect staying on the allowed host and manifest route is followed. The final path reported
  // is the redirect's target.
  const auto redirige = lire_manifeste("/wp-json/okapix/v2/update/manifest?redirige=1", options_);
  EXPECT_EQ(redirige["status"], 200);
  EXPECT_EQ(Json::parse(redirige["body"].get<std::string>())["chemin"],
            "/wp-json/okapix/v2/update/manifest?apres=redirection");

  // Every hop is checked: another host (the same server under its address), another
  // path of the allowed host, and a loop are each refused inside the result.
  struct Cas {
    const char* suite;
    const char* erreur;
  };
  for (const auto& c : {
           Cas{"/wp-json/okapix/v2/update/manifest?vers=ailleurs",
               "Redirection refusée : destination manifeste non autorisée (UNI-33)."},
           Cas{"/wp-json/okapix/v2/update/manifest?vers=autre-chemin",
               "Redirection refusée : destination manifeste non autorisée (UNI-33)."},
           Cas{"/wp-json/okapix/v2/update/manifest?boucle", "curl: (47) Maximum (10) redirects followed"},
       }) {
    // Redirect refusals and curl failures both give status 0, an empty body and the reason in
    // error. After 10 hops curl stops with code 47.
    const auto j = lire_manifeste(c.suite, options_);
    EXPECT_EQ(j["status"], 0) << c.suite;
    EXPECT_EQ(j["body"], "") << c.suite;
    EXPECT_EQ(j["error"], c.erreur) << c.suite;
  }

  // Without the test certificate the system's store applies: the server is not trusted.
  OptionsMaj stricte = options_;
  // An empty chemin_ca leaves curl with the system store. The self-signed server fails
  // verification with curl code 60.
  stricte.chemin_ca.clear();
  const auto non_fiable = lire_manifeste("/wp-json/okapix/v2/update/manifest", stricte);
  EXPECT_EQ(non_fiable["status"], 0);
  EXPECT_TRUE(non_fiable["error"].get<std::string>().starts_with("curl: (60)")) << non_fiable["error"];

  OptionsMaj fermee = options_;
  // The host option is moved to the closed port as well, since the manifest address must match the
  // allowed host to be requested at all. The expected failure is curl code 7, connection refused.
  fermee.hote = "127.0.0.1:" + std::to_string(port_ferme());
  const auto sans_serveur = json(okapix::host::verifier_manifeste_maj_http(
      "https://" + fermee.hote + "/wp-json/okapix/v2/update/manifest", fermee));
  EXPECT_EQ(sans_serveur["status"], 0);
  EXPECT_EQ(sans_serveur["body"], "");
  EXPECT_TRUE(sans_serveur["error"].get<std::string>().starts_with("curl: (7)")) << sans_serveur["error"];

  // A path outside the manifest routes is refused before any request, as an error result rather
  // than a status-0 JSON.
  const auto refuse = okapix::host::verifier_manifeste_maj_http(base() + "/autre", options_);
  ASSERT_TRUE(refuse.est_erreur());
  EXPECT_EQ(refuse.valeur(), "Destination manifeste non autorisée (UNI-33).");
}

TEST_F(ServeurMaj, BonFichierRemplaceLeProgramme) {
  // Directly, and through a redirect that stays on the allowed host.
  for (const char* chemin : {"/t/bon", "/t/redirige/bon"}) {
    // SetUp resets the program file and options before each path. The remove_all at the end of the
    // loop empties the updates folder for the next one.
    SetUp();
    const auto r = installer(manifeste_signe(base() + chemin, elf_));
    ASSERT_TRUE(r.est_texte()) << chemin << " : " << r.valeur();
    const Json j = json(r);
    // path is the replaced program and redemarrage is true. The download is kept in the updates
    // folder under the name passed in.
    EXPECT_EQ(j["ok"], true);
    EXPECT_EQ(j["sha256"], sha256(elf_));
    EXPECT_EQ(j["path"], programme().string());
    EXPECT_EQ(j["redemarrage"], true);
    EXPECT_EQ(lire(programme()), elf_);
    struct stat s {};
    ASSERT_EQ(::stat(programme().c_str(), &s), 0);
    EXPECT_TRUE(s.st_mode & S_IXUSR);
    EXPECT_EQ(lire(telechargements() / "folkora v2"), elf_);
    // Nothing left beside the program but the program itself (and the updates folder).
    EXPECT_EQ(noms_dans(travail_.chemin()), (std::set<std::string>{"OKAPIX", "programme"}));
    fs::remove_all(travail_.chemin() / "OKAPIX");
  }
}

// For each refused download: the error text, an empty updates folder, and an untouched program.
TEST_F(ServeurMaj, FichiersRefusesSupprimesProgrammeIntact) {
  const std::string html = lire(racine_->chemin() / "html");
  const std::string petit = lire(racine_->chemin() / "petit");
  std::string autre_empreinte = sha256(elf_);
  // Changing one hex digit gives a well-formed fingerprint different from the file's.
  autre_empreinte[10] = autre_empreinte[10] == 'a' ? 'b' : 'a';
  struct Cas {
    const char* nom;
    std::function<Json()> manifeste;
    const char* erreur;
  };
  // Builds a fresh signed manifest for the served path and content. A non-null membre then
  // overrides that member after signing; size_bytes lies outside the signed text.
  const auto avec = [&](const std::string& chemin, const std::string& contenu, const char* membre, Json valeur) {
    return [=, this] {
      Json m = manifeste_signe(base() + chemin, contenu);
      if (membre != nullptr) m[membre] = valeur;
      return m;
    };
  };
  const std::vector<Cas> cas{
      {"page d'erreur servie en 200", avec("/t/html", html, nullptr, nullptr), INVALIDE},
      {"trop petit", avec("/t/petit", petit, nullptr, nullptr), INVALIDE},
      {"autre empreinte signée",
       [&, this] {
         Json m = manifeste_signe(base() + "/t/bon", elf_);
         m["sha256_binaire"] = autre_empreinte;
         // Re-signed for the altered fingerprint, so the signature passes and only the downloaded
         // bytes' SHA-256 check can refuse it.
         m["signature_ed25519_v2"] = cle_de_confiance().signer("folkora|2.2.0|220|" + autre_empreinte);
         return m;
       },
       SHA_REFUSE},
      {"HTTP 404", avec("/t/absent", elf_, nullptr, nullptr), INTERROMPU},
      {"moins d'octets qu'annoncé par le serveur", avec("/t/tronque", elf_, "size_bytes", nullptr), INTERROMPU},
      {"plus d'octets qu'annoncé par le manifeste", avec("/t/bon", elf_, "size_bytes", elf_.size() - 1), TAILLE},
      {"moins d'octets qu'annoncé par le manifeste", avec("/t/bon", elf_, "size_bytes", elf_.size() + 1), TAILLE},
      {"redirection vers un autre hôte", avec("/t/ailleurs/bon", elf_, nullptr, nullptr), HORS_LISTE},
      {"redirection en clair", avec("/t/en-clair/bon", elf_, nullptr, nullptr), HORS_LISTE},
      {"redirections sans fin", avec("/t/boucle", elf_, nullptr, nullptr), INTERROMPU},
      {"redirection sans destination", avec("/t/sans-destination", elf_, nullptr, nullptr), INTERROMPU},
  };
  // "tronque" with size_bytes null comes back as an interrupted download. A manifest size one byte
  // above or below the served 4007 gives TAILLE.
  for (const auto& c : cas) {
    const auto r = installer(c.manifeste());
    ASSERT_TRUE(r.est_erreur()) << c.nom;
    EXPECT_EQ(r.valeur(), c.erreur) << c.nom;
    EXPECT_TRUE(dossier_vide()) << c.nom;
    EXPECT_EQ(lire(programme()), "ancien programme") << c.nom;
  }
}

// The native side decides what is installed: the page can only ask for the
// file a manifest signed for this product names, and nothing is fetched otherwise.
TEST_F(ServeurMaj, RefusAvantTelechargement) {
  // Each case is refused before any request is made; the updates folder is never created.
  const Json valide = manifeste_signe(base() + "/t/bon", elf_);
  const std::string url = valide["download_url"];
  const std::string empreinte = valide["sha256_binaire"];
  struct Cas {
    const char* nom;
    std::string url;
    std::string empreinte;
    std::string manifeste;
    std::string erreur;
  };
  Json autre_adresse = manifeste_signe(base() + "/t/bon2", elf_);
  Json non_signe = valide;
  // A fresh key signs the correct text, so only the key is wrong.
  non_signe["signature_ed25519_v2"] = CleEd25519().signer("folkora|2.2.0|220|" + empreinte);
  // A fingerprint of the wrong length gets its own message. 64 'z' characters pass that length
  // test and are refused as differing from the manifest.
  const std::vector<Cas> cas{
      {"empreinte courte", url, empreinte.substr(1), valide.dump(), "Empreinte SHA-256 attendue invalide."},
      {"adresse hors liste", "https://127.0.0.2/t/bon", empreinte, valide.dump(), HORS_LISTE},
      {"adresse autre que celle du manifeste", url, empreinte, autre_adresse.dump(), DIFFERENT},
      {"empreinte autre que celle du manifeste", url, sha256("autre"), valide.dump(), DIFFERENT},
      {"empreinte non hexadécimale", url, std::string(64, 'z'), valide.dump(), DIFFERENT},
      {"manifeste signé par une clé étrangère", url, empreinte, non_signe.dump(), SIGNATURE_REFUSEE},
      {"manifeste d'un autre produit", url, empreinte,
       manifeste_signe(url, elf_, "2.2.0", cle_de_confiance(), "autre").dump(),
       "Cette mise à jour est destinée à un autre produit OKAPIX : elle est refusée."},
      {"manifeste d'une version plus ancienne", url, empreinte, manifeste_signe(url, elf_, "2.0.0").dump(),
       "La version 2.0.0 n'est pas plus récente que la version installée (2.1.0) : mise à jour refusée."},
      {"manifeste illisible", url, empreinte, "{", "Manifeste de mise à jour illisible."},
  };
  for (const auto& c : cas) {
    const auto r = okapix::host::telecharger_et_lancer_maj_exe(c.url, "maj", c.empreinte, c.manifeste, options_);
    ASSERT_TRUE(r.est_erreur()) << c.nom;
    EXPECT_EQ(r.valeur(), c.erreur) << c.nom;
    EXPECT_FALSE(fs::exists(telechargements())) << c.nom;
    EXPECT_EQ(lire(programme()), "ancien programme") << c.nom;
  }
}

TEST_F(ServeurMaj, DeuxInstallationsDansLaMemeExecution) {
  // The first installation records 2.2.0 in the shared suivi.
  const Json v220 = manifeste_signe(base() + "/t/bon", elf_, "2.2.0");
  const auto premiere = installer(v220);
  ASSERT_TRUE(premiere.est_texte()) << premiere.valeur();
  EXPECT_EQ(lire(programme()), elf_);

  // The same version again (or an older one) is refused until the application restarts.
  for (const auto& m : {v220, manifeste_signe(base() + "/t/bon2", elf2_, "2.1.5")}) {
    // The installed version is remembered for the process. Equal or older versions are refused
    // with a message naming 2.2.0, even from another file.
    const auto encore = installer(m);
    ASSERT_TRUE(encore.est_erreur()) << m["latest_version"];
    EXPECT_EQ(encore.valeur(), "La version 2.2.0 est déjà installée : fermez puis rouvrez l'application pour l'utiliser.");
    EXPECT_EQ(lire(programme()), elf_);
  }

  // A newer one replaces the same file again, the one installed a moment ago.
  const auto seconde = installer(manifeste_signe(base() + "/t/bon2", elf2_, "2.3.0"));
  // 2.3.0 replaces the file installed moments ago. The identity updated by the previous
  // installation still matches it.
  ASSERT_TRUE(seconde.est_texte()) << seconde.valeur();
  EXPECT_EQ(json(seconde)["path"], programme().string());
  EXPECT_EQ(lire(programme()), elf2_);
  EXPECT_EQ(noms_dans(travail_.chemin()), (std::set<std::string>{"OKAPIX", "programme"}));

  // While one installation runs, another is refused at once.
  std::lock_guard en_cours(options_.suivi->verrou);
  // The lock is held by the test, so the installation must try the lock rather than wait; if it
  // waited, this test would hang.
  const auto parallele = installer(manifeste_signe(base() + "/t/bon", elf_, "2.4.0"));
  EXPECT_EQ(parallele.valeur(), "Une installation de mise à jour est déjà en cours.");
  EXPECT_EQ(lire(programme()), elf2_);
}

// Each case breaks one step of replacement. The checks then look at the error prefix, what must
// stay unchanged, and leftovers.
TEST_F(ServeurMaj, RemplacementImpossible) {
  const fs::path t = travail_.chemin();
  ecrire(t / "fichier", "un fichier, pas un dossier");
  fs::create_directories(t / "dossier-programme");
  ecrire(t / "dossier-programme" / "garde", "contenu");
  struct Cas {
    const char* nom;
    std::function<OptionsMaj()> options;
    std::string prefixe_erreur;
    // What must be left as it was, and its content (empty: must not exist).
    fs::path intact;
    std::string contenu_intact;
    // Refused before anything is fetched (no updates folder made).
    bool avant_telechargement = false;
  };
  const std::string refus_programme = "Remplacement du programme impossible : « ";
  // Cases with avant_telechargement true are refused by the identity check before any download.
  // The rest fail after the file is fetched and must still delete it.
  const std::vector<Cas> cas{
      {"dossier des mises à jour sous un fichier",
       [&] {
         OptionsMaj o = options_;
         // The updates folder would sit under a regular file, so creating it fails.
         o.dossier = [t] { return t / "fichier" / "updates"; };
         return o;
       },
       "Dossier updates inaccessible : ", programme(), "ancien programme"},
      {"nom du téléchargement pris par un dossier",
       [&] {
         // A non-empty directory takes the download's name, so saving the file fails.
         fs::create_directories(telechargements() / "folkora v2" / "plein");
         return options_;
       },
       "Enregistrement du fichier impossible : ", programme(), "ancien programme"},
      {"programme dont le dossier est un fichier",
       [&] {
         OptionsMaj o = options_;
         auto fichier = std::get<plat::FichierProgramme>(plat::identifier_fichier(t / "fichier"));
         // The identity describes "fichier" but names a path beneath it. It no longer matches
         // anything on disk, so the regular file must be left as it was.
         fichier.chemin = t / "fichier" / "programme";
         o.suivi = std::make_shared<okapix::host::SuiviInstallation>(fichier);
         return o;
       },
       refus_programme + (t / "fichier" / "programme").string() + " » ne désigne plus le programme ouvert",
       t / "fichier", "un fichier, pas un dossier", true},
      {"programme sur lequel le renommage échoue (un dossier)",
       [&] { return options_pour(t / "dossier-programme"); }, "Remplacement du programme impossible : Is a directory",
       t / "dossier-programme" / "garde", "contenu"},
      {"programme remplacé par un autre depuis le démarrage",
       [&] {
         OptionsMaj o = options_;
         // The path now holds a different file than the one identified at SetUp, so the newcomer
         // must not be overwritten.
         ecrire(t / "remplacant", "programme d'un autre");
         fs::rename(t / "remplacant", programme());
         return o;
       },
       refus_programme + programme().string() + " » ne désigne plus le programme ouvert", programme(),
       "programme d'un autre", true},
      {"programme supprimé depuis le démarrage",
       [&] {
         OptionsMaj o = options_;
         // The program is gone. An empty contenu_intact means the check is that it still does not
         // exist.
         fs::remove(programme());
         return o;
       },
       refus_programme + programme().string() + " » ne désigne plus le programme ouvert", programme(), "", true},
      {"programme introuvable au démarrage",
       [&] {
         OptionsMaj o = options_;
         // Identification failed at start-up. The stored text is returned with advice to reopen
         // the application.
         o.suivi = std::make_shared<okapix::host::SuiviInstallation>(std::string("lien illisible"));
         return o;
       },
       "Remplacement du programme impossible : lien illisible. Fermez puis rouvrez l'application.", programme(),
       "ancien programme", true},
  };
  for (const auto& c : cas) {
    // c.options() runs after SetUp, so each case's disk changes apply to freshly reset files.
    SetUp();
    const auto r = installer(manifeste_signe(base() + "/t/bon", elf_), c.options());
    ASSERT_TRUE(r.est_erreur()) << c.nom;
    EXPECT_TRUE(r.valeur().starts_with(c.prefixe_erreur)) << c.nom << " : " << r.valeur();
    if (c.avant_telechargement) {
      EXPECT_FALSE(fs::exists(telechargements())) << c.nom;
    }
    if (c.contenu_intact.empty()) {
      EXPECT_FALSE(fs::exists(c.intact)) << c.nom;
    } else {
      EXPECT_EQ(lire(c.intact), c.contenu_intact) << c.nom;
    }
    // No download kept, no temporary file left beside any program.
    std::set<std::string> restes;
    if (fs::exists(telechargements())) {
      for (const auto& e : fs::directory_iterator(telechargements())) {
        if (!e.is_directory()) restes.insert(e.path().filename().string());
      }
    }
    EXPECT_TRUE(restes.empty()) << c.nom;
    // Nothing hidden (name starting with '.') remains beside the programs. A directory program's
    // folder keeps only its own file.
    for (const auto& nom : noms_dans(t)) EXPECT_FALSE(nom.starts_with(".")) << c.nom << " : " << nom;
    for (const auto& nom : noms_dans(t / "dossier-programme")) EXPECT_EQ(nom, "garde") << c.nom;
    // Empties the updates folder, including the directory from the second case, before the next
    // case.
    fs::remove_all(t / "OKAPIX");
  }
}

TEST_F(ServeurMaj, PaquetVerifieConfieALInstallateurDuSysteme) {
  const auto ouvertures = std::make_shared<Ouvertures>();
  const OptionsMaj options = options_paquet(ouvertures);
  // deb_ is a real package named as options_.paquet expects, at the signed version 2.2.0.
  const Json m = manifeste_signe(base() + "/t/paquet-bon", deb_);
  const fs::path attendu = telechargements() / "folkora v2.deb";
  // Twice: the user may cancel in the installer and try again.
  for (std::size_t fois = 1; fois <= 2; ++fois) {
    // A second attempt downloads again under the same ".deb" name. One file remains and ouvrir is
    // called once per attempt.
    const auto r = installer(m, options);
    ASSERT_TRUE(r.est_texte()) << r.valeur();
    const Json j = json(r);
    EXPECT_EQ(j["ok"], true);
    // The system installer handles the file, so no restart is requested and path is the saved
    // package, not the program.
    EXPECT_EQ(j["installateur_systeme"], true);
    EXPECT_EQ(j["redemarrage"], false);
    EXPECT_EQ(j["path"], attendu.string());
    EXPECT_EQ(j["sha256"], sha256(deb_));
    EXPECT_EQ(j["message"],
              "Paquet de la version 2.2.0 vérifié (signature, SHA-256, nom et version) et ouvert dans "
              "l'installateur de logiciels de votre système. Confirmez-y l'installation (le mot de passe "
              "administrateur peut être demandé), puis fermez et rouvrez OKAPIX Folkora Pro : toutes vos données "
              "sont conservées.");
    ASSERT_EQ(ouvertures->chemins.size(), fois);
    EXPECT_EQ(ouvertures->chemins.back(), attendu);
    // The bytes handed to the installer are the checked package itself.
    EXPECT_EQ(ouvertures->contenus.back(), deb_);
    // The packaged program is never written to.
    EXPECT_EQ(lire(programme()), "ancien programme");
    EXPECT_EQ(noms_dans(telechargements()), std::set<std::string>{"folkora v2.deb"});
  }
}

TEST_F(ServeurMaj, PaquetRefuseSupprimeSansInstallateur) {
  const std::string refus_paquet = "Paquet refusé (";
  const std::string fin = ") : fichier supprimé automatiquement. Vos données sont intactes.";
  struct Cas {
    const char* nom;
    const char* chemin;
    std::string contenu;
    std::string erreur;
  };
  // A standalone ELF and an HTML page fail the package header check. The others pass it and fail
  // on readability, package name or version, each with a specific reason.
  const std::vector<Cas> cas{
      {"programme autonome au lieu d'un paquet", "/t/bon", elf_, INVALIDE},
      {"page d'erreur servie en 200", "/t/html", lire(racine_->chemin() / "html"), INVALIDE},
      {"en-tête de paquet, contenu illisible", "/t/paquet-abime", lire(racine_->chemin() / "paquet-abime"),
       refus_paquet + "ce n'est pas un paquet Debian lisible" + fin},
      {"paquet d'un autre logiciel", "/t/paquet-autre", lire(racine_->chemin() / "paquet-autre"),
       refus_paquet + "ce paquet est « autre-logiciel », pas « okapix-folkora »" + fin},
      {"paquet d'une autre version que celle signée", "/t/paquet-ancien", lire(racine_->chemin() / "paquet-ancien"),
       refus_paquet + "ce paquet est en version « 2.1.9 », le manifeste annonce « 2.2.0 »" + fin},
  };
  for (const auto& c : cas) {
    const auto ouvertures = std::make_shared<Ouvertures>();
    const auto r = installer(manifeste_signe(base() + c.chemin, c.contenu), options_paquet(ouvertures));
    ASSERT_TRUE(r.est_erreur()) << c.nom;
    EXPECT_EQ(r.valeur(), c.erreur) << c.nom;
    // Refused packages are deleted and never reach ouvrir.
    EXPECT_TRUE(ouvertures->chemins.empty()) << c.nom;
    EXPECT_TRUE(dossier_vide()) << c.nom;
    EXPECT_EQ(lire(programme()), "ancien programme") << c.nom;
  }
}

// Without a software installer to open it, the checked package stays where the
// message says, for the user to install by hand.
TEST_F(ServeurMaj, PaquetSansInstallateurGardeLeFichier) {
  const auto ouvertures = std::make_shared<Ouvertures>();
  // A non-null refus makes ouvrir report that no installer opened the package.
  ouvertures->refus = "aucune application pour ce type de fichier";
  const auto r = installer(manifeste_signe(base() + "/t/paquet-bon", deb_), options_paquet(ouvertures));
  ASSERT_TRUE(r.est_erreur());
  const fs::path chemin = telechargements() / "folkora v2.deb";
  // The result is an error, but the checked package is kept in place. The message quotes the path
  // both plainly and inside the apt command.
  EXPECT_EQ(r.valeur(), "Paquet de la version 2.2.0 vérifié et enregistré dans « " + chemin.string() +
                            " », mais aucun installateur de logiciels ne l'a ouvert (aucune application pour ce type "
                            "de fichier). Installez-le depuis un terminal : sudo apt install '" + chemin.string() +
                            "'. Vos données sont intactes.");
  EXPECT_EQ(ouvertures->chemins, std::vector<fs::path>{chemin});
  EXPECT_EQ(lire(chemin), deb_);
  EXPECT_EQ(lire(programme()), "ancien programme");
}

TEST_F(ServeurMaj, CommandesDepuisLaTable) {
  okapix::lan::WifiRuntime wifi;
  // options_ is the last member, so commands in this context act on the test's program file and
  // updates folder.
  okapix::host::ContexteCommandes contexte{wifi, {}, {}, {}, options_};
  std::mutex verrou;
  std::condition_variable signal;
  std::optional<okapix::host::Resultat> reponse;
  std::thread::id fil;
  const Json message{{"commande", "verifier_manifeste_maj_http"},
                     {"arguments", {{"url", base() + "/wp-json/okapix/v2/update/manifest"}}}};
  // A manifest request runs on another thread and answers through the callback. The test waits up
  // to 20 s; the predicate guards against spurious wake-ups.
  okapix::host::executer_message_differe(contexte, message.dump(), [&](okapix::host::Resultat r) {
    std::lock_guard garde(verrou);
    reponse = std::move(r);
    fil = std::this_thread::get_id();
    signal.notify_one();
  });
  std::unique_lock attente(verrou);
  ASSERT_TRUE(signal.wait_for(attente, std::chrono::seconds(20), [&] { return reponse.has_value(); }));
  // The callback ran on a thread other than the caller's.
  EXPECT_NE(fil, std::this_thread::get_id());
  EXPECT_EQ(json(*reponse)["status"], 200);
  attente.unlock();

  // Other commands and refused calls answer at once, on the caller's thread.
  bool immediate = false;
  // A missing argument is refused synchronously, so immediate is already set when the call
  // returns.
  okapix::host::executer_message_differe(contexte, R"({"commande":"verifier_manifeste_maj_http","arguments":{}})",
                                         [&](okapix::host::Resultat r) {
                                           immediate = true;
                                           EXPECT_EQ(r.valeur(),
                                                     "Argument manquant pour « verifier_manifeste_maj_http » : « url ».");
                                         });
  EXPECT_TRUE(immediate);

  // The install command hands the page's manifest to the native check.
  const Json m = manifeste_signe(base() + "/t/bon", elf_);
  // Argument names map to the installer's parameters: url, file name, expected fingerprint and the
  // page's manifest text.
  Json arguments{{"url", m["download_url"]}, {"nomFichier", "maj"}, {"sha256Attendu", m["sha256_binaire"]},
                 {"manifeste", m.dump()}};
  Json etranger = m;
  // The same manifest signed by a fresh key is refused and the program is unchanged. The correctly
  // signed one then installs.
  etranger["signature_ed25519_v2"] = CleEd25519().signer("folkora|2.2.0|220|" + sha256(elf_));
  arguments["manifeste"] = etranger.dump();
  const auto refuse = okapix::host::executer_commande(contexte, "telecharger_et_lancer_maj_exe", arguments);
  EXPECT_EQ(refuse.valeur(), SIGNATURE_REFUSEE);
  EXPECT_EQ(lire(programme()), "ancien programme");
  arguments["manifeste"] = m.dump();
  const auto installe = okapix::host::executer_commande(contexte, "telecharger_et_lancer_maj_exe", arguments);
  ASSERT_TRUE(installe.est_texte()) << installe.valeur();
  EXPECT_EQ(lire(programme()), elf_);
}

}  // namespace
