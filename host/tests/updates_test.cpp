// Software updates against a loopback HTTPS server with its own certificate.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "host/commands/commands.hpp"
#include "host/platform/mises_a_jour.hpp"
#include "host/updates.hpp"
#include "lan_client.hpp"
#include "temp_dir.hpp"

namespace {

using okapix::host::Json;
using okapix::host::OptionsMaj;
namespace fs = std::filesystem;
namespace plat = okapix::platform;

const char* const INVALIDE = "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
const char* const SHA_REFUSE = "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";
const char* const INTERROMPU = "Téléchargement interrompu. Appuyez sur Réessayer.";

void ecrire(const fs::path& chemin, const std::string& contenu) {
  std::ofstream f(chemin, std::ios::binary);
  f << contenu;
}

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string sha256(const std::string& octets) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(octets.data(), octets.size(), d, &n, EVP_sha256(), nullptr);
  std::string hex;
  char deux[3];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(deux, sizeof deux, "%02x", d[i]);
    hex += deux;
  }
  return hex;
}

// A port nobody listens on: bound, read, then released.
std::uint16_t port_ferme() {
  okapix::tests::lan::Socket s;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &l);
  return ntohs(a.sin_port);
}

class ServeurMaj : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    racine_ = std::make_unique<okapix::tests::DossierTemporaire>();
    const fs::path d = racine_->chemin();
    const std::string commande = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                 "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
                                 (d / "cle.pem").string() + "' -out '" + (d / "cert.pem").string() +
                                 "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(commande.c_str()), 0);
    elf_ = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(4000, 'n');
    ecrire(d / "bon", elf_);
    ecrire(d / "petit", std::string("\x7f" "ELF", 4) + std::string(1000, 'p'));
    ecrire(d / "html", "<!doctype html><html><body>" + std::string(2000, 'x') + "</body></html>");
    serveur_ = std::make_unique<okapix::tests::lan::ProcessusServeur>(
        "/usr/bin/python3", std::vector<std::string>{OKAPIX_SERVEUR_MAJ, d.string()}, d.string());
    const auto ligne = serveur_->ligne(std::chrono::milliseconds(15000));
    ASSERT_TRUE(ligne.has_value()) << "serveur HTTPS de test muet";
    hote_ = "localhost:" + *ligne;
  }
  static void TearDownTestSuite() {
    serveur_.reset();
    racine_.reset();
  }

  void SetUp() override {
    ecrire(travail_.chemin() / "programme", "ancien programme");
    ::chmod((travail_.chemin() / "programme").c_str(), 0644);
  }

  OptionsMaj options() const {
    const fs::path t = travail_.chemin();
    return OptionsMaj{hote_, (racine_->chemin() / "cert.pem").string(), [t] { return t / "OKAPIX" / "updates"; },
                      [t] { return t / "programme"; }};
  }
  fs::path programme() const { return travail_.chemin() / "programme"; }
  fs::path telechargements() const { return travail_.chemin() / "OKAPIX" / "updates"; }
  std::string base() const { return "https://" + hote_; }
  bool dossier_vide() const { return !fs::exists(telechargements()) || fs::is_empty(telechargements()); }

  static Json manifeste(const okapix::host::Resultat& r) { return Json::parse(r.valeur()); }

  static inline std::unique_ptr<okapix::tests::DossierTemporaire> racine_;
  static inline std::unique_ptr<okapix::tests::lan::ProcessusServeur> serveur_;
  static inline std::string hote_;
  static inline std::string elf_;
  okapix::tests::DossierTemporaire travail_;
};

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
  EXPECT_FALSE(okapix::host::adresse_telechargement_autorisee("https:///x", ""));
}

