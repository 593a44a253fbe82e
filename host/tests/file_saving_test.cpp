#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/app_config.hpp"
#include "host/base/chemin.hpp"
#include "host/base/texte.hpp"
#include "host/files/files.hpp"
#include "host/platform/folders.hpp"
#include "host/tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using okapix::host::chemin_texte;
using okapix::host::enregistrer_fichier_local;
using okapix::host::texte_chemin;
using okapix::host::Ouvreurs;
using okapix::platform::choisir_dossier_documents;
using okapix::platform::SourcesDocuments;
using okapix::tests::DossierTemporaire;

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Standard Base64 with padding, to hand exact bytes to the command.
std::string base64(const std::string& octets) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string texte;
  for (std::size_t i = 0; i < octets.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(octets[i]) << 16;
    if (i + 1 < octets.size()) v |= static_cast<unsigned char>(octets[i + 1]) << 8;
    if (i + 2 < octets.size()) v |= static_cast<unsigned char>(octets[i + 2]);
    texte.push_back(ALPHABET[v >> 18]);
    texte.push_back(ALPHABET[(v >> 12) & 63]);
    texte.push_back(i + 1 < octets.size() ? ALPHABET[(v >> 6) & 63] : '=');
    texte.push_back(i + 2 < octets.size() ? ALPHABET[v & 63] : '=');
  }
  return texte;
}

// Opens nothing; remembers what it was asked to open.
struct OuvreurEspion {
  std::vector<fs::path> fichiers;
  std::optional<std::string> erreur;
  Ouvreurs ouvreurs() {
    return {[this](const fs::path& p) {
              fichiers.push_back(p);
              return erreur;
            },
            nullptr};
  }
};

struct CasDossier {
  const char* nom;
  std::optional<std::string> userprofile;
  std::optional<std::string> localappdata;
  std::optional<std::string> documents_xdg;
  const char* attendu;
};

class ChoixDossierDocuments : public ::testing::TestWithParam<CasDossier> {};

TEST_P(ChoixDossierDocuments, SuitLOrdreDesVariables) {
  const auto& cas = GetParam();
  SourcesDocuments sources{cas.userprofile, cas.localappdata, cas.documents_xdg, "/tmp-systeme"};
  EXPECT_EQ(choisir_dossier_documents(sources), fs::path(cas.attendu));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ChoixDossierDocuments,
    ::testing::Values(CasDossier{"tout", "/u", "/l", "/x", "/u/Documents"},
                      CasDossier{"sansProfil", std::nullopt, "/l", "/x", "/l"},
                      CasDossier{"profilVide", "", "/l", "/x", "/l"},
                      CasDossier{"xdgSeul", std::nullopt, std::nullopt, "/x", "/x"},
                      CasDossier{"rien", std::nullopt, std::nullopt, std::nullopt, "/tmp-systeme"},
                      CasDossier{"profilSeul", "/u", std::nullopt, std::nullopt, "/u/Documents"}),
    [](const auto& info) { return std::string(info.param.nom); });

