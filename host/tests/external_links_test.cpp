#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app_config.hpp"
#include "host/files.hpp"

namespace {

using okapix::host::adresse_autorisee;
using okapix::host::ouvrir_url_externe;

struct CasAdresse {
  const char* url;
  bool autorisee;
};

class ListeAutorisee : public ::testing::TestWithParam<CasAdresse> {};

TEST_P(ListeAutorisee, ComparaisonOctetParOctet) {
  const auto prefixes = okapix::host::prefixes_adresses_autorisees({});
  EXPECT_EQ(adresse_autorisee(GetParam().url, prefixes), GetParam().autorisee) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ListeAutorisee,
    ::testing::Values(CasAdresse{"https://wa.me/22507000000?text=Bonjour", true},
                      CasAdresse{"https://www.okapix.africa/", true},
                      CasAdresse{"https://www.okapix.africa/mises-a-jour", true},
                      CasAdresse{"http://wa.me/22507000000", false},
                      CasAdresse{"http://www.okapix.africa/", false},
                      CasAdresse{"HTTPS://wa.me/22507000000", false},
                      CasAdresse{"HTTPS://www.okapix.africa/", false},
                      CasAdresse{"https://WWW.okapix.africa/", false},
                      CasAdresse{"https://okapix.africa/", false},
                      CasAdresse{"https://www.okapix.africa", false},
                      CasAdresse{"https://www.okapix.africa.evil.test/", false},
                      CasAdresse{"https://wa.me.evil.test/", false},
                      CasAdresse{" https://wa.me/1", false},
                      CasAdresse{"file:///etc/passwd", false},
                      CasAdresse{"", false}));

TEST(OuvrirUrlExterne, RefusSansLancerDeProgramme) {
  std::vector<std::string> lancees;
  okapix::host::Ouvreurs ouvreurs{nullptr, [&](const std::string& u) {
                                    lancees.push_back(u);
                                    return std::optional<std::string>();
                                  }};
  const auto prefixes = okapix::host::prefixes_adresses_autorisees({});
  const auto refus = ouvrir_url_externe("http://www.okapix.africa/", prefixes, ouvreurs);
  ASSERT_TRUE(refus.est_erreur());
  EXPECT_EQ(refus.valeur(), okapix::host::ERREUR_ADRESSE_REFUSEE);
  EXPECT_TRUE(lancees.empty());

  const auto accepte = ouvrir_url_externe("https://wa.me/22507000000", prefixes, ouvreurs);
  EXPECT_TRUE(accepte.est_rien());
  EXPECT_EQ(lancees, std::vector<std::string>{"https://wa.me/22507000000"});
}

TEST(OuvrirUrlExterne, EchecDuLancementRapporte) {
  okapix::host::Ouvreurs ouvreurs{nullptr,
                                  [](const std::string&) { return std::optional<std::string>("pas de navigateur"); }};
  const auto r = ouvrir_url_externe("https://www.okapix.africa/", okapix::host::prefixes_adresses_autorisees({}),
                                    ouvreurs);
  ASSERT_TRUE(r.est_erreur());
  EXPECT_EQ(r.valeur(), "Ouverture externe impossible : pas de navigateur");
}

TEST(OuvrirUrlExterne, LesHotesSontDesReglages) {
  okapix::host::ReglagesEditeur editeur;
  editeur.hote_site_www = "www.exemple.test";
  editeur.hote_messagerie = "chat.exemple.test";
  const auto prefixes = okapix::host::prefixes_adresses_autorisees(editeur);
  EXPECT_TRUE(adresse_autorisee("https://www.exemple.test/a", prefixes));
  EXPECT_TRUE(adresse_autorisee("https://chat.exemple.test/1", prefixes));
  EXPECT_FALSE(adresse_autorisee("https://wa.me/1", prefixes));
}

}  // namespace
