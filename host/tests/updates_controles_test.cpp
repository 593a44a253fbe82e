// The checks an update goes through whatever the system's HTTPS client: each
// redirect checked against the allow-list and counted, error statuses, sizes,
// the executable signature and SHA-256. The network's answers are scripted
// here, so these run on every build (Linux, and Windows under Wine); the
// Linux client itself is tested against a loopback HTTPS server elsewhere.
// Every refused download leaves the updates folder empty and the program as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "host/base/ed25519.hpp"
#include "host/platform/condensat.hpp"
#include "host/platform/https.hpp"
#include "host/platform/mises_a_jour.hpp"
#include "host/updates/updates.hpp"
#include "temp_dir.hpp"

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
namespace plat = okapix::platform;

const char* const INVALIDE = "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
const char* const SHA_REFUSE = "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";
const char* const INTERROMPU = "Téléchargement interrompu. Appuyez sur Réessayer.";
const char* const HORS_LISTE = "Destination de téléchargement non autorisée (UNI-33).";
const char* const TAILLE = "Taille du fichier reçu différente de celle annoncée : fichier supprimé automatiquement. "
                           "Vos données sont intactes.";

const std::string HOTE = "okapix.test";
const std::string TELECHARGEMENT = "https://www.okapix.test/telechargements/folkora-setup";
const std::string MANIFESTE = "https://www.okapix.test/wp-json/okapix/v2/update/manifest?app=folkora";

std::string base64_url(std::string_view octets) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string texte;
  std::uint32_t tampon = 0;
  int bits = 0;
  for (const char c : octets) {
    tampon = (tampon << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      texte += ALPHABET[(tampon >> bits) & 0x3f];
    }
  }
  if (bits > 0) texte += ALPHABET[(tampon << (6 - bits)) & 0x3f];
  return texte;
}

std::string empreinte(const std::string& octets) { return plat::sha256_hex(octets).value_or(""); }

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The maker's signing seed, standing for its private key.
const std::string GRAINE(32, '\x2a');

// A file this system would take as an installer: its executable signature, then padding.
std::string executable(std::size_t taille, char remplissage = 'x') {
  const std::string debut = plat::SYSTEME == plat::Systeme::Windows ? "MZ" : "\x7f" "ELF";
  return debut + std::string(taille - debut.size(), remplissage);
}

Json manifeste_signe(const std::string& contenu, std::optional<std::size_t> taille) {
  const std::string sha = empreinte(contenu);
  Json m{{"ok", true},
         {"latest_version", "2.2.0"},
         {"statut_certification", "CERTIFIEE_100_POURCENT"},
         {"sha256_binaire", sha},
         {"slug", "folkora"},
         {"version_code", 220},
         {"platform", std::string(plat::nom_plateforme())},
         {"download_url", TELECHARGEMENT}};
  if (taille) m["size_bytes"] = *taille;
  m["signature_ed25519_v2"] = base64_url(okapix::host::signer_ed25519(GRAINE, "folkora|2.2.0|220|" + sha));
  return m;
}

// The network as scripted: one answer per address; the body bound is applied
// as the system's client does (transfer stopped, nothing received).
struct Reseau {
  std::map<std::string, plat::ReponseHttps> reponses;
  std::vector<plat::RequeteHttps> demandes;