TEST(FichierMaj, NomsEtSignatures) {
  using plat::Systeme;
  EXPECT_EQ(plat::nom_installeur("setup", Systeme::Windows), "setup.exe");
  EXPECT_EQ(plat::nom_installeur("SETUP.EXE", Systeme::Windows), "SETUP.EXE");
  EXPECT_EQ(plat::nom_installeur("setup", Systeme::Linux), "setup");
  EXPECT_EQ(plat::nom_installeur_defaut(Systeme::Windows), "okapix-update-setup.exe");
  EXPECT_TRUE(plat::signature_executable_valide("MZ\x90", Systeme::Windows));
  EXPECT_FALSE(plat::signature_executable_valide("\x7f" "ELF", Systeme::Windows));
  EXPECT_TRUE(plat::signature_executable_valide("\x7f" "ELF\x02", Systeme::Linux));
  EXPECT_FALSE(plat::signature_executable_valide("MZ", Systeme::Linux));
  EXPECT_FALSE(plat::signature_executable_valide("<!doctype html>", Systeme::Linux));
}

TEST_F(ServeurMaj, ManifesteLuAvecStatutEtCorpsRogne) {
  const auto r = okapix::host::verifier_manifeste_maj_http(base() + "/wp-json/okapix/v2/update/manifest?app=folkora",
                                                           options());
  ASSERT_TRUE(r.est_texte()) << r.valeur();
  const Json j = manifeste(r);
  EXPECT_EQ(j["status"], 200);
  EXPECT_EQ(j["error"], "");
  const Json corps = Json::parse(j["body"].get<std::string>());  // trimmed, so it starts with "{"
  EXPECT_EQ(j["body"].get<std::string>().front(), '{');
  EXPECT_EQ(corps["agent"], "OKAPIX-App/2.1");
  EXPECT_EQ(corps["accept"], "application/json");
  EXPECT_EQ(corps["chemin"], "/wp-json/okapix/v2/update/manifest?app=folkora");
}

TEST_F(ServeurMaj, ManifesteStatutsRedirectionEtEchecs) {
  const auto introuvable =
      manifeste(okapix::host::verifier_manifeste_maj_http(base() + "/index.php?rest_route=/okapix/v2/update/manifest", options()));
  EXPECT_EQ(introuvable["status"], 404);
  EXPECT_EQ(introuvable["body"], "<p>introuvable</p>");

  const auto redirige =
      manifeste(okapix::host::verifier_manifeste_maj_http(base() + "/wp-json/okapix/v2/update/manifest?redirige=1", options()));
  EXPECT_EQ(redirige["status"], 200);
  EXPECT_EQ(Json::parse(redirige["body"].get<std::string>())["chemin"],
            "/wp-json/okapix/v2/update/manifest?apres=redirection");

  // Without the test certificate the system's store applies: the server is not trusted.
  OptionsMaj stricte = options();
  stricte.chemin_ca.clear();
  const auto non_fiable = manifeste(okapix::host::verifier_manifeste_maj_http(base() + "/wp-json/okapix/v2/update/manifest", stricte));
  EXPECT_EQ(non_fiable["status"], 0);
  EXPECT_TRUE(non_fiable["error"].get<std::string>().starts_with("curl: (60)")) << non_fiable["error"];

  OptionsMaj fermee = options();
  fermee.hote = "127.0.0.1:" + std::to_string(port_ferme());
  const auto sans_serveur = manifeste(okapix::host::verifier_manifeste_maj_http(
      "https://" + fermee.hote + "/wp-json/okapix/v2/update/manifest", fermee));
  EXPECT_EQ(sans_serveur["status"], 0);
  EXPECT_EQ(sans_serveur["body"], "");
  EXPECT_TRUE(sans_serveur["error"].get<std::string>().starts_with("curl: (7)")) << sans_serveur["error"];

  const auto refuse = okapix::host::verifier_manifeste_maj_http(base() + "/autre", options());
  ASSERT_TRUE(refuse.est_erreur());
  EXPECT_EQ(refuse.valeur(), "Destination manifeste non autorisée (UNI-33).");
}

TEST_F(ServeurMaj, BonFichierRemplaceLeProgramme) {
  const auto r = okapix::host::telecharger_et_lancer_maj_exe(base() + "/t/bon", "folkora v2", "  " + sha256(elf_) + " ",
                                                             options());
  ASSERT_TRUE(r.est_texte()) << r.valeur();
  const Json j = manifeste(r);
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["sha256"], sha256(elf_));
  EXPECT_EQ(j["path"], programme().string());
  EXPECT_EQ(lire(programme()), elf_);
  struct stat s {};
  ASSERT_EQ(::stat(programme().c_str(), &s), 0);
  EXPECT_TRUE(s.st_mode & S_IXUSR);
  EXPECT_EQ(lire(telechargements() / "folkora v2"), elf_);
  // Nothing left beside the program but the program itself.
  std::size_t fichiers = 0;
  for (const auto& e : fs::directory_iterator(travail_.chemin())) fichiers += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(fichiers, 1u);
}

