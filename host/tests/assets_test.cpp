#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "host/app_config.hpp"
#include "host/assets/asset_table.hpp"
#include "host/http/mime.hpp"
#include "host/http/navigateur.hpp"

namespace {

namespace fs = std::filesystem;
using okapix::host::EmbeddedAsset;
using okapix::host::resoudre_chemin;

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(ResoudreChemin, CheminPuisHtmlPuisIndex) {
  static const unsigned char vide[] = "";
  const EmbeddedAsset table[] = {{"/index.html", vide, 0, 0}, {"/aide.html", vide, 0, 0}, {"/aide", vide, 0, 0},
                                 {"/assets/app.js", vide, 0, 0}, {"/guide.html", vide, 0, 0}};
  struct Cas {
    const char* demande;
    const char* servi;
  };
  for (const auto& c : {Cas{"/assets/app.js", "/assets/app.js"}, Cas{"/aide", "/aide"},
                        Cas{"/guide", "/guide.html"}, Cas{"/", "/index.html"}, Cas{"/equipe", "/index.html"},
                        Cas{"/assets/absent.js", "/index.html"}, Cas{"/ASSETS/app.js", "/index.html"}}) {
    EXPECT_EQ(resoudre_chemin(table, c.demande), std::optional<std::string_view>(c.servi)) << c.demande;
  }
  const EmbeddedAsset sans_index[] = {{"/a.js", vide, 0, 0}};
  EXPECT_EQ(resoudre_chemin(sans_index, "/b"), std::nullopt);
}

// Every file of ui/dist is embedded and decompresses to its exact bytes.
TEST(TableEmbarquee, AllerRetourBrotli) {
  const fs::path dist = OKAPIX_UI_DIST;
  std::set<std::string> fichiers;
  for (const auto& e : fs::recursive_directory_iterator(dist)) {
    if (e.is_regular_file()) fichiers.insert("/" + fs::relative(e.path(), dist).generic_string());
  }
  std::set<std::string> embarques;
  for (const auto& asset : okapix::host::ressources_embarquees()) {
    embarques.insert(std::string(asset.chemin));
    EXPECT_LE(asset.taille_compressee, asset.taille + 16) << asset.chemin;
  }
  EXPECT_EQ(embarques, fichiers);
  ASSERT_TRUE(fichiers.contains("/index.html"));
  for (const auto& chemin : fichiers) {
    const auto contenu = okapix::host::lire_ressource(chemin);
    ASSERT_TRUE(contenu.has_value()) << chemin;
    EXPECT_EQ(*contenu, lire(dist / chemin.substr(1))) << chemin;
  }
  EXPECT_EQ(okapix::host::lire_ressource("/absent.js"), std::nullopt);
  EXPECT_EQ(okapix::host::lire_ressource("index.html"), std::nullopt);
}

TEST(TypeContenu, SelonLExtension) {
  struct Cas {
    const char* chemin;
    const char* type;
  };
  for (const auto& c : {Cas{"/index.html", "text/html; charset=utf-8"},
                        Cas{"/assets/index-AbC123.js", "application/javascript; charset=utf-8"},
                        Cas{"/assets/index-AbC123.css", "text/css; charset=utf-8"},
                        Cas{"/favicon.svg", "image/svg+xml"}, Cas{"/favicon.ico", "image/x-icon"},
                        Cas{"/icon-512.png", "image/png"}, Cas{"/LOGO.PNG", "image/png"},
                        Cas{"/fonts/inter.woff2", "font/woff2"}, Cas{"/manifest.webmanifest", "application/manifest+json"},
                        Cas{"/sans-extension", "application/octet-stream"},
                        Cas{"/dossier.v2/fichier", "application/octet-stream"}}) {
    EXPECT_EQ(okapix::http::type_contenu(c.chemin), c.type) << c.chemin;
  }
}

// The page carries the window's policy in its meta element.
TEST(PolitiqueSecurite, MetaDeIndexIdentique) {
  const auto index = okapix::host::lire_ressource("/index.html");
  ASSERT_TRUE(index.has_value());
  std::smatch m;
  const std::regex meta(R"re(http-equiv="Content-Security-Policy"\s+content="([^"]*)")re");
  ASSERT_TRUE(std::regex_search(*index, m, meta));
  EXPECT_EQ(m[1].str(), okapix::host::politique_securite(okapix::host::ReglagesEditeur{}));
}

TEST(ContexteApplication, FenetreEtPage) {
  const auto resultat = okapix::host::construire_contexte();
  ASSERT_TRUE(std::holds_alternative<okapix::host::AppContext>(resultat));
  const auto& contexte = std::get<okapix::host::AppContext>(resultat);
  EXPECT_EQ(contexte.adresse_page, "okapix://localhost/index.html");
  EXPECT_EQ(contexte.config.fenetre.titre, "OKAPIX Folkora Pro");
  EXPECT_EQ(contexte.config.fenetre.largeur, 1200);
  EXPECT_EQ(contexte.config.fenetre.hauteur, 800);
  EXPECT_EQ(contexte.config.fenetre.largeur_min, 360);
  EXPECT_EQ(contexte.config.fenetre.hauteur_min, 560);
}

TEST(ServeurNavigateur, ReponsesAuxRequetes) {
  using okapix::http::repondre_requete;
  const auto page = repondre_requete("GET", "/");
  EXPECT_EQ(page.statut, 200);
  EXPECT_EQ(page.type_contenu, "text/html; charset=utf-8");
  EXPECT_EQ(page.corps, okapix::host::lire_ressource("/index.html"));
  EXPECT_EQ(repondre_requete("GET", "/equipe?invite=123456").corps, page.corps);

  const auto tete = repondre_requete("HEAD", "/index.html");
  const std::string brut = okapix::http::serialiser_reponse(tete);
  EXPECT_TRUE((brut.find("Content-Length: " + std::to_string(page.corps.size()) + "\r\n") != std::string::npos));
  EXPECT_TRUE(brut.ends_with("\r\n\r\n"));

  EXPECT_EQ(repondre_requete("POST", "/").statut, 405);
  EXPECT_EQ(repondre_requete("GET", "index.html").statut, 400);
  EXPECT_EQ(repondre_requete("GET", "").statut, 400);
}

}  // namespace