  plat::ReponseHttps operator()(const plat::RequeteHttps& requete) {
    demandes.push_back(requete);
    const auto it = reponses.find(requete.url);
    if (it == reponses.end()) return plat::ReponseHttps{false, 0, {}, {}, false, "curl: (6) Could not resolve host"};
    plat::ReponseHttps r = it->second;
    if (r.recue && r.corps.size() > requete.limite) {
      r.corps.resize(requete.limite);
      r.trop_long = true;
      r.recue = false;
      r.erreur = "curl: (23) Failure writing output to destination";
    }
    return r;
  }
  void repondre(const std::string& url, long statut, std::string corps) {
    reponses[url] = plat::ReponseHttps{true, statut, {}, std::move(corps), false, {}};
  }
  void rediriger(const std::string& url, const std::string& cible) {
    reponses[url] = plat::ReponseHttps{true, 302, cible, "<html>déplacé</html>", false, {}};
  }
  // A chain of `sauts` redirects from `depart`, all on the allowed host; the address it ends on.
  std::string chaine(const std::string& depart, int sauts) {
    std::string ici = depart;
    for (int i = 1; i <= sauts; ++i) {
      const std::string suivante = "https://okapix.test/relais/" + std::to_string(i);
      rediriger(ici, suivante);
      ici = suivante;
    }
    return ici;
  }
  bool demande(const std::string& url) const {
    for (const auto& d : demandes) {
      if (d.url == url) return true;
    }
    return false;
  }
};

class ControlesMaj : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::ofstream f(programme(), std::ios::binary);
      f << "ancien programme";
    }
    options_.hote = HOTE;
    const fs::path t = travail_.chemin();
    options_.dossier = [t] { return t / "OKAPIX" / "updates"; };
    options_.slug = "folkora";
    options_.version = "2.1.0";
    options_.cles_publiques = {base64_url(okapix::host::cle_publique_ed25519(GRAINE))};
    options_.suivi = std::make_shared<okapix::host::SuiviInstallation>(plat::identifier_fichier(programme()));
    options_.transport = [r = reseau_](const plat::RequeteHttps& requete) { return (*r)(requete); };
  }

  fs::path programme() const { return travail_.chemin() / "programme"; }
  bool dossier_vide() const {
    const fs::path d = travail_.chemin() / "OKAPIX" / "updates";
    return !fs::exists(d) || fs::is_empty(d);
  }
  okapix::host::Resultat installer(const Json& m) const {
    return okapix::host::telecharger_et_lancer_maj_exe(m["download_url"].get<std::string>(), "folkora-setup",
                                                       m["sha256_binaire"].get<std::string>(), m.dump(), options_);
  }
  Json manifeste(const std::string& url) const {
    const auto r = okapix::host::verifier_manifeste_maj_http(url, options_);
    EXPECT_TRUE(r.est_texte()) << r.valeur();
    return Json::parse(r.valeur());
  }

  okapix::tests::DossierTemporaire travail_;
  std::shared_ptr<Reseau> reseau_ = std::make_shared<Reseau>();
  okapix::host::OptionsMaj options_;
};

struct CasTelechargement {
  const char* nom;
  // The file the manifest signs, and the size it announces.
  std::string signe;
  std::optional<std::size_t> taille;
  // Scripts the network for the download address; returns an address that
  // must never have been asked for, or "".
  std::function<std::string(Reseau&, const std::string& signe)> script;
  const char* erreur;
};

