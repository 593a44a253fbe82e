#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/files.hpp"
#include "host/platform/folders.hpp"
#include "host/tests/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using okapix::host::enregistrer_fichier_local;
using okapix::host::Ouvreurs;
using okapix::platform::choisir_dossier_documents;
using okapix::platform::SourcesDocuments;
using okapix::tests::DossierTemporaire;

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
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
  setenv("USERPROFILE", profil.chemin().c_str(), 1);
  setenv("LOCALAPPDATA", local.chemin().c_str(), 1);
  EXPECT_EQ(okapix::platform::dossier_documents(), profil.chemin() / "Documents");

  unsetenv("USERPROFILE");
  EXPECT_EQ(okapix::platform::dossier_documents(), local.chemin());

  // Saving with USERPROFILE unset lands directly in LOCALAPPDATA/<app folder>.
  OuvreurEspion espion;
  const auto r = enregistrer_fichier_local(okapix::platform::dossier_documents(), "OKAPIX Folkora Pro", "a.csv",
                                           "QUJD", false, espion.ouvreurs());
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

TEST(EnregistrerFichierLocal, EcritPuisRemplace) {
  DossierTemporaire base;
  OuvreurEspion espion;
  const auto premier = enregistrer_fichier_local(base.chemin(), "OKAPIX Folkora Pro", "Rapport été.pdf",
                                                 "QUJD", false, espion.ouvreurs());
  ASSERT_TRUE(premier.est_texte()) << premier.valeur();
  const fs::path attendu = base.chemin() / "OKAPIX Folkora Pro" / "Rapport _t_.pdf";
  EXPECT_EQ(premier.valeur(), attendu.string());
  EXPECT_EQ(lire(attendu), "ABC");

  const auto second = enregistrer_fichier_local(base.chemin(), "OKAPIX Folkora Pro", "Rapport été.pdf", "QUI",
                                                false, espion.ouvreurs());
  ASSERT_TRUE(second.est_texte());
  EXPECT_EQ(lire(attendu), "AB");
  // Only the file itself: no temporary left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(attendu.parent_path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(espion.fichiers.empty());
}

TEST(EnregistrerFichierLocal, NomsHostilesRestentDansLeDossier) {
  DossierTemporaire base;
  OuvreurEspion espion;
  const auto r = enregistrer_fichier_local(base.chemin(), "../..", "../../x.pdf", "QUJD", false, espion.ouvreurs());
  ASSERT_TRUE(r.est_texte()) << r.valeur();
  EXPECT_EQ(r.valeur(), (base.chemin() / "_" / "document-okapix.pdf").string());
  EXPECT_EQ(lire(base.chemin() / "_" / "document-okapix.pdf"), "ABC");
}

TEST(EnregistrerFichierLocal, Base64InvalideNeCreeRien) {
  DossierTemporaire base;
  OuvreurEspion espion;
  const auto r = enregistrer_fichier_local(base.chemin(), "OKAPIX Folkora Pro", "a.pdf", "QU JD", true,
                                           espion.ouvreurs());
  ASSERT_TRUE(r.est_erreur());
  EXPECT_EQ(r.valeur(), "Caractère base64 invalide");
  EXPECT_FALSE(fs::exists(base.chemin() / "OKAPIX Folkora Pro"));
  EXPECT_TRUE(espion.fichiers.empty());
}

TEST(EnregistrerFichierLocal, ErreursDuSysteme) {
  DossierTemporaire base;
  OuvreurEspion espion;
  // A plain file where the base folder should be: the folder cannot be created.
  std::ofstream(base.chemin() / "fichier") << "x";
  const auto dossier = enregistrer_fichier_local(base.chemin() / "fichier", "App", "a.pdf", "QUJD", false,
                                                 espion.ouvreurs());
  ASSERT_TRUE(dossier.est_erreur());
  EXPECT_TRUE(dossier.valeur().starts_with("Création dossier impossible : ")) << dossier.valeur();
  EXPECT_GT(dossier.valeur().size(), std::string("Création dossier impossible : ").size());

  // A folder under the target name: the file cannot replace it.
  fs::create_directories(base.chemin() / "App" / "b.pdf");
  const auto ecriture = enregistrer_fichier_local(base.chemin(), "App", "b.pdf", "QUJD", false, espion.ouvreurs());
  ASSERT_TRUE(ecriture.est_erreur());
  EXPECT_TRUE(ecriture.valeur().starts_with("Écriture fichier impossible : ")) << ecriture.valeur();
  EXPECT_TRUE(fs::is_directory(base.chemin() / "App" / "b.pdf"));
}

TEST(EnregistrerFichierLocal, OuvreApresSiDemandeEtIgnoreLEchec) {
  DossierTemporaire base;
  OuvreurEspion espion;
  espion.erreur = "aucune application";
  const auto r = enregistrer_fichier_local(base.chemin(), "OKAPIX Folkora Pro", "c.csv", "QUJD", true,
                                           espion.ouvreurs());
  ASSERT_TRUE(r.est_texte()) << r.valeur();
  ASSERT_EQ(espion.fichiers.size(), 1u);
  EXPECT_EQ(espion.fichiers[0], base.chemin() / "OKAPIX Folkora Pro" / "c.csv");
}

}  // namespace
