// Black-box tests of the server-only program over real sockets on 127.0.0.1:
// what a collaborator's browser and the host's commands see.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "host/base/chemin.hpp"
#include "host/http/statique.hpp"
#include "host/tests/lan_client.hpp"
#include "host/tests/lan_fixture.hpp"

#ifndef OKAPIX_LAN_SERVEUR
#error "OKAPIX_LAN_SERVEUR must name the server-only program"
#endif

namespace {

using namespace okapix::tests::lan;
using namespace std::chrono_literals;
using okapix::lan::Json;

// Creates any missing parent folders first, so callers can write straight into nested paths such
// as dist/favicon.svg. Binary mode keeps the bytes unchanged. The stream is a temporary, so the
// file is closed at the end of the statement, before any later launch reads it.
void ecrire(const std::filesystem::path& chemin, const std::string& contenu) {
  std::filesystem::create_directories(chemin.parent_path());
  std::ofstream(chemin, std::ios::binary) << contenu;
}

// A working folder whose "../dist" holds the development assets, a secret
// file beside it, the snapshot file and the state folder.
struct Installation {
  // Must stay the first member: travail, etat and instantane are initialised from it, and members
  // are initialised in declaration order.
  okapix::tests::DossierTemporaire racine;
  // The program's working folder. Its parent holds dist and secret.txt, which lets the tests check
  // what is and is not served from beside it.
  std::filesystem::path travail = racine.chemin() / "travail";
  // Letters beyond ASCII (and beyond any ANSI code page): the program takes its paths in UTF-8.
  std::filesystem::path etat = racine.chemin() / okapix::host::chemin_texte("état 東");
  // Passed with --instantane. The constructor fills it with the example snapshot, and the program
  // reads it at start.
  std::filesystem::path instantane = racine.chemin() / okapix::host::chemin_texte("instantané 東.json");
  // Lays out the assets, the secret file and the snapshot before any launch. The state folder is
  // only named here, not created.
  Installation() {
    std::filesystem::create_directories(travail);
    ecrire(racine.chemin() / "dist" / "favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    ecrire(racine.chemin() / "dist" / "index.html", "<html><head><title>t</title></head><body></body></html>");
    ecrire(racine.chemin() / "dist" / "dev-seul.svg", "<svg id=\"dev\"/>");
    ecrire(racine.chemin() / "secret.txt", "secret");
    // The example snapshot is built with the time from maintenant_ms at construction.
    ecrire(instantane, snapshot_exemple(okapix::lan::maintenant_ms()).dump());
  }
  // Passes the caller's port (0 is allowed) and both paths through texte_chemin, so the non-ASCII
  // names reach the program as UTF-8. It also passes --boucle-locale, runs in travail and adds the
  // given environment entries.
  std::unique_ptr<ProcessusServeur> lancer(std::uint16_t port, const std::vector<std::string>& environnement = {}) {
    return std::make_unique<ProcessusServeur>(
        OKAPIX_LAN_SERVEUR,
        std::vector<std::string>{"--port", std::to_string(port), "--instantane", okapix::host::texte_chemin(instantane),
                                 "--etat", okapix::host::texte_chemin(etat), "--boucle-locale"},
        travail.string(), environnement);
  }
};

// Starts the program and reads its status line.
struct Lance {
  // Owns the running process; destroying the Lance destroys it.
  std::unique_ptr<ProcessusServeur> processus;
  // The parsed first output line. It stays default-constructed when no line came.
  Json statut;
  // Stays 0 when no status line arrives or the line has no "port". Tests check ASSERT_NE(port, 0)
  // as the sign that the launch worked.
  std::uint16_t port = 0;
};

// Launches the program and waits up to 10 s for its first output line, which carries the status as
// JSON.
Lance lancer(Installation& installation, std::uint16_t port, const std::vector<std::string>& environnement = {}) {
  Lance l;
  l.processus = installation.lancer(port, environnement);
  const auto ligne = l.processus->ligne(10'000ms);
  EXPECT_TRUE(ligne.has_value()) << "pas de ligne d'état";
  // Returns early with port 0, so the caller's port check fails the test rather than parsing
  // nothing.
  if (!ligne) return l;
  // The third argument turns off exceptions, so bad text gives an unusable value instead of
  // aborting the helper.
  l.statut = Json::parse(*ligne, nullptr, false);
  l.port = l.statut.value("port", 0);
  return l;
}

// Checks that an answer carries exactly four headers: cache-control no-store, connection close,
// content-length and one more. The parameterised test checks that fourth header, content-type.
// Because the count must be exactly four, these requests must get no etag, vary or similar header.
void verifier_entetes_fixes(const ReponseBrute& r, const std::string& quoi) {
  EXPECT_EQ(r.entetes.size(), 4u) << quoi;
  EXPECT_EQ(r.entetes.count("cache-control") ? r.entetes.at("cache-control") : "", "no-store") << quoi;
  EXPECT_EQ(r.entetes.count("connection") ? r.entetes.at("connection") : "", "close") << quoi;
  // ASSERT_* here returns from this helper only; the calling test continues.
  ASSERT_TRUE(r.entetes.count("content-length")) << quoi;
  // The body length is compared only for non-204 answers. For a label like "HEAD /api/wifi/info
  // HTTP/1.1", content-length holds the GET length while the body is empty, so the comparison is
  // skipped.
  if (!r.lignes_tete.empty() && r.lignes_tete[0].find(" 204 ") == std::string::npos) {
    // HEAD answers announce the GET length without sending the body.
    if (quoi.starts_with("HEAD")) return;
    EXPECT_EQ(r.entetes.at("content-length"), std::to_string(r.corps.size())) << quoi;
  }
}

// Holds ten consecutive ports, 47820 to 47829, then launches with --port 0. It expects a running
// server on a port outside that range, a url_base built from that port, and an answer there.
TEST(LanBoiteNoire, PortChoisiParLeSystemeQuandLesDixSontPris) {
  std::vector<std::unique_ptr<Socket>> pris;
  for (std::uint16_t p = 47820; p < 47830; ++p) {
    pris.push_back(std::make_unique<Socket>());
    occuper(*pris.back(), p);  // already taken by someone else is as good
  }
  Installation installation;
  Lance l = lancer(installation, 0);
  ASSERT_TRUE(l.statut.is_object());
  EXPECT_EQ(l.statut["actif"], true);
  EXPECT_TRUE(l.port < 47820 || l.port > 47829) << l.port;
  EXPECT_EQ(l.statut["url_base"], "http://127.0.0.1:" + std::to_string(l.port));
  EXPECT_EQ(envoyer(l.port, "GET", "/api/wifi/info").statut, 200);
}

// One raw request with the expected status, content-type and body. nom becomes the test name
// through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct CasHttp {
  const char* nom;
  std::string requete;
  int statut;
  const char* type;
  const char* corps;  // exact, or nullptr to skip
};

// One server is shared by every case and test of this suite. It is started once in SetUpTestSuite,
// so each case sees the state left by earlier ones.
class LanBoiteNoireHttp : public ::testing::TestWithParam<CasHttp> {
 protected:
  static void SetUpTestSuite() {
    installation_ = new Installation();
    lance_ = new Lance(lancer(*installation_, port_libre()));
  }
  // The Lance is deleted before the Installation, so the process object is gone before its
  // temporary folder is removed.
  static void TearDownTestSuite() {
    delete lance_;
    delete installation_;
  }
  static Installation* installation_;
  static Lance* lance_;
};
Installation* LanBoiteNoireHttp::installation_ = nullptr;
Lance* LanBoiteNoireHttp::lance_ = nullptr;

// Sends each case byte for byte, so malformed or unusual requests reach the server unchanged.
TEST_P(LanBoiteNoireHttp, StatutTypeEtEntetesFixes) {
  const CasHttp& cas = GetParam();
  ASSERT_NE(lance_->port, 0);
  const ReponseBrute r = envoyer_brut(lance_->port, cas.requete);
  ASSERT_TRUE(r.recue);
  EXPECT_EQ(r.statut, cas.statut);
  EXPECT_EQ(r.entetes.count("content-type") ? r.entetes.at("content-type") : "", cas.type);
  if (cas.corps != nullptr) {
    EXPECT_EQ(r.corps, cas.corps);
  }
  // The label is the request line, the text before the first \r, for example "HEAD /api/wifi/info
  // HTTP/1.1". verifier_entetes_fixes relies on its "HEAD" prefix.
  verifier_entetes_fixes(r, cas.requete.substr(0, cas.requete.find('\r')));
}

// Expectations worth noting: a lowercase method is accepted, and HEAD on /api/wifi/info is
// answered as an interface page. Both a literal and a percent-encoded "../" give 404. With
// "Content-Length: dix-sept" the body is not taken, so no code reaches the join and the answer is
// 404. With "Content-Length: 17", exactly {"code":"111111"} (1+6+1+8+1 = 17 bytes) is read, the
// trailing "xyz" is ignored, and the join succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanBoiteNoireHttp,
    ::testing::Values(
        CasHttp{"options", "OPTIONS /api/wifi/login HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 204, "text/plain", ""},
        CasHttp{"delete", "DELETE / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405, "text/plain", "Method Not Allowed"},
        CasHttp{"get_chemin_api", "GET /api/wifi/login HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, "text/html; charset=utf-8", nullptr},
        CasHttp{"methode_minuscule", "get /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, "application/json; charset=utf-8",
                nullptr},
        CasHttp{"head_api", "HEAD /api/wifi/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, "text/html; charset=utf-8", ""},
        CasHttp{"favicon", "GET /favicon.svg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, "image/svg+xml", nullptr},
        CasHttp{"absent", "GET /nope.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404, "text/plain", "Not Found"},
        CasHttp{"remonter", "GET /../secret.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404, "text/plain", "Not Found"},
        CasHttp{"remonter_encode", "GET /%2e%2e/secret.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404, "text/plain", "Not Found"},
        CasHttp{"json_erreur", "GET /api/wifi/snapshot HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 401, "application/json; charset=utf-8",
                R"({"ok":false,"erreur":"Jeton de session manquant."})"},
        CasHttp{"longueur_non_numerique",
                "POST /api/wifi/rejoindre HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                "Content-Length: dix-sept\r\n\r\n{\"code\":\"111111\"}", 404,
                "application/json; charset=utf-8",
                R"({"ok":false,"erreur":"Code d'invitation introuvable sur l'appareil maître."})"},
        CasHttp{"corps_coupe_a_la_longueur",
                "POST /api/wifi/rejoindre HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                "Content-Length: 17\r\n\r\n{\"code\":\"111111\"}xyz", 200,
                "application/json; charset=utf-8", nullptr}),
    [](const auto& info) { return std::string(info.param.nom); });

// Interface routes, including a query string and a deep route with no file behind it, return HTML
// with the collaborator marker placed just before </head>. /index.html asked for by name comes
// back without the marker.
TEST_F(LanBoiteNoireHttp, PagesDeLInterfaceAvecLeMarqueur) {
  ASSERT_NE(lance_->port, 0);
  const std::string marqueur(okapix::http::MARQUEUR_COLLABORATEUR);
  for (const char* cible : {"/", "/rejoindre-equipe", "/rejoindre-equipe/?invite=123456", "/modules/liste"}) {
    ReponseBrute r = envoyer(lance_->port, "GET", cible);
    EXPECT_EQ(r.statut, 200) << cible;
    EXPECT_EQ(r.entetes["content-type"], "text/html; charset=utf-8") << cible;
    EXPECT_NE(r.corps.find(marqueur + "</head>"), std::string::npos) << cible;
  }
  const ReponseBrute index = envoyer(lance_->port, "GET", "/index.html");
  EXPECT_EQ(index.statut, 200);
  EXPECT_EQ(index.corps.find(marqueur), std::string::npos);
  // HEAD announces the length of the GET answer.
  ReponseBrute tete = envoyer(lance_->port, "HEAD", "/");
  // The HEAD is sent first; its content-length must equal the body size of a fresh GET of the same
  // page.
  EXPECT_EQ(tete.entetes["content-length"], std::to_string(envoyer(lance_->port, "GET", "/").corps.size()));
  EXPECT_TRUE(tete.corps.empty());
}

// Each misbehaving client gets its connection closed with no bytes of answer. A normal request
// afterwards shows the server was not stalled by them.
TEST_F(LanBoiteNoireHttp, ClientsFautifsCoupesSansReponse) {
  ASSERT_NE(lance_->port, 0);
  // Silent for 5 seconds.
  {
    Socket s;
    ASSERT_TRUE(se_connecter(s, lance_->port));
    // The 9 s read limit is longer than the expected cut, so the time measured is the server
    // closing, with slack between 4.5 and 8.5 s.
    const ReponseBrute r = lire_jusqu_a_fermeture(s, 9000ms);
    EXPECT_FALSE(r.recue);
    EXPECT_GE(r.secondes, 4.5);
    EXPECT_LT(r.secondes, 8.5);
  }
  // A head beyond 64 KiB without a blank line.
  EXPECT_FALSE(envoyer_brut(lance_->port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + std::string(70'000, 'a'), 9000ms).recue);
  // A request line without a target.
  EXPECT_FALSE(envoyer_brut(lance_->port, "GET\r\n\r\n", 9000ms).recue);
  // The server still answers others.
  EXPECT_EQ(envoyer(lance_->port, "GET", "/api/wifi/info").statut, 200);
}

// Files beside the working folder are never served to the LAN; a development
// folder is served only when OKAPIX_UI_DEV_DIR names it.
TEST(LanBoiteNoire, DossierDeDeveloppementSeulementSurDemande) {
  // Each case gets a fresh Installation and launch, so the environment of one case cannot leak
  // into the other.
  struct Cas {
    const char* nom;
    bool avec_variable;
    int statut;
    const char* corps;
  };
  for (const Cas& cas : {Cas{"sans_variable", false, 404, "Not Found"}, Cas{"variable", true, 200, "<svg id=\"dev\"/>"}}) {
    Installation installation;
    std::vector<std::string> environnement;
    // The variable names the same dist folder that sits beside travail. dev-seul.svg exists only
    // there, so it is served only in this case.
    if (cas.avec_variable) environnement.push_back("OKAPIX_UI_DEV_DIR=" + (installation.racine.chemin() / "dist").string());
    Lance l = lancer(installation, port_libre(), environnement);
    ASSERT_NE(l.port, 0) << cas.nom;
    const ReponseBrute r = envoyer(l.port, "GET", "/dev-seul.svg");
    EXPECT_EQ(r.statut, cas.statut) << cas.nom;
    EXPECT_EQ(r.corps, cas.corps) << cas.nom;
    // The embedded interface is served either way.
    EXPECT_EQ(envoyer(l.port, "GET", "/favicon.svg").statut, 200) << cas.nom;
  }
}

// Full round trip: a collaborator joins by invitation, sets credentials at first sign-in, reads
// and changes data. The host then pulls, confirms, publishes, partially publishes, revokes and
// stops, all through line commands. The revision goes 2 (example snapshot), 3 (mutation), 4
// (publish), 5 (partial publish).
TEST(LanBoiteNoire, DuCollaborateurAuPosteEtRetour) {
  Installation installation;
  Lance l = lancer(installation, port_libre());
  ASSERT_NE(l.port, 0);
  EXPECT_EQ(l.statut["revision"], 2);

  // Join with the invitation, then sign in for the first time.
  ReponseBrute r = envoyer(l.port, "POST", "/api/wifi/rejoindre", R"({"code":"111111","device_label":"Tecno"})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(Json::parse(r.corps)["premier_acces"], true);
  r = envoyer(l.port, "POST", "/api/wifi/login",
              R"({"identifiant":"Nouveau","pin_hash_hex":"pin5","mot_de_passe_hash_hex":"mdp5","code_invite":"111111",
                  "nouveau_sel_hex":"s55","nouveau_pin_hash_hex":"p55","nouveau_mdp_hash_hex":"m55",
                  "device_label":"Tecno Spark"})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  // The sign-in uses "Nouveau", but the snapshot below reports the account as "nouveau".
  const std::string jeton = Json::parse(r.corps)["token"];

  r = envoyer(l.port, "GET", "/api/wifi/snapshot", "", jeton);
  ASSERT_EQ(r.statut, 200) << r.corps;
  const Json instantane = Json::parse(r.corps);
  EXPECT_EQ(instantane["tables"]["module1_artistes"][0]["id"], "r3");
  EXPECT_EQ(instantane["compte"]["identifiant"], "nouveau");

  // upsert with version_base 0. The record as stored by the server is kept in stocke, to compare
  // against what the host pulls.
  r = envoyer(l.port, "POST", "/api/wifi/mutate",
              upsert("op-route", Json{{"id", "n-route"}, {"nom", "Mamadou"}}, 0).dump(), jeton);
  ASSERT_EQ(r.statut, 200) << r.corps;
  const Json stocke = Json::parse(r.corps)["record"];
  EXPECT_EQ(Json::parse(r.corps)["revision"], 3);

  // The host pulls the change, the new credentials and the consumed
  // invitation; a second pull hands the same over until it confirms.
  const auto tirage_ligne = l.processus->commande("tirer");
  ASSERT_TRUE(tirage_ligne);
  const Json tirage = Json::parse(*tirage_ligne);
  ASSERT_EQ(tirage["mutations"].size(), 1u);
  EXPECT_EQ(tirage["mutations"][0], Json({{"op_uuid", "op-route"}, {"type", "upsert"}, {"table", "module1_artistes"},
                                          {"record", stocke}, {"utilisateur", "nouveau"}, {"version_base", 0}}));
  // The pull carries the new salt and hashes, premier_acces false, and the previous salt in
  // sel_hex_precedent.
  EXPECT_EQ(tirage["comptes_maj"], Json::parse(R"([{"id":"c-nouveau","sel_hex":"s55","pin_hash_hex":"p55",
      "mot_de_passe_hash_hex":"m55","premier_acces":false,"sel_hex_precedent":"s5"}])"));
  EXPECT_EQ(tirage["invitations_maj"], Json::parse(R"([{"code":"111111","statut":"consommee"}])"));
  EXPECT_EQ(tirage["sessions"][0]["device_label"], "Tecno Spark");
  EXPECT_EQ(tirage["erreur_etat"], "");
  // Nothing has been confirmed yet, so a second pull returns the same mutations.
  EXPECT_EQ(Json::parse(*l.processus->commande("tirer"))["mutations"], tirage["mutations"]);

  // It stores the record its own way, takes the changes, confirms and publishes.
  Json publie = snapshot_exemple(okapix::lan::maintenant_ms());
  for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "premier_acces"}) {
    publie["comptes"][5][cle] = tirage["comptes_maj"][0][cle];
  }
  publie["invitations"][0]["statut"] = "consommee";
  Json chez_l_hote = stocke;
  chez_l_hote["nom"] = "Mamadou (poste)";
  publie["tables"]["module1_artistes"].push_back(chez_l_hote);
  // Confirming an unknown id alongside a known one, and confirming with no ids, both answer ok
  // with nothing left.
  EXPECT_EQ(*l.processus->commande("confirmer op-route op-inconnue"), R"({"ok":true,"restantes":0,"erreur_etat":""})");
  EXPECT_EQ(*l.processus->commande("confirmer"), R"({"ok":true,"restantes":0,"erreur_etat":""})");
  // A non-ASCII file name checks that publish takes its path in UTF-8.
  const auto fichier = installation.racine.chemin() / okapix::host::chemin_texte("publié 東.json");
  ecrire(fichier, publie.dump());
  const auto publication = l.processus->commande("publier " + okapix::host::texte_chemin(fichier));
  ASSERT_TRUE(publication);
  EXPECT_EQ(*publication, R"({"ok":true,"revision":4})");
  // A missing file is refused; the revision check below shows it moved nothing.
  EXPECT_EQ(Json::parse(*l.processus->commande("publier /nulle/part.json"))["ok"], false);
  // After confirm and publish, the pull is empty: mutations is an empty array, and the credential
  // and invitation updates are null.
  const Json vide = Json::parse(*l.processus->commande("tirer"));
  EXPECT_EQ(vide["mutations"], Json::array());
  EXPECT_TRUE(vide["comptes_maj"].is_null());
  EXPECT_TRUE(vide["invitations_maj"].is_null());

  r = envoyer(l.port, "GET", "/api/wifi/snapshot", "", jeton);
  ASSERT_EQ(r.statut, 200);
  const Json apres = Json::parse(r.corps);
  EXPECT_EQ(apres["revision"], 4);
  ASSERT_EQ(apres["tables"]["module1_artistes"].size(), 2u);
  EXPECT_EQ(apres["tables"]["module1_artistes"][1]["nom"], "Mamadou (poste)");

  // A partial publish replaces the register it names and keeps the others; bad input
  // moves nothing.
  Json partiel = {{"tables", {{"module1_artistes", Json::array({chez_l_hote})}}}};
  ecrire(fichier, partiel.dump());
  EXPECT_EQ(*l.processus->commande("publier-partiel " + okapix::host::texte_chemin(fichier)), R"({"ok":true,"revision":5})");
  // One unknown table makes the whole partial publish fail, and the revision stays 5.
  ecrire(fichier, R"({"tables":{"table_inconnue":[]}})");
  EXPECT_EQ(Json::parse(*l.processus->commande("publier-partiel " + okapix::host::texte_chemin(fichier)))["ok"], false);
  EXPECT_EQ(Json::parse(*l.processus->commande("publier-partiel /nulle/part.json"))["ok"], false);
  r = envoyer(l.port, "GET", "/api/wifi/snapshot", "", jeton);
  ASSERT_EQ(r.statut, 200);
  const Json partiellement = Json::parse(r.corps);
  EXPECT_EQ(partiellement["revision"], 5);
  ASSERT_EQ(partiellement["tables"]["module1_artistes"].size(), 1u);
  EXPECT_EQ(partiellement["tables"]["module1_artistes"][0]["nom"], "Mamadou (poste)");
  EXPECT_EQ(partiellement["tables"].size(), apres["tables"].size());

  // Status, revocation by the owner, then the end.
  const Json etat = Json::parse(*l.processus->commande("etat"));
  EXPECT_EQ(etat["actif"], true);
  EXPECT_EQ(etat["sessions"].size(), 1u);
  // Revoking by token makes the next snapshot read fail with 401 and the revocation message.
  EXPECT_EQ(*l.processus->commande("revoquer " + jeton), R"({"ok":true})");
  r = envoyer(l.port, "GET", "/api/wifi/snapshot", "", jeton);
  EXPECT_EQ(r.statut, 401);
  EXPECT_EQ(Json::parse(r.corps)["erreur"], "Session révoquée par le Propriétaire.");
  EXPECT_EQ(Json::parse(*l.processus->commande("inconnue"))["erreur"], "Commande inconnue : inconnue");

  // After "arreter", the program must exit with code 0 within 3 s and the port must stop
  // answering.
  EXPECT_EQ(*l.processus->commande("arreter"), R"({"ok":true})");
  const auto fin = l.processus->attendre_fin(3000ms);
  ASSERT_TRUE(fin);
  EXPECT_EQ(*fin, 0);
  EXPECT_FALSE(envoyer(l.port, "GET", "/api/wifi/info").recue);
}

// Returns "" when the header is absent, so tests can compare with "" to mean "not sent". Lookups
// use lowercase names.
std::string entete(const ReponseBrute& r, const std::string& nom) {
  const auto it = r.entetes.find(nom);
  return it == r.entetes.end() ? std::string() : it->second;
}

// A collaborator's refresh: a tag naming what it holds, 304 when it holds the
// current answer, gzip when asked for, and the session checked before any 304.
TEST(LanBoiteNoire, RafraichissementEtiquetteEtGzip) {
  Installation installation;
  const auto dist = installation.racine.chemin() / "dist";
  std::string script;
  // 400 near-identical lines compress well. The same text is saved as .js, .png and .woff2, so
  // only the file type decides whether it is compressed.
  for (int i = 0; i < 400; ++i) script += "export const valeur" + std::to_string(i) + " = 'texte';\n";
  for (const char* nom : {"gros.js", "image.png", "police.woff2"}) ecrire(dist / nom, script);
  // Points the development folder at dist so the three new files are served.
  Lance l = lancer(installation, port_libre(), {"OKAPIX_UI_DEV_DIR=" + dist.string()});
  ASSERT_NE(l.port, 0);
  // Signs in and returns the token, or "" when the answer is not JSON or has no token.
  const auto jeton_de = [&](const char* identifiant, const char* pin, const char* mdp) {
    const ReponseBrute r = envoyer(l.port, "POST", "/api/wifi/login",
                                   Json{{"identifiant", identifiant}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", mdp}}.dump());
    EXPECT_EQ(r.statut, 200) << r.corps;
    return Json::parse(r.corps, nullptr, false).value("token", std::string());
  };
  const std::string jeton = jeton_de("bakary", "pin2", "mdp2");
  // A record large enough for the answer to be worth compressing.
  const auto ajouter = [&](const std::string& op) {
    const ReponseBrute r =
        envoyer(l.port, "POST", "/api/wifi/mutate",
                upsert(op, Json{{"id", op}, {"observations", std::string(3000, 'o')}}, 0).dump(), jeton);
    ASSERT_EQ(r.statut, 200) << r.corps;
  };
  ajouter("op-grand-1");
  const std::string gzip = "Accept-Encoding: gzip, deflate, br\r\n";
  const auto lire = [&](const std::string& jeton_session, const std::string& entetes) {
    return envoyer(l.port, "GET", "/api/wifi/snapshot", "", jeton_session, entetes);
  };

  const ReponseBrute simple = lire(jeton, "");
  ASSERT_EQ(simple.statut, 200) << simple.corps;
  const std::string etiquette = entete(simple, "etag");
  // The tag is quoted: the decimal revision, a dash, then 16 lowercase hex digits. It must start
  // with the revision of the body it came with.
  EXPECT_TRUE(std::regex_match(etiquette, std::regex(R"("[0-9]+-[0-9a-f]{16}")"))) << etiquette;
  EXPECT_TRUE(etiquette.starts_with("\"" + std::to_string(Json::parse(simple.corps)["revision"].get<int>()) + "-"));
  EXPECT_EQ(entete(simple, "content-encoding"), "");
  // Vary is sent even on the uncompressed answer, since the answer depends on Accept-Encoding.
  EXPECT_EQ(entete(simple, "vary"), "Accept-Encoding");

  const ReponseBrute compresse = lire(jeton, gzip);
  ASSERT_EQ(compresse.statut, 200);
  EXPECT_EQ(entete(compresse, "content-encoding"), "gzip");
  EXPECT_EQ(entete(compresse, "vary"), "Accept-Encoding");
  // Both encodings of the same data carry the same tag.
  EXPECT_EQ(entete(compresse, "etag"), etiquette);
  EXPECT_EQ(entete(compresse, "content-length"), std::to_string(compresse.corps.size()));
  EXPECT_LT(compresse.corps.size(), simple.corps.size());
  EXPECT_EQ(gunzip(compresse.corps), simple.corps);

  // gzip;q=0 refuses gzip, so the body comes back unencoded and identical.
  const ReponseBrute refuse = lire(jeton, "Accept-Encoding: gzip;q=0, identity\r\n");
  EXPECT_EQ(entete(refuse, "content-encoding"), "");
  EXPECT_EQ(refuse.corps, simple.corps);

  // What the client holds: 304, no body, the same tag.
  const ReponseBrute inchange = lire(jeton, gzip + "If-None-Match: " + etiquette + "\r\n");
  EXPECT_EQ(inchange.statut, 304);
  EXPECT_TRUE(inchange.corps.empty());
  EXPECT_EQ(entete(inchange, "etag"), etiquette);
  // A 304 carries no content-length at all, and its status line is exactly the one below.
  EXPECT_EQ(inchange.entetes.count("content-length"), 0u);
  EXPECT_EQ(inchange.lignes_tete[0], "HTTP/1.1 304 Not Modified");

  // Another account at the same revision sees another answer: its own account.
  const std::string jeton_gestion = jeton_de("Awa.Diop", "pin1", "mdp1");
  const ReponseBrute autre = lire(jeton_gestion, "If-None-Match: " + etiquette + "\r\n");
  EXPECT_EQ(autre.statut, 200);
  EXPECT_NE(entete(autre, "etag"), etiquette);
  EXPECT_EQ(Json::parse(autre.corps)["compte"]["identifiant"], "Awa.Diop");

  // A change: a new tag, and the old one gets the new data.
  ajouter("op-grand-2");
  const ReponseBrute change = lire(jeton, gzip + "If-None-Match: " + etiquette + "\r\n");
  ASSERT_EQ(change.statut, 200);
  EXPECT_NE(entete(change, "etag"), etiquette);
  const auto apres = gunzip(change.corps);
  ASSERT_TRUE(apres);
  EXPECT_EQ(Json::parse(*apres)["tables"]["module1_artistes"].back()["id"], "op-grand-2");

  // Interface files: text compressed (HEAD announces the same), images and fonts as they are.
  const ReponseBrute js = envoyer(l.port, "GET", "/gros.js", "", "", gzip);
  EXPECT_EQ(entete(js, "content-encoding"), "gzip");
  EXPECT_EQ(gunzip(js.corps), script);
  const ReponseBrute js_tete = envoyer(l.port, "HEAD", "/gros.js", "", "", gzip);
  EXPECT_EQ(entete(js_tete, "content-encoding"), "gzip");
  // HEAD announces the compressed GET length and the gzip encoding, with no body.
  EXPECT_EQ(entete(js_tete, "content-length"), std::to_string(js.corps.size()));
  EXPECT_TRUE(js_tete.corps.empty());
  // Images and fonts come back unencoded even when gzip is accepted.
  for (const char* fichier : {"/image.png", "/police.woff2"}) {
    const ReponseBrute r = envoyer(l.port, "GET", fichier, "", "", gzip);
    EXPECT_EQ(r.statut, 200) << fichier;
    EXPECT_EQ(entete(r, "content-encoding"), "") << fichier;
    EXPECT_EQ(r.corps, script) << fichier;
  }

  // The session is checked before the tag: a revoked one never gets 304.
  const std::string etiquette_actuelle = entete(change, "etag");
  // Before revocation the current tag gives 304. After it, the same request must give 401.
  ASSERT_EQ(lire(jeton, "If-None-Match: " + etiquette_actuelle + "\r\n").statut, 304);
  EXPECT_EQ(*l.processus->commande("revoquer " + jeton), R"({"ok":true})");
  const ReponseBrute revoque = lire(jeton, "If-None-Match: " + etiquette_actuelle + "\r\n");
  EXPECT_EQ(revoque.statut, 401);
  EXPECT_EQ(Json::parse(revoque.corps)["erreur"], "Session révoquée par le Propriétaire.");
  // With no token, even "If-None-Match: *" gets 401 for the missing token.
  const ReponseBrute sans_jeton = lire("", "If-None-Match: *\r\n");
  EXPECT_EQ(sans_jeton.statut, 401);
  EXPECT_EQ(Json::parse(sans_jeton.corps)["erreur"], "Jeton de session manquant.");
}

// Failed sign-ins hold back the device they come from, not the collaborator:
// the server tells devices apart by the address each connection comes from.
TEST(LanBoiteNoire, EchecsDUnAppareilNeBloquentPasLesAutres) {
  Installation installation;
  Lance l = lancer(installation, port_libre());
  ASSERT_NE(l.port, 0);
  const auto connexion = [&](const char* pin, const char* source) {
    return envoyer(l.port, "POST", "/api/wifi/login",
                   Json{{"identifiant", "bakary"}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", "mdp2"}}.dump(), "",
                   "", source);
  };
  // Five wrong PINs from one address are each refused with 401. The sixth attempt from that
  // address is blocked with 429 even with the right PIN, while another address still signs in.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(connexion("faux", "127.0.0.2").statut, 401) << i;
  const ReponseBrute bloque = connexion("pin2", "127.0.0.2");
  EXPECT_EQ(bloque.statut, 429);
  EXPECT_TRUE(Json::parse(bloque.corps, nullptr, false).value("erreur", "").starts_with("Trop de tentatives de connexion"))
      << bloque.corps;
  EXPECT_EQ(connexion("pin2", "127.0.0.3").statut, 200);
}

// A session opened in one run survives a restart with the same state folder. The first run ends by
// closing its input with exit code 0; the second ends through terminer.
TEST(LanBoiteNoire, SessionsGardeesAuRedemarrageFinSurSigterm) {
  Installation installation;
  // One free port is chosen once and reused, so the second run must report that same port.
  const std::uint16_t port = port_libre();
  std::string jeton;
  {
    Lance l = lancer(installation, port);
    ASSERT_NE(l.port, 0);
    const ReponseBrute r = envoyer(l.port, "POST", "/api/wifi/login",
                                   R"({"identifiant":"bakary","pin_hash_hex":"pin2","mot_de_passe_hash_hex":"mdp2"})");
    ASSERT_EQ(r.statut, 200);
    jeton = Json::parse(r.corps)["token"];
    l.processus->fermer_entree();  // end of input ends the program
    const auto fin = l.processus->attendre_fin(3000ms);
    ASSERT_TRUE(fin);
    EXPECT_EQ(*fin, 0);
  }
  Lance l = lancer(installation, port);
  ASSERT_EQ(l.port, port);
  ASSERT_EQ(l.statut["sessions"].size(), 1u);
  EXPECT_EQ(envoyer(l.port, "GET", "/api/wifi/snapshot", "", jeton).statut, 200);
  l.processus->terminer();
  // Only checks that the process ends within 3 s, not its exit code.
  EXPECT_TRUE(l.processus->attendre_fin(3000ms));
}

// Each bad argument set makes the program print a line with ok false and exit with code 2: a port
// above 65535, an unknown option, or a snapshot that does not exist.
TEST(LanBoiteNoire, ArgumentsInvalides) {
  Installation installation;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--port", "70000"}, std::vector<std::string>{"--inconnu"},
        std::vector<std::string>{"--instantane", "/nulle/part.json"}}) {
    ProcessusServeur p(OKAPIX_LAN_SERVEUR, arguments, installation.travail.string());
    const auto ligne = p.ligne();
    ASSERT_TRUE(ligne);
    EXPECT_EQ(Json::parse(*ligne)["ok"], false) << *ligne;
    const auto fin = p.attendre_fin(3000ms);
    ASSERT_TRUE(fin);
    EXPECT_EQ(*fin, 2);
  }
}

}  // namespace
