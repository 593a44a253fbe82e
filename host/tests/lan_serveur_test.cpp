// The server over real sockets on loopback: what a request must show before
// the LAN server routes it, the peer's address, the connection shares and the
// deadlines that keep slow clients from holding a thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "host/http/serveur.hpp"
#include "host/lan/server.hpp"
#include "host/tests/lan_client.hpp"
#include "host/tests/temp_dir.hpp"

namespace {

using namespace okapix::tests::lan;
using namespace std::chrono_literals;
namespace http = okapix::http;

// Connects from `locale` (any address of 127.0.0.0/8, which all reach the
// loopback listener), so that one test can play several devices.
bool connecter_depuis(Socket& s, const char* locale, std::uint16_t port) { return se_connecter(s, port, locale); }

bool envoyer_octets(Socket& s, const std::string& octets) { return envoyer_tout(s, octets); }

ReponseBrute envoyer_depuis(const char* locale, std::uint16_t port, const std::string& octets) {
  Socket s;
  if (!connecter_depuis(s, locale, port) || !envoyer_octets(s, octets)) return {};
  return lire_jusqu_a_fermeture(s, 10'000ms);
}

const std::string REQUETE_SIMPLE = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// The HTTP core alone, on a port of 127.0.0.1, with a handler that says who
// asked and how much body it got, or sends `taille_grosse` bytes for /gros.
class Coeur {
 public:
  static constexpr std::size_t taille_grosse = 16 * 1024 * 1024;

  explicit Coeur(const http::Limites& limites) {
    auto ouverture = http::ouvrir_ecoute("127.0.0.1", 0, 1, false, "Écoute impossible");
    auto* ecoute = std::get_if<http::Ecoute>(&ouverture);
    if (ecoute == nullptr) return;
    port_ = ecoute->port;
    auto gerer = std::make_shared<const http::Gestionnaire>([](const http::Requete& r) {
      if (r.chemin == "/gros") return http::ReponseHttp{200, "application/octet-stream", std::string(taille_grosse, 'x')};
      return http::ReponseHttp{200, "application/octet-stream",
                               "source=" + r.adresse_source + ";corps=" + std::to_string(r.corps.size())};
    });
    boucle_ = std::thread([this, descripteur = std::move(ecoute->descripteur), gerer, limites]() mutable {
      http::servir(std::move(descripteur), [this] { return actif_.load(); }, gerer, limites);
    });
  }
  ~Coeur() {
    actif_ = false;
    if (boucle_.joinable()) boucle_.join();
  }
  Coeur(const Coeur&) = delete;
  Coeur& operator=(const Coeur&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  std::atomic<bool> actif_{true};
  std::uint16_t port_ = 0;
  std::thread boucle_;
};

TEST(HttpServeur, AdresseDuPairDansChaqueRequete) {
  Coeur coeur{http::Limites{}};
  ASSERT_NE(coeur.port(), 0);
  for (const char* locale : {"127.0.0.1", "127.0.0.7", "127.3.2.1"}) {
    const ReponseBrute r = envoyer_depuis(locale, coeur.port(), REQUETE_SIMPLE);
    EXPECT_EQ(r.statut, 200) << locale;
    EXPECT_EQ(r.corps, "source=" + std::string(locale) + ";corps=0") << locale;
  }
}

TEST(HttpServeur, PartParAdresseUnQuartDuPlafondAuMoinsQuatre) {
  const std::pair<std::size_t, std::size_t> cas[] = {{0, 0}, {1, 4}, {2, 4}, {16, 4}, {20, 5}, {64, 16}, {101, 25}};
  for (const auto& [plafond, part] : cas) {
    http::Limites limites;
    limites.connexions_max = plafond;
    EXPECT_EQ(limites.part_par_adresse(), part) << plafond;
  }
}

// Connections held open (connected, nothing sent) from some addresses, then
// one request from another or the same address.
struct CasPart {
  const char* nom;
  std::size_t connexions_max;
  std::vector<const char*> tenues;
  const char* demandeur;
  int statut;
};

class HttpServeurParts : public ::testing::TestWithParam<CasPart> {};

TEST_P(HttpServeurParts, UnAppareilNePrendPasToutesLesPlaces) {
  const CasPart& cas = GetParam();
  http::Limites limites;
  limites.connexions_max = cas.connexions_max;
  limites.delai_lecture = 60s;  // the held connections stay held for the whole test
  limites.delai_tete = 60s;
  Coeur coeur{limites};
  ASSERT_NE(coeur.port(), 0);
  std::vector<std::unique_ptr<Socket>> tenues;
  for (const char* locale : cas.tenues) {
    tenues.push_back(std::make_unique<Socket>());
    ASSERT_TRUE(connecter_depuis(*tenues.back(), locale, coeur.port())) << locale;
  }
  // The listener hands connections over in order: the held ones are counted
  // before this one is looked at.
  const ReponseBrute r = envoyer_depuis(cas.demandeur, coeur.port(), REQUETE_SIMPLE);
  EXPECT_EQ(r.statut, cas.statut);
  EXPECT_EQ(r.corps, cas.statut == 503 ? std::string(http::TEXTE_SATURE)
                                       : "source=" + std::string(cas.demandeur) + ";corps=0");
}

INSTANTIATE_TEST_SUITE_P(
    Cas, HttpServeurParts,
    ::testing::Values(
        CasPart{"part_de_l_adresse_atteinte", 16, {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2"}, "127.0.0.2", 503},
        CasPart{"une_autre_adresse_reste_servie", 16, {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2"}, "127.0.0.3",
                200},
        CasPart{"sous_la_part", 16, {"127.0.0.2", "127.0.0.2", "127.0.0.2"}, "127.0.0.2", 200},
        CasPart{"part_plus_grande_avec_un_plus_grand_plafond", 20,
                {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2"}, "127.0.0.2", 200},
        CasPart{"plafond_total_atteint_par_plusieurs_adresses", 4, {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3"},
                "127.0.0.4", 503}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(HttpServeur, PlaceRendueQuandLaConnexionTenueFinit) {
  http::Limites limites;
  limites.connexions_max = 16;
  limites.delai_lecture = 60s;
  limites.delai_tete = 60s;
  Coeur coeur{limites};
  ASSERT_NE(coeur.port(), 0);
  std::array<Socket, 4> tenues;
  for (Socket& s : tenues) ASSERT_TRUE(connecter_depuis(s, "127.0.0.2", coeur.port()));
  ASSERT_EQ(envoyer_depuis("127.0.0.2", coeur.port(), REQUETE_SIMPLE).statut, 503);
  // The server sees the end of a held connection, gives its place back, then closes it.
  ASSERT_TRUE(fermer_ecriture(tenues[0]));
  EXPECT_FALSE(lire_jusqu_a_fermeture(tenues[0], 10'000ms).recue);
  EXPECT_EQ(envoyer_depuis("127.0.0.2", coeur.port(), REQUETE_SIMPLE).statut, 200);
}

// A body dripped a byte at a time, each byte well within the per-read
// time-out: at the body's deadline the request is answered as it stands.
TEST(HttpServeur, CorpsTropLentReponduTelQuIlEstAuDelai) {
  http::Limites limites;
  limites.delai_lecture = 10s;
  limites.delai_corps = 300ms;
  Coeur coeur{limites};
  ASSERT_NE(coeur.port(), 0);
  Socket client;
  ASSERT_TRUE(se_connecter(client, coeur.port()));
  ASSERT_TRUE(envoyer_octets(client, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 400\r\n\r\n"));
  bool repondu = false;
  std::size_t envoyes = 0;
  // At most 400 bytes, one every 20 ms: past the deadline long before the end.
  while (envoyes < 400) {
    if (lisible(client, 20ms)) {
      repondu = true;
      break;
    }
    if (!envoyer_tout(client, "a")) break;
    ++envoyes;
  }
  EXPECT_TRUE(repondu);
  const ReponseBrute r = lire_jusqu_a_fermeture(client, 10'000ms);
  EXPECT_EQ(r.statut, 200);
  const std::string prefixe = "source=127.0.0.1;corps=";
  ASSERT_TRUE(r.corps.starts_with(prefixe)) << r.corps;
  const std::size_t recus = std::stoul(r.corps.substr(prefixe.size()));
  EXPECT_LT(recus, 400u);
  EXPECT_LE(recus, envoyes);
}

// A large answer to a client that takes it too slowly: the server gives up
// at the deadline (or when no room comes within the per-write time-out) and
// resets the connection instead of sending on.
struct CasEnvoiLent {
  const char* nom;
  std::chrono::milliseconds delai_lecture;
  std::chrono::milliseconds delai_envoi;
  bool lit;  // reads a little at a time; otherwise reads nothing until the connection ends
};

class HttpServeurEnvoiLent : public ::testing::TestWithParam<CasEnvoiLent> {};

TEST_P(HttpServeurEnvoiLent, ReponseAbandonneeConnexionCoupee) {
  const CasEnvoiLent& cas = GetParam();
  http::Limites limites;
  limites.delai_lecture = cas.delai_lecture;
  limites.delai_envoi = cas.delai_envoi;
  Coeur coeur{limites};
  ASSERT_NE(coeur.port(), 0);
  Socket client;
  // A small receive window: the system cannot take the whole answer off the
  // server's hands on the client's behalf.
  const int fenetre = 16 * 1024;
  ASSERT_TRUE(fenetre_reception(client, fenetre));
  ASSERT_TRUE(se_connecter(client, coeur.port()));
  ASSERT_TRUE(envoyer_octets(client, "GET /gros HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  if (!cas.lit) {
    // Wait for the end only.
    EXPECT_TRUE(attendre_coupure(client, 15'000ms));
  }
  std::size_t recus = 0;
  bool fin = false;
  std::array<char, 16 * 1024> morceau{};
  // Bounded: far more rounds than the answer needs at this pace.
  for (int tour = 0; tour < 4000 && !fin; ++tour) {
    if (!lisible(client, 15'000ms)) break;
    const std::size_t n = recevoir(client, morceau.data(), morceau.size(), 15'000ms);
    if (n == 0) {
      fin = true;
      break;
    }
    recus += n;
    if (cas.lit) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(fin);
  EXPECT_LT(recus, Coeur::taille_grosse);
}

INSTANTIATE_TEST_SUITE_P(Cas, HttpServeurEnvoiLent,
                         ::testing::Values(CasEnvoiLent{"lit_au_compte_gouttes", 10s, 300ms, true},
                                           CasEnvoiLent{"ne_lit_plus", 300ms, 60s, false}),
                         [](const auto& info) { return std::string(info.param.nom); });

// The LAN server's own accept loop with an empty state and a one-page
// interface, on a port of 127.0.0.1.
class ServeurLan {
 public:
  ServeurLan() {
    runtime_.etat->dossier_donnees = dossier_.chemin();
    runtime_.ressources = std::make_shared<const okapix::lan::LectureRessource>(
        [](std::string_view chemin) -> std::optional<std::string> {
          if (chemin == "/index.html") return "<html><head></head><body></body></html>";
          return std::nullopt;
        });
    auto ouverture = okapix::lan::ouvrir_ecoute("127.0.0.1", port_libre());
    auto* ecoute = std::get_if<http::Ecoute>(&ouverture);
    if (ecoute == nullptr) return;
    runtime_.en_marche->store(true);
    if (!okapix::lan::lancer_boucle_acceptation(runtime_, std::move(ecoute->descripteur))) port_ = ecoute->port;
  }
  ~ServeurLan() {
    runtime_.en_marche->store(false);
    // The accept loop closes its listener within one poll period.
    for (int i = 0; i < 400 && runtime_.ecoute->boucles.load() > 0; ++i) std::this_thread::sleep_for(5ms);
  }
  ServeurLan(const ServeurLan&) = delete;
  ServeurLan& operator=(const ServeurLan&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  okapix::tests::DossierTemporaire dossier_;
  okapix::lan::WifiRuntime runtime_;
  std::uint16_t port_ = 0;
};

struct CasProvenance {
  const char* nom;
  std::string requete;
  int statut;
  const char* type;
  const char* corps;  // exact, or nullptr to skip
};

class LanServeurProvenance : public ::testing::TestWithParam<CasProvenance> {
 protected:
  static void SetUpTestSuite() { serveur_ = new ServeurLan(); }
  static void TearDownTestSuite() {
    delete serveur_;
    serveur_ = nullptr;
  }
  static ServeurLan* serveur_;
};
ServeurLan* LanServeurProvenance::serveur_ = nullptr;

TEST_P(LanServeurProvenance, DecideAvantLaRoute) {
  const CasProvenance& cas = GetParam();
  ASSERT_NE(serveur_->port(), 0);
  const ReponseBrute r = envoyer_brut(serveur_->port(), cas.requete);
  ASSERT_TRUE(r.recue);
  EXPECT_EQ(r.statut, cas.statut);
  EXPECT_EQ(r.entetes.count("content-type") ? r.entetes.at("content-type") : "", cas.type);
  if (cas.corps != nullptr) {
    EXPECT_EQ(r.corps, cas.corps);
  }
  // Nothing ever invites another site's page to read the answers.
  for (const auto& [nom, valeur] : r.entetes) EXPECT_FALSE(nom.starts_with("access-control-")) << nom;
}

// Host and Origin as a browser sends them for a page of this server; the
// port need not be the one listened on.
const std::string HOTE = "Host: 127.0.0.1:47820\r\n";
const std::string ORIGINE = "Origin: http://127.0.0.1:47820\r\n";
const std::string AUTRE_SITE = "Origin: http://evil.example\r\n";
const std::string JSON_TYPE = "Content-Type: application/json\r\n";
const std::string CORPS_REJOINDRE = "Content-Length: 17\r\n\r\n{\"code\":\"999999\"}";

constexpr const char* TYPE_JSON = "application/json; charset=utf-8";
constexpr const char* HOTE_REFUSE =
    "Adresse non reconnue : ouvrez le partage Wi-Fi avec l'adresse IP affichée sur l'appareil maître.";
constexpr const char* ORIGINE_REFUSEE = R"({"ok":false,"erreur":"Origine refusée."})";
constexpr const char* TYPE_REFUSE = R"({"ok":false,"erreur":"Type de contenu attendu : application/json."})";
constexpr const char* CODE_INCONNU = R"({"ok":false,"erreur":"Code d'invitation introuvable sur l'appareil maître."})";

INSTANTIATE_TEST_SUITE_P(
    Cas, LanServeurProvenance,
    ::testing::Values(
        // A name that is not an address of this machine: nothing is served, whatever the route.
        CasProvenance{"nom_de_domaine_interface", "GET / HTTP/1.1\r\nHost: evil.example:47820\r\n\r\n", 421,
                      "text/plain; charset=utf-8", HOTE_REFUSE},
        CasProvenance{"nom_de_domaine_api", "GET /api/wifi/info HTTP/1.1\r\nHost: evil.example\r\n\r\n", 421,
                      "text/plain; charset=utf-8", HOTE_REFUSE},
        CasProvenance{"nom_de_domaine_options", "OPTIONS /api/wifi/login HTTP/1.1\r\nHost: evil.example\r\n\r\n",
                      421, "text/plain; charset=utf-8", HOTE_REFUSE},
        CasProvenance{"nom_de_domaine_post_json",
                      "POST /api/wifi/rejoindre HTTP/1.1\r\nHost: 192.168.1.5.nip.io:47820\r\n" + JSON_TYPE + CORPS_REJOINDRE,
                      421, "text/plain; charset=utf-8", HOTE_REFUSE},
        CasProvenance{"sans_hote", "GET /api/wifi/info HTTP/1.1\r\n\r\n", 421, "text/plain; charset=utf-8",
                      HOTE_REFUSE},
        // Addresses: served.
        CasProvenance{"adresse_du_reseau_interface", "GET / HTTP/1.1\r\nHost: 192.168.1.5:47820\r\n\r\n", 200,
                      "text/html; charset=utf-8", nullptr},
        CasProvenance{"localhost_api", "GET /api/wifi/info HTTP/1.1\r\nHost: LOCALHOST:47820\r\n\r\n", 200,
                      TYPE_JSON, nullptr},
        CasProvenance{"ipv6_api", "GET /api/wifi/info HTTP/1.1\r\nHost: [::1]:47820\r\n\r\n", 200, TYPE_JSON,
                      nullptr},
        // OPTIONS keeps its bare 204, from any page: without permission
        // headers, a browser sends nothing further for another site.
        CasProvenance{"options_d_un_autre_site", "OPTIONS /api/wifi/login HTTP/1.1\r\n" + HOTE + AUTRE_SITE + "\r\n", 204,
                      "text/plain", ""},
        // Origin: the page's own (any case), or another site's.
        CasProvenance{"api_de_la_page_meme", "GET /api/wifi/info HTTP/1.1\r\n" + HOTE + "Origin: HTTP://127.0.0.1:47820\r\n\r\n", 200, TYPE_JSON, nullptr},
        CasProvenance{"api_d_un_autre_site", "GET /api/wifi/info HTTP/1.1\r\n" + HOTE + AUTRE_SITE + "\r\n", 403, TYPE_JSON,
                      ORIGINE_REFUSEE},
        CasProvenance{"api_d_un_autre_port", "GET /api/wifi/info HTTP/1.1\r\n" + HOTE + "Origin: http://127.0.0.1:8080\r\n\r\n", 403, TYPE_JSON, ORIGINE_REFUSEE},
        CasProvenance{"api_origine_nulle", "GET /api/wifi/snapshot HTTP/1.1\r\n" + HOTE + "Origin: null\r\n\r\n", 403,
                      TYPE_JSON, ORIGINE_REFUSEE},
        CasProvenance{"interface_d_un_autre_site", "GET /rejoindre-equipe HTTP/1.1\r\n" + HOTE + AUTRE_SITE + "\r\n", 200,
                      "text/html; charset=utf-8", nullptr},
        // POST bodies: declared JSON, or refused before the endpoint.
        CasProvenance{"post_json", "POST /api/wifi/rejoindre HTTP/1.1\r\n" + HOTE + ORIGINE + JSON_TYPE + CORPS_REJOINDRE, 404,
                      TYPE_JSON, CODE_INCONNU},
        CasProvenance{"post_json_parametres",
                      "POST /api/wifi/rejoindre HTTP/1.1\r\n" + HOTE + "Content-Type: Application/JSON;charset=UTF-8\r\n" + CORPS_REJOINDRE,
                      404, TYPE_JSON, CODE_INCONNU},
        CasProvenance{"post_sans_type", "POST /api/wifi/rejoindre HTTP/1.1\r\n" + HOTE + ORIGINE + CORPS_REJOINDRE, 415,
                      TYPE_JSON, TYPE_REFUSE},
        CasProvenance{"post_formulaire",
                      "POST /api/wifi/login HTTP/1.1\r\n" + HOTE + "Content-Type: application/x-www-form-urlencoded\r\n"
                      "Content-Length: 3\r\n\r\na=b",
                      415, TYPE_JSON, TYPE_REFUSE},
        CasProvenance{"post_texte_d_un_autre_site",
                      "POST /api/wifi/mutate HTTP/1.1\r\n" + HOTE + AUTRE_SITE + "Content-Type: text/plain\r\n" + CORPS_REJOINDRE,
                      403, TYPE_JSON, ORIGINE_REFUSEE},
        CasProvenance{"post_json_d_un_autre_site",
                      "POST /api/wifi/rejoindre HTTP/1.1\r\n" + HOTE + AUTRE_SITE + JSON_TYPE + CORPS_REJOINDRE, 403, TYPE_JSON,
                      ORIGINE_REFUSEE},
        // Outside the API a POST is refused for its method, as before.
        CasProvenance{"post_hors_api", "POST / HTTP/1.1\r\n" + HOTE + "Content-Length: 0\r\n\r\n", 405, "text/plain",
                      "Method Not Allowed"}),
    [](const auto& info) { return std::string(info.param.nom); });

}  // namespace