const CasTelechargement CAS[] = {
    {"redirection hors de la liste", executable(3000), 3000,
     [](Reseau& r, const std::string& signe) {
       r.rediriger(TELECHARGEMENT, "https://ailleurs.test/folkora-setup");
       r.repondre("https://ailleurs.test/folkora-setup", 200, signe);
       return std::string("https://ailleurs.test/folkora-setup");
     },
     HORS_LISTE},
    {"redirection vers le même hôte en HTTP", executable(3000), 3000,
     [](Reseau& r, const std::string& signe) {
       r.rediriger(TELECHARGEMENT, "http://www.okapix.test/folkora-setup");
       r.repondre("http://www.okapix.test/folkora-setup", 200, signe);
       return std::string("http://www.okapix.test/folkora-setup");
     },
     HORS_LISTE},
    // Ten hops are followed to the end: the file there is then checked (and
    // here refused for its fingerprint, which shows it was reached).
    {"dix redirections suivies", executable(3000), 3000,
     [](Reseau& r, const std::string&) {
       r.repondre(r.chaine(TELECHARGEMENT, 10), 200, executable(3000, 'y'));
       return std::string();
     },
     SHA_REFUSE},
    {"onze redirections", executable(3000), 3000,
     [](Reseau& r, const std::string& signe) {
       const std::string fin = r.chaine(TELECHARGEMENT, 11);
       r.repondre(fin, 200, signe);
       return fin;
     },
     INTERROMPU},
    {"statut d'erreur avec un corps", executable(3000), 3000,
     [](Reseau& r, const std::string& signe) {
       r.repondre(TELECHARGEMENT, 404, signe);
       return std::string();
     },
     INTERROMPU},
    {"statut d'erreur au corps trop long", executable(3000), 3000,
     [](Reseau& r, const std::string&) {
       r.repondre(TELECHARGEMENT, 500, std::string(10000, 'e'));
       return std::string();
     },
     INTERROMPU},
    {"réseau en échec", executable(3000), 3000, [](Reseau&, const std::string&) { return std::string(); },
     INTERROMPU},
    {"plus long qu'annoncé", executable(3000), 3000,
     [](Reseau& r, const std::string& signe) {
       r.repondre(TELECHARGEMENT, 200, signe + "de trop");
       return std::string();
     },
     TAILLE},
    {"plus court qu'annoncé", executable(3000), 3000,
     [](Reseau& r, const std::string& signe) {
       r.repondre(TELECHARGEMENT, 200, signe.substr(0, 2999));
       return std::string();
     },
     TAILLE},
    // Signed and of the right size, but not a program of this system.
    {"page HTML signée", "<!doctype html>" + std::string(3000, 'h'), 3015,
     [](Reseau& r, const std::string& signe) {
       r.repondre(TELECHARGEMENT, 200, signe);
       return std::string();
     },
     INVALIDE},
    {"1023 octets signés", executable(1023), 1023,
     [](Reseau& r, const std::string& signe) {
       r.repondre(TELECHARGEMENT, 200, signe);
       return std::string();
     },
     INVALIDE},
    {"autre fichier de même taille", executable(3000), 3000,
     [](Reseau& r, const std::string&) {
       r.repondre(TELECHARGEMENT, 200, executable(3000, 'z'));
       return std::string();
     },
     SHA_REFUSE},
    {"autre fichier sans taille annoncée", executable(3000), std::nullopt,
     [](Reseau& r, const std::string&) {
       r.repondre(TELECHARGEMENT, 200, executable(5000, 'z'));
       return std::string();
     },
     SHA_REFUSE},
};

TEST_F(ControlesMaj, TelechargementsRefusesNeLaissentRien) {
  for (const auto& cas : CAS) {
    SCOPED_TRACE(cas.nom);
    reseau_->reponses.clear();
    reseau_->demandes.clear();
    const std::string jamais = cas.script(*reseau_, cas.signe);
    const auto r = installer(manifeste_signe(cas.signe, cas.taille));
    ASSERT_FALSE(r.est_texte()) << r.valeur();
    EXPECT_EQ(r.valeur(), cas.erreur);
    EXPECT_TRUE(dossier_vide());
    EXPECT_EQ(lire(programme()), "ancien programme");
    if (!jamais.empty()) {
      EXPECT_FALSE(reseau_->demande(jamais)) << jamais;
    }
    // The size bound each request was given: the announced size, so a longer
    // body is never held in full.
    if (cas.taille) {
      for (const auto& d : reseau_->demandes) {
        EXPECT_EQ(d.limite, *cas.taille) << d.url;
      }
    }
  }
}