TEST_F(ServeurMaj, FichiersRefusesSupprimesProgrammeIntact) {
  const std::string bon = sha256(elf_);
  std::string autre = bon;
  autre[10] = autre[10] == 'a' ? 'b' : 'a';
  struct Cas {
    std::string chemin;
    std::string attendu;
    const char* erreur;
  };
  for (const auto& c : {
           Cas{"/t/html", sha256(lire(racine_->chemin() / "html")), INVALIDE},  // an error page served as 200
           Cas{"/t/petit", sha256(lire(racine_->chemin() / "petit")), INVALIDE},
           Cas{"/t/bon", autre, SHA_REFUSE},
           Cas{"/t/bon", std::string(64, 'z'), SHA_REFUSE},  // right length, not hexadecimal
           Cas{"/t/absent", bon, INTERROMPU},                 // HTTP 404
           Cas{"/t/tronque", bon, INTERROMPU},                // fewer bytes than announced
       }) {
    const auto r = okapix::host::telecharger_et_lancer_maj_exe(base() + c.chemin, "maj", c.attendu, options());
    ASSERT_TRUE(r.est_erreur()) << c.chemin;
    EXPECT_EQ(r.valeur(), c.erreur) << c.chemin;
    EXPECT_TRUE(dossier_vide()) << c.chemin;
    EXPECT_EQ(lire(programme()), "ancien programme") << c.chemin;
  }
}

TEST_F(ServeurMaj, RefusAvantTelechargement) {
  const auto courte = okapix::host::telecharger_et_lancer_maj_exe(base() + "/t/bon", "maj", sha256(elf_).substr(1), options());
  EXPECT_EQ(courte.valeur(), "Empreinte SHA-256 attendue invalide.");
  const auto ailleurs =
      okapix::host::telecharger_et_lancer_maj_exe("https://127.0.0.2/t/bon", "maj", sha256(elf_), options());
  EXPECT_EQ(ailleurs.valeur(), "Destination de téléchargement non autorisée (UNI-33).");
  EXPECT_FALSE(fs::exists(telechargements()));
  EXPECT_EQ(lire(programme()), "ancien programme");
}

TEST_F(ServeurMaj, CommandeRepondDepuisUnFilDeTravail) {
  okapix::lan::WifiRuntime wifi;
  okapix::host::ContexteCommandes contexte{wifi, {}, {}, {}, options()};
  std::mutex verrou;
  std::condition_variable signal;
  std::optional<okapix::host::Resultat> reponse;
  std::thread::id fil;
  const Json message{{"commande", "verifier_manifeste_maj_http"},
                     {"arguments", {{"url", base() + "/wp-json/okapix/v2/update/manifest"}}}};
  okapix::host::executer_message_differe(contexte, message.dump(), [&](okapix::host::Resultat r) {
    std::lock_guard garde(verrou);
    reponse = std::move(r);
    fil = std::this_thread::get_id();
    signal.notify_one();
  });
  std::unique_lock attente(verrou);
  ASSERT_TRUE(signal.wait_for(attente, std::chrono::seconds(20), [&] { return reponse.has_value(); }));
  EXPECT_NE(fil, std::this_thread::get_id());
  EXPECT_EQ(manifeste(*reponse)["status"], 200);
  attente.unlock();

  // Other commands and refused calls answer at once, on the caller's thread.
  bool immediate = false;
  okapix::host::executer_message_differe(contexte, R"({"commande":"verifier_manifeste_maj_http","arguments":{}})",
                                         [&](okapix::host::Resultat r) {
                                           immediate = true;
                                           EXPECT_EQ(r.valeur(),
                                                     "Argument manquant pour « verifier_manifeste_maj_http » : « url ».");
                                         });
  EXPECT_TRUE(immediate);
}

}  // namespace
