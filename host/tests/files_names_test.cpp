/*
 * Checks how nettoyer_nom_dossier cleans a name: separators and each non-ASCII character become
 * one underscore, surrounding spaces and dots are trimmed, and a parent-directory name or one left
 * empty falls back to the given default.
 */
#include <gtest/gtest.h>

#include "host/files.hpp"

namespace {

struct CasNom {
  const char* entree;
  const char* attendu;
};

class NettoyerNomFichier : public ::testing::TestWithParam<CasNom> {};

TEST_P(NettoyerNomFichier, DonneLeNomAttendu) {
  const auto& cas = GetParam();
  EXPECT_EQ(okapix::host::nettoyer_nom_dossier(cas.entree, "document-okapix.pdf"), cas.attendu);
}

// ".cache." gives "cache", so dots go from both ends; "été" gives "_t_", one underscore per
// accented letter.
INSTANTIATE_TEST_SUITE_P(
    Cas, NettoyerNomFichier,
    ::testing::Values(CasNom{"Rapport été.pdf", "Rapport _t_.pdf"},
                      CasNom{"../../x.pdf", "document-okapix.pdf"},
                      CasNom{"", "document-okapix.pdf"},
                      CasNom{" . . ", "document-okapix.pdf"},
                      CasNom{"  Etat-module1_2026.pdf  ", "Etat-module1_2026.pdf"},
                      CasNom{"a/b\\c:d.csv", "a_b_c_d.csv"},
                      CasNom{".cache.", "cache"},
                      CasNom{"fkr-sauvegarde-1765.okapix.json", "fkr-sauvegarde-1765.okapix.json"}));

TEST(NettoyerNomDossier, NomProduitInchangeEtRepliDossier) {
  EXPECT_EQ(okapix::host::nettoyer_nom_dossier("OKAPIX Folkora Pro", "OKAPIX"), "OKAPIX Folkora Pro");
  // ".." alone is refused, giving the fallback "OKAPIX".
  EXPECT_EQ(okapix::host::nettoyer_nom_dossier("..", "OKAPIX"), "OKAPIX");
}

}  // namespace
