// Static user interface of the LAN server: asset lookup (embedded table first,
// then the development folder) and the index, file and 404 answers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "host/http/requete.hpp"
#include "host/http/statique.hpp"
#include "host/tests/temp_dir.hpp"

namespace {

using namespace okapix::http;

// Creates any missing parent folders first, so nested paths such as assets/app.js can be written
// directly; the file is opened in binary mode so the content is written byte for byte.
void ecrire(const std::filesystem::path& chemin, const std::string& contenu) {
  std::filesystem::create_directories(chemin.parent_path());
  std::ofstream(chemin, std::ios::binary) << contenu;
}

// A development folder <racine>/dist beside an unrelated secret file, and a
// small embedded table.
struct Ressources {
  okapix::tests::DossierTemporaire racine;
  // Declared after racine so that racine's folder already exists when this path is built from it.
  std::filesystem::path dist = racine.chemin() / "dist";
  std::map<std::string, std::string> table{{"/index.html", "<html><head></head><body>embarque</body></html>"},
                                           {"/assets/app.js", "console.log(1)"}};
  // Captures this, so a Ressources must stay where it was built: a copy would still read the
  // original object's table.
  LectureRessource embarquees = [this](std::string_view chemin) -> std::optional<std::string> {
    const auto it = table.find(std::string(chemin));
    if (it == table.end()) return std::nullopt;
    return it->second;
  };
  // The disk app.js ("ancien") differs from the embedded one, so each test can tell which source
  // answered.
  Ressources() {
    ecrire(dist / "favicon.svg", "<svg/>");
    ecrire(dist / "index.html", "<html><head></head><body>disque</body></html>");
    ecrire(dist / "assets" / "app.js", "ancien");
    // The file exists, so refusing it shows that a ".." anywhere in the name is rejected, not only
    // a parent-folder step.
    ecrire(dist / "a..b.png", "png");
    ecrire(racine.chemin() / "secret.txt", "secret");
    // An existing directory, to check that a folder name is never served as a file.
    std::filesystem::create_directories(dist / "dossier.d");
  }
};

TEST(LanChargerRessource, TableEmbarqueeDAbordPuisDossierDeSecours) {
  Ressources r;
  auto trouvee = charger_ressource("/assets/app.js", &r.embarquees, r.dist);
  ASSERT_TRUE(trouvee);
  EXPECT_EQ(trouvee->contenu, "console.log(1)");
  EXPECT_EQ(trouvee->type_contenu, "application/javascript; charset=utf-8");

  // Leading slashes collapse, and favicon.svg is not in the table, so the answer comes from the
  // disk fallback.
  trouvee = charger_ressource("///favicon.svg", &r.embarquees, r.dist);
  ASSERT_TRUE(trouvee);
  EXPECT_EQ(trouvee->contenu, "<svg/>");
  EXPECT_EQ(trouvee->type_contenu, "image/svg+xml");

  // Without an embedded table the folder serves everything.
  trouvee = charger_ressource("assets/app.js", nullptr, r.dist);
  ASSERT_TRUE(trouvee);
  EXPECT_EQ(trouvee->contenu, "ancien");
  // An empty LectureRessource acts like no table at all, so the disk index answers.
  const LectureRessource vide;
  EXPECT_EQ(charger_ressource("index.html", &vide, r.dist)->contenu, "<html><head></head><body>disque</body></html>");
}

TEST(LanChargerRessource, IntrouvableOuRefusee) {
  Ressources r;
  // These cases cover an unknown name, escapes above dist with or without a leading slash, a ".."
  // inside a name, a directory, the bare root and the empty path.
  for (const char* chemin : {"/nope.png", "/../secret.txt", "../secret.txt", "/assets/../../secret.txt", "/a..b.png",
                             "/..", "/dossier.d", "/", ""}) {
    EXPECT_FALSE(charger_ressource(chemin, &r.embarquees, r.dist).has_value()) << chemin;
  }
}

struct CasInterface {
  const char* chemin;
  int statut;
  const char* type;
  const char* corps;
};

class LanRepondreInterface : public ::testing::TestWithParam<CasInterface> {};

// The expected index served for routes: the embedded page with the collaborator marker inserted
// just before </head>. A direct /index.html request gets the page without the marker.
const std::string INDEX_MARQUE =
    "<html><head>" + std::string(MARQUEUR_COLLABORATEUR) + "</head><body>embarque</body></html>";

TEST_P(LanRepondreInterface, IndexFichierOuIntrouvable) {
  Ressources r;
  const CasInterface& cas = GetParam();
  const ReponseHttp reponse = repondre_interface(cas.chemin, &r.embarquees, r.dist);
  EXPECT_EQ(reponse.statut, cas.statut) << cas.chemin;
  EXPECT_EQ(reponse.type_contenu, cas.type) << cas.chemin;
  EXPECT_EQ(reponse.corps, cas.corps) << cas.chemin;
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LanRepondreInterface,
    ::testing::Values(
        CasInterface{"/", 200, "text/html; charset=utf-8", INDEX_MARQUE.c_str()},
        CasInterface{"/rejoindre-equipe", 200, "text/html; charset=utf-8", INDEX_MARQUE.c_str()},
        CasInterface{"/rejoindre-equipe/", 200, "text/html; charset=utf-8", INDEX_MARQUE.c_str()},
        CasInterface{"/rejoindre-equipe/code.123", 200, "text/html; charset=utf-8", INDEX_MARQUE.c_str()},
        CasInterface{"/modules/liste", 200, "text/html; charset=utf-8", INDEX_MARQUE.c_str()},
        CasInterface{"/api/wifi/login", 200, "text/html; charset=utf-8", INDEX_MARQUE.c_str()},
        CasInterface{"/index.html", 200, "text/html; charset=utf-8", "<html><head></head><body>embarque</body></html>"},
        CasInterface{"/favicon.svg", 200, "image/svg+xml", "<svg/>"},
        CasInterface{"/v1.2/page", 200, "text/html; charset=utf-8", INDEX_MARQUE.c_str()},
        CasInterface{"/nope.png", 404, "text/plain", "Not Found"},
        CasInterface{"/../secret.txt", 404, "text/plain", "Not Found"},
        CasInterface{"/secret.txt", 404, "text/plain", "Not Found"}));

// With neither a table nor a disk index, "/" still answers 404, but with a body that names the
// missing index instead of the generic "Not Found".
TEST(LanRepondreInterface, SansIndexNiTable) {
  okapix::tests::DossierTemporaire vide;
  const ReponseHttp reponse = repondre_interface("/", nullptr, vide.chemin());
  EXPECT_EQ(reponse.statut, 404);
  EXPECT_EQ(reponse.type_contenu, "text/plain");
  EXPECT_EQ(reponse.corps, "index.html introuvable");
}

}  // namespace
