// The running program's own file across updates, seen from a copy of a small
// program that replaces itself (maj_programme_enfant.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "lan_client.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using okapix::tests::lan::ProcessusServeur;

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void ecrire(const fs::path& chemin, const std::string& contenu) {
  std::ofstream f(chemin, std::ios::binary);
  f << contenu;
}

std::set<std::string> noms_dans(const fs::path& dossier) {
  std::set<std::string> noms;
  for (const auto& e : fs::directory_iterator(dossier)) noms.insert(e.path().filename().string());
  return noms;
}

class ProgrammeQuiSeRemplace : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dossier());
    fs::copy_file(OKAPIX_MAJ_ENFANT, programme());
    ecrire(entrees_.chemin() / "a", "\x7f" "ELF version A");
    ecrire(entrees_.chemin() / "b", "\x7f" "ELF version B, plus longue");
    enfant_ = std::make_unique<ProcessusServeur>(programme().string(), std::vector<std::string>{},
                                                 dossier().string());
  }
  void TearDown() override { enfant_.reset(); }

  fs::path dossier() const { return travail_.chemin() / "application"; }
  fs::path programme() const { return dossier() / "prog"; }
  fs::path entree(const char* nom) const { return entrees_.chemin() / nom; }
  std::string commande(const std::string& ligne) { return enfant_->commande(ligne).value_or("(pas de réponse)"); }

  okapix::tests::DossierTemporaire travail_;
  okapix::tests::DossierTemporaire entrees_;
  std::unique_ptr<ProcessusServeur> enfant_;
};

TEST_F(ProgrammeQuiSeRemplace, DeuxInstallationsRemplacentLeMemeFichier) {
  const std::string chemin = fs::canonical(programme()).string();
  EXPECT_EQ(commande("resoudre"), "chemin " + chemin);

  EXPECT_EQ(commande("installer " + entree("a").string()), "ok " + chemin);
  EXPECT_EQ(lire(programme()), lire(entree("a")));
  // Read again now, the system's link names a file that is gone: the reason
  // the path is taken once, at start.
  EXPECT_EQ(commande("resoudre"), "erreur « " + chemin + " (deleted) » ne désigne plus le programme ouvert "
                                  "(remplacé, déplacé ou supprimé depuis)");

  EXPECT_EQ(commande("installer " + entree("b").string()), "ok " + chemin);
  EXPECT_EQ(lire(programme()), lire(entree("b")));
  EXPECT_EQ(noms_dans(dossier()), std::set<std::string>{"prog"});
}

TEST_F(ProgrammeQuiSeRemplace, RefuseUnFichierQuiNEstPlusLeProgramme) {
  const std::string chemin = fs::canonical(programme()).string();
  const std::string refus =
      "erreur « " + chemin + " » ne désigne plus le programme ouvert (remplacé, déplacé ou supprimé depuis)";
  // The program has started (and resolved its file) once it answers.
  ASSERT_EQ(commande("resoudre"), "chemin " + chemin);
  // Another program put at the same path since start (a package manager's
  // upgrade, say) is not overwritten; a deleted one is not recreated.
  ecrire(dossier() / "autre", "programme d'un autre");
  fs::rename(dossier() / "autre", programme());
  EXPECT_EQ(commande("installer " + entree("a").string()), refus);
  EXPECT_EQ(lire(programme()), "programme d'un autre");

  fs::remove(programme());
  EXPECT_EQ(commande("installer " + entree("a").string()), refus);
  EXPECT_TRUE(noms_dans(dossier()).empty());
}

}  // namespace