// The real environment lookup, pointed at temporary folders (never the real home).
class EnvironnementDossiers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* nom : {"USERPROFILE", "LOCALAPPDATA"}) {
      const char* v = std::getenv(nom);
      anciens_.push_back({nom, v ? std::optional<std::string>(v) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [nom, valeur] : anciens_) {
      if (valeur) setenv(nom.c_str(), valeur->c_str(), 1);
      else unsetenv(nom.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> anciens_;
};

TEST_F(EnvironnementDossiers, UserprofilePuisLocalappdata) {
  DossierTemporaire profil, local;
  setenv("USERPROFILE", texte_chemin(profil.chemin()).c_str(), 1);
  setenv("LOCALAPPDATA", texte_chemin(local.chemin()).c_str(), 1);
  EXPECT_EQ(okapix::platform::dossier_documents(), profil.chemin() / "Documents");

  unsetenv("USERPROFILE");
  EXPECT_EQ(okapix::platform::dossier_documents(), local.chemin());

  // Saving with USERPROFILE unset lands directly in LOCALAPPDATA/<app folder>.
  OuvreurEspion espion;
  const fs::path dossier = okapix::platform::dossier_documents() / okapix::host::dossier_application();
  const auto r = enregistrer_fichier_local(dossier, "a.csv", "QUJD", false, espion.ouvreurs());
  ASSERT_TRUE(r.est_texte()) << r.valeur();
  EXPECT_EQ(r.valeur(), (local.chemin() / "OKAPIX Folkora Pro" / "a.csv").string());
  EXPECT_EQ(lire(local.chemin() / "OKAPIX Folkora Pro" / "a.csv"), "ABC");
}

TEST(DossierDonneesWebview, SuitOkapixDataDir) {
  const char* ancien = std::getenv("OKAPIX_DATA_DIR");
  const std::optional<std::string> sauve = ancien ? std::optional<std::string>(ancien) : std::nullopt;
  setenv("OKAPIX_DATA_DIR", "/tmp/okapix-donnees-essai", 1);
  EXPECT_EQ(okapix::platform::dossier_donnees_webview(), fs::path("/tmp/okapix-donnees-essai"));
  if (sauve) setenv("OKAPIX_DATA_DIR", sauve->c_str(), 1);
  else unsetenv("OKAPIX_DATA_DIR");
}

// The folder every saved file goes to, as the command handler builds it.
fs::path dossier_app(const DossierTemporaire& base) { return base.chemin() / "OKAPIX Folkora Pro"; }

TEST(DossierApplication, NomDuProduitSansCaracteresInterdits) {
  struct Cas {
    const char* nom;
    const char* dossier;
  };
  for (const auto& c : {Cas{"OKAPIX Folkora Pro", "OKAPIX Folkora Pro"}, Cas{"  Ca-va_1 ", "Ca-va_1"},
                        Cas{"Rapport/2026: final.pdf", "Rapport2026 finalpdf"}, Cas{"../..", "OKAPIX"},
                        Cas{"!!! ???", "OKAPIX"}, Cas{"", "OKAPIX"}}) {
    okapix::host::IdentiteApplication identite;
    identite.nom = c.nom;
    EXPECT_EQ(okapix::host::dossier_application(identite), c.dossier) << c.nom;
  }
  EXPECT_EQ(okapix::host::dossier_application(), "OKAPIX Folkora Pro");
}

TEST(EnregistrerFichierLocal, EcritPuisRemplace) {
  DossierTemporaire base;
  OuvreurEspion espion;
  const auto premier =
      enregistrer_fichier_local(dossier_app(base), "Rapport été.pdf", "QUJD", false, espion.ouvreurs());
  ASSERT_TRUE(premier.est_texte()) << premier.valeur();
  const fs::path attendu = dossier_app(base) / "Rapport _t_.pdf";
  EXPECT_EQ(premier.valeur(), attendu.string());
  EXPECT_EQ(lire(attendu), "ABC");

  const auto second = enregistrer_fichier_local(dossier_app(base), "Rapport été.pdf", "QUI", false, espion.ouvreurs());
  ASSERT_TRUE(second.est_texte());
  EXPECT_EQ(lire(attendu), "AB");
  // Only the file itself: no temporary left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(attendu.parent_path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(espion.fichiers.empty());
}

// Folders named with letters beyond ASCII (a user's name, a folder the user
// chose): the file lands in that very folder, and the answer spells it in UTF-8.
TEST(EnregistrerFichierLocal, DossierAuxLettresAccentuees) {
  for (const char* nom : {"Répertoire é", "Œuvres d’Aïssatou", "Ɓaaba Ŋaari", "Вася 東京"}) {
    DossierTemporaire base;
    OuvreurEspion espion;
    const fs::path dossier = base.chemin() / chemin_texte(nom) / "OKAPIX Folkora Pro";
    const auto r = enregistrer_fichier_local(dossier, "Fête été.pdf", "QUJD", false, espion.ouvreurs());
    ASSERT_TRUE(r.est_texte()) << nom << " : " << r.valeur();
    const fs::path attendu = dossier / "F_te _t_.pdf";
    EXPECT_EQ(r.valeur(), texte_chemin(attendu)) << nom;
    EXPECT_EQ(chemin_texte(r.valeur()), attendu) << nom;
    EXPECT_EQ(lire(attendu), "ABC") << nom;
    // Nothing under another spelling of the name beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(base.chemin()), fs::directory_iterator()), 1) << nom;
  }
}

TEST(EnregistrerFichierLocal, NomsHostilesRestentDansLeDossier) {
  DossierTemporaire base;
  OuvreurEspion espion;
  for (const char* nom : {"../../x.pdf", "", " . . ", "..", "/etc/passwd.pdf"}) {
    const auto r = enregistrer_fichier_local(dossier_app(base), nom, "QUJD", false, espion.ouvreurs());
    ASSERT_TRUE(r.est_texte()) << nom << " : " << r.valeur();
    EXPECT_TRUE(chemin_texte(r.valeur()).parent_path() == dossier_app(base)) << nom << " -> " << r.valeur();
  }
  EXPECT_EQ(lire(dossier_app(base) / "document-okapix.pdf"), "ABC");
  EXPECT_EQ(lire(dossier_app(base) / "_etc_passwd.pdf"), "ABC");
  // Nothing beside the application's folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(base.chemin()), fs::directory_iterator()), 1);
}

// Only the kinds of file the application writes; the check is on the cleaned name.
TEST(EnregistrerFichierLocal, SeulesLesExtensionsDeLApplication) {
  struct Cas {
    const char* nom;
    const char* enregistre;  // the saved name, nullptr when refused
  };
  for (const auto& c : {Cas{"a.pdf", "a.pdf"}, Cas{"B.PDF", "B.PDF"}, Cas{"module3-02-12-2026.csv", "module3-02-12-2026.csv"},
                        Cas{"fkr-sauvegarde-1.okapix.json", "fkr-sauvegarde-1.okapix.json"},
                        Cas{"sync-fkr-1.json", "sync-fkr-1.json"}, Cas{" c.Csv ", "c.Csv"},
                        Cas{"", "document-okapix.pdf"}, Cas{"x.exe", nullptr}, Cas{"x.pdf.exe", nullptr},
                        Cas{"lanceur.sh", nullptr}, Cas{"a.desktop", nullptr}, Cas{"page.html", nullptr},
                        Cas{"script.js", nullptr}, Cas{"donnees.bin", nullptr}, Cas{"sans-extension", nullptr},
                        Cas{"pdf", nullptr}, Cas{"x.pdf ", "x.pdf"}, Cas{"x.pdf\n.sh", nullptr},
                        Cas{"x.csv/", nullptr}, Cas{"Calendrier-fkr.ics", "Calendrier-fkr.ics"},
                        Cas{"b.ICS", "b.ICS"}, Cas{"x.ics.exe", nullptr}, Cas{"x.icsx", nullptr}}) {
    DossierTemporaire base;
    OuvreurEspion espion;
    const auto r = enregistrer_fichier_local(dossier_app(base), c.nom, "QUJD", true, espion.ouvreurs());
    if (c.enregistre != nullptr) {
      ASSERT_TRUE(r.est_texte()) << c.nom << " : " << r.valeur();
      EXPECT_EQ(r.valeur(), (dossier_app(base) / c.enregistre).string());
      continue;
    }
    ASSERT_TRUE(r.est_erreur()) << c.nom;
    const std::string propre = okapix::host::nettoyer_nom_dossier(c.nom, okapix::host::REPLI_FICHIER);
    EXPECT_EQ(r.valeur(), "Type de fichier non autorisé : « " + propre +
                              " ». Seuls les fichiers .pdf, .csv, .ics et .json peuvent être enregistrés.");
    EXPECT_FALSE(fs::exists(dossier_app(base))) << c.nom;
    EXPECT_TRUE(espion.fichiers.empty()) << c.nom;
  }
}

TEST(EnregistrerFichierLocal, Base64InvalideNeCreeRien) {
  DossierTemporaire base;
  OuvreurEspion espion;
  const auto r = enregistrer_fichier_local(dossier_app(base), "a.pdf", "QU JD", true, espion.ouvreurs());
  ASSERT_TRUE(r.est_erreur());
  EXPECT_EQ(r.valeur(), "Caractère base64 invalide");
  EXPECT_FALSE(fs::exists(dossier_app(base)));
  EXPECT_TRUE(espion.fichiers.empty());
}

TEST(EnregistrerFichierLocal, ErreursDuSysteme) {
  DossierTemporaire base;
  OuvreurEspion espion;
  // A plain file where the base folder should be: the folder cannot be created.
  std::ofstream(base.chemin() / "fichier") << "x";
  const auto dossier =
      enregistrer_fichier_local(base.chemin() / "fichier" / "App", "a.pdf", "QUJD", false, espion.ouvreurs());
  ASSERT_TRUE(dossier.est_erreur());
  EXPECT_TRUE(dossier.valeur().starts_with("Création dossier impossible : ")) << dossier.valeur();
  EXPECT_GT(dossier.valeur().size(), std::string("Création dossier impossible : ").size());

  // A folder under the target name: the file cannot replace it.
  fs::create_directories(base.chemin() / "App" / "b.pdf");
  const auto ecriture = enregistrer_fichier_local(base.chemin() / "App", "b.pdf", "QUJD", false, espion.ouvreurs());
  ASSERT_TRUE(ecriture.est_erreur());
  EXPECT_TRUE(ecriture.valeur().starts_with("Écriture fichier impossible : ")) << ecriture.valeur();
  EXPECT_TRUE(fs::is_directory(base.chemin() / "App" / "b.pdf"));
}

// "Open after saving" hands over only a real document of a readable kind, and a
// failure of the program that opens it is not the save's failure.
TEST(EnregistrerFichierLocal, OuvreApresSeulementUnDocument) {
  struct Cas {
    const char* nom;
    std::string octets;
    bool ouvert;
  };
  const std::vector<Cas> cas{
      {"r.pdf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj", true},
      {"R.PDF", "%PDF-1.4", true},
      {"m.csv", "\xef\xbb\xbf" "Code;Montant\r\nA-1;250000", true},
      {"vide.csv", "", true},
      {"agenda.ics", "BEGIN:VCALENDAR\r\nSUMMARY:R\xc3\xa9p\xc3\xa9tition\r\nEND:VCALENDAR\r\n", true},
      // Named like a document, but not one: saved, never handed to a program.
      {"faux.pdf", "#!/bin/sh\nrm -rf ~\n", false},
      {"faux.pdf", "\x7f" "ELF\x02\x01\x01", false},
      {"binaire.csv", std::string("MZ\x90\x00\x03", 5), false},
      {"latin1.csv", "caf\xe9", false},
      {"binaire.ics", std::string("BEGIN:\x00\x01", 8), false},
      // Data files are saved for the application, not opened.
      {"sync-fkr-1.json", "{}", false},
  };
  for (const auto& c : cas) {
    DossierTemporaire base;
    OuvreurEspion espion;
    espion.erreur = "aucune application";
    const auto r = enregistrer_fichier_local(dossier_app(base), c.nom, base64(c.octets), true,
                                             espion.ouvreurs());
    ASSERT_TRUE(r.est_texte()) << c.nom << " : " << r.valeur();
    EXPECT_EQ(lire(chemin_texte(r.valeur())), c.octets) << c.nom;
    if (c.ouvert) {
      EXPECT_EQ(espion.fichiers, std::vector<fs::path>{chemin_texte(r.valeur())}) << c.nom;
    } else {
      EXPECT_TRUE(espion.fichiers.empty()) << c.nom;
    }
  }

  // Not asked: nothing opened, even for a document.
  DossierTemporaire base;
  OuvreurEspion espion;
  ASSERT_TRUE(enregistrer_fichier_local(dossier_app(base), "r.pdf", base64("%PDF-1.7"), false,
                                        espion.ouvreurs())
                  .est_texte());
  EXPECT_TRUE(espion.fichiers.empty());
}

}  // namespace