TEST_F(ControlesMaj, ManifesteStatutsRedirectionsEtEchecs) {
  struct Cas {
    const char* nom;
    std::function<void(Reseau&)> script;
    long statut;
    std::string corps;
    std::string erreur;
  };
  const Cas cas[] = {
      {"réponse rognée", [](Reseau& r) { r.repondre(MANIFESTE, 200, "  {\"ok\": false}\n\n"); }, 200,
       "{\"ok\": false}", ""},
      {"statut d'erreur transmis", [](Reseau& r) { r.repondre(MANIFESTE, 404, "introuvable"); }, 404, "introuvable",
       ""},
      {"redirection vers l'autre adresse permise",
       [](Reseau& r) {
         const std::string autre = "https://okapix.test/index.php?rest_route=/okapix/v2/update/manifest&app=folkora";
         r.rediriger(MANIFESTE, autre);
         r.repondre(autre, 200, "{}");
       },
       200, "{}", ""},
      {"redirection hors de la liste",
       [](Reseau& r) {
         r.rediriger(MANIFESTE, "https://www.okapix.test/autre-chose");
         r.repondre("https://www.okapix.test/autre-chose", 200, "{}");
       },
       0, "", "Redirection refusée : destination manifeste non autorisée (UNI-33)."},
      {"onze redirections",
       [](Reseau& r) {
         std::string ici = MANIFESTE;
         for (int i = 1; i <= 11; ++i) {
           const std::string suivante = MANIFESTE + "&saut=" + std::to_string(i);
           r.rediriger(ici, suivante);
           ici = suivante;
         }
         r.repondre(ici, 200, "{}");
       },
       0, "", "curl: (47) Maximum (10) redirects followed"},
      {"réseau en échec", [](Reseau&) {}, 0, "", "curl: (6) Could not resolve host"},
      {"réponse de plus d'un mégaoctet",
       [](Reseau& r) { r.repondre(MANIFESTE, 200, std::string(1024 * 1024 + 1, ' ')); }, 0, "",
       "curl: réponse trop longue pour un manifeste"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    reseau_->reponses.clear();
    reseau_->demandes.clear();
    c.script(*reseau_);
    const Json j = manifeste(MANIFESTE);
    EXPECT_EQ(j["status"], c.statut);
    EXPECT_EQ(j["body"], c.corps);
    EXPECT_EQ(j["error"], c.erreur);
    ASSERT_FALSE(reseau_->demandes.empty());
    const auto& premiere = reseau_->demandes.front();
    EXPECT_EQ(premiere.agent, "OKAPIX-App/2.1");
    EXPECT_EQ(premiere.entetes, std::vector<std::string>{"Accept: application/json"});
  }
}

// An address off the list is refused before anything is asked of the network.
TEST_F(ControlesMaj, AdressesRefuseesSansRequete) {
  const std::string contenu = executable(3000);
  Json m = manifeste_signe(contenu, 3000);
  m["download_url"] = "https://ailleurs.test/folkora-setup";
  const auto r = installer(m);
  EXPECT_EQ(r.valeur(), HORS_LISTE);
  const auto man = okapix::host::verifier_manifeste_maj_http("https://ailleurs.test/wp-json/okapix/v2/update/manifest",
                                                            options_);
  EXPECT_FALSE(man.est_texte());
  EXPECT_TRUE(reseau_->demandes.empty());
}

// The download is created, never opened over what is at its path: a file
// another program puts there while the download runs is left as it is, and a
// link is never written through (to the program or anything else).
TEST_F(ControlesMaj, UnFichierPoseAuCheminNEstPasEcrit) {
  const std::string contenu = executable(3000);
  const fs::path destination = travail_.chemin() / "OKAPIX" / "updates" / plat::nom_installeur("folkora-setup");
  const fs::path victime = travail_.chemin() / "victime";
  struct Cas {
    const char* nom;
    std::function<void()> poser;  // what lands at the path while the download runs
    bool lien;  // a link: Linux only, links need privileges on Windows
  };
  const Cas cas[] = {
      {"fichier d'un autre programme",
       [&] {
         std::ofstream f(destination, std::ios::binary);
         f << "posé par un autre programme";
       },
       false},
      {"lien vers un autre fichier", [&] { fs::create_symlink(victime, destination); }, true},
  };
  for (const auto& c : cas) {
    if (c.lien && plat::SYSTEME != plat::Systeme::Linux) continue;
    SCOPED_TRACE(c.nom);
    fs::remove_all(travail_.chemin() / "OKAPIX");
    {
      std::ofstream f(victime, std::ios::binary);
      f << "fichier de l'utilisateur";
    }
    reseau_->reponses.clear();
    reseau_->repondre(TELECHARGEMENT, 200, contenu);
    auto options = options_;
    options.transport = [r = reseau_, &c](const plat::RequeteHttps& requete) {
      c.poser();
      return (*r)(requete);
    };
    const auto r = okapix::host::telecharger_et_lancer_maj_exe(TELECHARGEMENT, "folkora-setup", empreinte(contenu),
                                                               manifeste_signe(contenu, 3000).dump(), options);
    ASSERT_FALSE(r.est_texte()) << r.valeur();
    EXPECT_TRUE(r.valeur().starts_with("Enregistrement du fichier impossible : ")) << r.valeur();
    EXPECT_EQ(lire(victime), "fichier de l'utilisateur");
    EXPECT_EQ(lire(programme()), "ancien programme");
    if (c.lien) {
      EXPECT_TRUE(fs::is_symlink(destination));
    } else {
      EXPECT_EQ(lire(destination), "posé par un autre programme");
    }
  }
}

// Only an installer started (Windows) asks the program to end, and the page's
// answer says so; a program file replaced (Linux) goes on running until the
// user restarts it.
TEST_F(ControlesMaj, FermetureDemandeeApresUnInstalleurLance) {
  std::string contenu = executable(3000);
  if (plat::SYSTEME == plat::Systeme::Windows) {
    // A real program of the system, which ends at once, stands for the installer.
    const char* systeme = std::getenv("SystemRoot");
    ASSERT_NE(systeme, nullptr);
    contenu = lire(fs::path(systeme) / "System32" / "hostname.exe");
    ASSERT_TRUE(contenu.starts_with("MZ"));
  }
  reseau_->repondre(TELECHARGEMENT, 200, contenu);
  int demandes = 0;
  auto options = options_;
  options.demander_fermeture = [&demandes] { ++demandes; };
  const auto r = okapix::host::telecharger_et_lancer_maj_exe(
      TELECHARGEMENT, "folkora-setup", empreinte(contenu), manifeste_signe(contenu, contenu.size()).dump(), options);
  ASSERT_TRUE(r.est_texte()) << r.valeur();
  const Json j = Json::parse(r.valeur());
  EXPECT_EQ(j["ok"], true);
  const std::string message = j["message"].get<std::string>();
  if (plat::SYSTEME == plat::Systeme::Windows) {
    EXPECT_EQ(demandes, 1);
    EXPECT_NE(message.find("OKAPIX Folkora Pro se ferme pour le laisser remplacer ses fichiers"), std::string::npos)
        << message;
    EXPECT_EQ(j["redemarrage"], false);
  } else {
    EXPECT_EQ(demandes, 0);
    EXPECT_EQ(message.find("se ferme"), std::string::npos) << message;
    EXPECT_EQ(lire(programme()), contenu);
    EXPECT_EQ(j["redemarrage"], true);
  }
}

// The platform's exclusive creation itself: a new file is written, an
// existing one is refused with EEXIST and keeps its bytes.
TEST(CreationExclusive, NouveauFichierSeulement) {
  okapix::tests::DossierTemporaire travail;
  const fs::path chemin = travail.chemin() / "telecharge.exe";
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(plat::creer_fichier_exclusif(chemin), &std::fclose);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite("MZ", 1, 2, f.get()), 2u);
  }
  EXPECT_EQ(lire(chemin), "MZ");
  errno = 0;
  std::FILE* encore = plat::creer_fichier_exclusif(chemin);
  EXPECT_EQ(encore, nullptr);
  EXPECT_EQ(errno, EEXIST);
  if (encore != nullptr) std::fclose(encore);
  EXPECT_EQ(lire(chemin), "MZ");
  errno = 0;
  EXPECT_EQ(plat::creer_fichier_exclusif(travail.chemin() / "absent" / "x.exe"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
