// Request heads, routing, response heads, content types, the collaborator
// marker and query decoding of the LAN server.
#include <gtest/gtest.h>

#include <string>

#include "host/http/mime.hpp"
#include "host/http/requete.hpp"
#include "host/http/statique.hpp"
#include "host/lan/routes.hpp"

namespace {

using namespace okapix::http;
using namespace okapix::lan;

// fin_tete gives the offset where the CRLF CRLF pair begins: "GET / HTTP/1.1" is 14 bytes, its
// CRLF ends at 16 and "Host: x" ends at 23, so the answer is 23 and "reste" is left untouched. A
// head cut before the blank line, a blank line of bare LFs, or 70000 bytes with no terminator all
// give no value.
TEST(LanFinTete, TrouveLaLigneVideSeulementAvecCrLfCrLf) {
  EXPECT_EQ(fin_tete("GET / HTTP/1.1\r\nHost: x\r\n\r\nreste"), 23u);
  EXPECT_FALSE(fin_tete("GET / HTTP/1.1\r\nHost: x\r\n").has_value());
  EXPECT_FALSE(fin_tete("GET / HTTP/1.1\n\n").has_value());
  EXPECT_FALSE(fin_tete(std::string(70000, 'a')).has_value());
}

// One head to parse: valide says whether analyser_tete returns a request at all, the other fields
// are compared only when it does, and longueur is the Content-Length as read.
struct CasTete {
  const char* nom;
  std::string tete;
  bool valide;
  const char* methode;
  const char* chemin;
  const char* requete;
  const char* jeton;
  std::uint64_t longueur;
};

class LanAnalyseTete : public ::testing::TestWithParam<CasTete> {};

TEST_P(LanAnalyseTete, LitLaLigneDeRequeteEtLesEntetes) {
  const CasTete& cas = GetParam();
  const auto requete = analyser_tete(cas.tete);
  ASSERT_EQ(requete.has_value(), cas.valide);
  // Invalid cases stop here, so their empty expected fields are never checked.
  if (!cas.valide) return;
  EXPECT_EQ(requete->methode, cas.methode);
  EXPECT_EQ(requete->chemin, cas.chemin);
  EXPECT_EQ(requete->requete, cas.requete);
  EXPECT_EQ(requete->jeton, cas.jeton);
  EXPECT_EQ(requete->longueur_contenu, cas.longueur);
}

// The method is upper-cased; the HTTP version may be missing but the path may not; the query
// starts after the first '?' only, and the path keeps its percent escapes. Header names and the
// Bearer scheme match in any case, spaces around the token are dropped, other schemes give no
// token, and a later Authorization or Content-Length replaces an earlier one. Content-Length is
// capped at 4194304 (4 × 1024 × 1024), reads as 0 when not a number and accepts a leading '+'.
// Lines without ':' are skipped, a bare LF ends a line and a blank line ends the headers.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanAnalyseTete,
    ::testing::Values(
        CasTete{"simple", "GET /api/wifi/info HTTP/1.1\r\nHost: a", true, "GET", "/api/wifi/info", "", "", 0},
        CasTete{"methode_minuscule", "get / HTTP/1.1", true, "GET", "/", "", "", 0},
        CasTete{"sans_version", "POST /x", true, "POST", "/x", "", "", 0},
        CasTete{"methode_seule", "GET", false, "", "", "", "", 0},
        CasTete{"vide", "", false, "", "", "", "", 0},
        CasTete{"blancs_seuls", "   \r\nHost: x", false, "", "", "", "", 0},
        CasTete{"requete_coupee_au_premier_point_d_interrogation", "GET /api/wifi/salt?identifiant=a?b HTTP/1.1", true,
                "GET", "/api/wifi/salt", "identifiant=a?b", "", 0},
        CasTete{"chemin_non_decode", "GET /a%20b HTTP/1.1", true, "GET", "/a%20b", "", "", 0},
        CasTete{"jeton_bearer", "GET / HTTP/1.1\r\nAuthorization: Bearer abc123 ", true, "GET", "/", "", "abc123", 0},
        CasTete{"jeton_bearer_minuscule_nom_majuscule", "GET / HTTP/1.1\r\nAUTHORIZATION:bearer   xyz", true, "GET",
                "/", "", "xyz", 0},
        CasTete{"schema_inconnu", "GET / HTTP/1.1\r\nAuthorization: Basic abcdef", true, "GET", "/", "", "", 0},
        CasTete{"bearer_sans_jeton", "GET / HTTP/1.1\r\nAuthorization: Bearer ", true, "GET", "/", "", "", 0},
        CasTete{"jeton_remplace_par_le_suivant", "GET / HTTP/1.1\r\nAuthorization: Bearer a1\r\nAuthorization: Bearer b2",
                true, "GET", "/", "", "b2", 0},
        CasTete{"longueur", "POST / HTTP/1.1\r\nContent-Length: 12", true, "POST", "/", "", "", 12},
        CasTete{"longueur_plafonnee", "POST / HTTP/1.1\r\ncontent-length: 99999999", true, "POST", "/", "", "", 4194304},
        CasTete{"longueur_non_numerique", "POST / HTTP/1.1\r\nContent-Length: douze", true, "POST", "/", "", "", 0},
        CasTete{"longueur_plus", "POST / HTTP/1.1\r\nContent-Length: +12", true, "POST", "/", "", "", 12},
        CasTete{"longueur_remplacee", "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 7", true, "POST", "/", "",
                "", 7},
        CasTete{"lignes_sans_deux_points_ignorees", "POST / HTTP/1.1\r\nbizarre\r\nContent-Length: 3", true, "POST", "/",
                "", "", 3},
        CasTete{"fin_de_ligne_lf_seul", "POST / HTTP/1.1\nContent-Length: 4\nAuthorization: Bearer t", true, "POST", "/",
                "", "t", 4},
        CasTete{"entetes_apres_une_ligne_vide_ignores", "POST / HTTP/1.1\n\nContent-Length: 4", true, "POST", "/", "", "",
                0}),
    [](const auto& info) { return std::string(info.param.nom); });

// Host, Origin and Content-Type: the last header of each name, trimmed.
struct CasProvenance {
  const char* nom;
  std::string tete;
  // Expected values, each empty when the header is missing or blank.
  const char* hote;
  const char* origine;
  const char* type;
};

class LanAnalyseProvenance : public ::testing::TestWithParam<CasProvenance> {};

// Every case here must parse; only the three provenance fields and adresse_source are compared.
TEST_P(LanAnalyseProvenance, LitHoteOrigineEtTypeDeContenu) {
  const CasProvenance& cas = GetParam();
  const auto requete = analyser_tete(cas.tete);
  ASSERT_TRUE(requete.has_value());
  EXPECT_EQ(requete->hote, cas.hote);
  EXPECT_EQ(requete->origine, cas.origine);
  EXPECT_EQ(requete->type_contenu, cas.type);
  EXPECT_EQ(requete->adresse_source, "");  // the server's to set, never the client's
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LanAnalyseProvenance,
    ::testing::Values(
        CasProvenance{"absents", "GET / HTTP/1.1\r\nX-Host: a\r\nX-Origin: b", "", "", ""},
        CasProvenance{"les_trois", "POST /api/wifi/login HTTP/1.1\r\nHost: 192.168.1.5:47820\r\n"
                      "Origin: http://192.168.1.5:47820\r\nContent-Type: application/json; charset=utf-8",
                      "192.168.1.5:47820", "http://192.168.1.5:47820", "application/json; charset=utf-8"},
        CasProvenance{"noms_en_toute_casse_valeurs_rognees", "POST / HTTP/1.1\r\nHOST:\t[::1]:80 \r\n"
                      "oRiGiN:  null\r\ncontent-TYPE:Text/Plain  ", "[::1]:80", "null", "Text/Plain"},
        CasProvenance{"le_dernier_l_emporte", "GET / HTTP/1.1\r\nHost: 10.0.0.1\r\nHost: evil.example\r\n"
                      "Origin: http://10.0.0.1\r\nOrigin: http://evil.example\r\nContent-Type: a/b\r\n"
                      "Content-Type: application/json", "evil.example", "http://evil.example", "application/json"},
        CasProvenance{"valeur_vide", "GET / HTTP/1.1\r\nHost:\r\nOrigin: \r\nContent-Type:", "", "", ""},
        CasProvenance{"fin_de_ligne_lf_seul", "GET / HTTP/1.1\nHost: localhost\nOrigin: http://localhost", "localhost",
                      "http://localhost", ""},
        CasProvenance{"apres_la_ligne_vide_ignores", "GET / HTTP/1.1\r\nHost: 10.0.0.1\r\n\r\nHost: evil.example",
                      "10.0.0.1", "", ""}),
    [](const auto& info) { return std::string(info.param.nom); });

// Which Host values name this machine by address. A browser that reached the
// server through another site's name (DNS rebinding) sends that name.
struct CasHote {
  // A Host header value, checked whole by hote_litteral.
  const char* hote;
  // true when the value names a literal address or localhost.
  bool accepte;
};

class LanHoteLitteral : public ::testing::TestWithParam<CasHote> {};

TEST_P(LanHoteLitteral, AdresseIpOuLocalhostSeulement) {
  EXPECT_EQ(hote_litteral(GetParam().hote), GetParam().accepte) << GetParam().hote;
}

// Accepted forms are four decimal parts from 0 to 255 with no leading zeros, a bracketed IPv6
// address with no zone, or localhost in any case, each optionally followed by ':' and a decimal
// port from 0 to 65535. An IPv4 address alone in brackets is refused, though the ::ffff: form with
// a dotted tail is accepted, and any surrounding space makes the value fail.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanHoteLitteral,
    ::testing::Values(
        // IPv4, with or without a port.
        CasHote{"192.168.1.5", true}, CasHote{"192.168.1.5:47820", true}, CasHote{"127.0.0.1:1", true},
        CasHote{"0.0.0.0", true}, CasHote{"255.255.255.255:65535", true}, CasHote{"10.0.0.1:0", true},
        // IPv6 in brackets.
        CasHote{"[::1]", true}, CasHote{"[::1]:47820", true}, CasHote{"[FE80::1:2]:8080", true},
        CasHote{"[::ffff:192.168.1.5]", true}, CasHote{"[2001:db8::]", true},
        // localhost in any case.
        CasHote{"localhost", true}, CasHote{"LocalHost:47820", true},
        // Names: rebinding and look-alikes.
        CasHote{"evil.example", false}, CasHote{"evil.example:47820", false}, CasHote{"192.168.1.5.nip.io", false},
        CasHote{"localhost.evil.example", false}, CasHote{"localhost.", false}, CasHote{"mylocalhost", false},
        CasHote{"1.2.3.4.example", false}, CasHote{"example.com:47820@192.168.1.5", false},
        // Other spellings of numbers a browser never sends.
        CasHote{"256.1.1.1", false}, CasHote{"1.2.3", false}, CasHote{"1.2.3.4.5", false}, CasHote{"01.2.3.4", false},
        CasHote{"0x7f.0.0.1", false}, CasHote{"2130706433", false}, CasHote{"1.2.3.", false}, CasHote{".1.2.3", false},
        CasHote{"1..2.3", false}, CasHote{"1.2.3.1000", false}, CasHote{"+1.2.3.4", false},
        // IPv6 without brackets, with a zone, or unclosed.
        CasHote{"::1", false}, CasHote{"[::1", false}, CasHote{"[::1]x", false}, CasHote{"[fe80::1%25eth0]", false},
        CasHote{"[]", false}, CasHote{"[::1::2]", false}, CasHote{"[192.168.1.5]", false}, CasHote{"[g::1]", false},
        // Ports.
        CasHote{"192.168.1.5:", false}, CasHote{"192.168.1.5:65536", false}, CasHote{"192.168.1.5:123456", false},
        CasHote{"192.168.1.5:80:80", false}, CasHote{"192.168.1.5:8o", false}, CasHote{"[::1]:", false},
        CasHote{"localhost:-1", false},
        // Nothing, or bytes around it.
        CasHote{"", false}, CasHote{" 192.168.1.5", false}, CasHote{"192.168.1.5 ", false}, CasHote{":80", false}));

// The s suffix makes std::string values that keep the NUL and the bytes after it, so each check
// sees the whole value; read only up to the NUL, the last two would be accepted hosts.
TEST(LanHoteLitteral, OctetNulNeCoupePasLaValeur) {
  using namespace std::string_literals;
  EXPECT_FALSE(hote_litteral("[::1\0evil]"s));
  EXPECT_FALSE(hote_litteral("127.0.0.1\0.evil.example"s));
  EXPECT_FALSE(hote_litteral("localhost\0"s));
}

// An Origin is accepted when absent or exactly this server's own page.
struct CasOrigine {
  // origine is the Origin header value, empty when absent, and hote is the Host value it is
  // compared against.
  const char* origine;
  const char* hote;
  bool acceptee;
};

class LanOrigineLocale : public ::testing::TestWithParam<CasOrigine> {};

TEST_P(LanOrigineLocale, AbsenteOuHttpSuiviDeLHote) {
  EXPECT_EQ(origine_locale(GetParam().origine, GetParam().hote), GetParam().acceptee)
      << GetParam().origine << " / " << GetParam().hote;
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LanOrigineLocale,
    ::testing::Values(CasOrigine{"", "192.168.1.5:47820", true},
                      CasOrigine{"http://192.168.1.5:47820", "192.168.1.5:47820", true},
                      CasOrigine{"HTTP://LOCALHOST:47820", "localhost:47820", true},
                      CasOrigine{"http://[fe80::1]:47820", "[FE80::1]:47820", true},
                      CasOrigine{"http://192.168.1.5", "192.168.1.5", true},
                      CasOrigine{"http://evil.example", "192.168.1.5:47820", false},
                      CasOrigine{"http://192.168.1.5", "192.168.1.5:47820", false},
                      CasOrigine{"http://192.168.1.5:47821", "192.168.1.5:47820", false},
                      CasOrigine{"https://192.168.1.5:47820", "192.168.1.5:47820", false},
                      CasOrigine{"http://192.168.1.5:47820/", "192.168.1.5:47820", false},
                      CasOrigine{"http://192.168.1.5:478", "192.168.1.5:47820", false},
                      CasOrigine{"192.168.1.5:47820", "192.168.1.5:47820", false},
                      CasOrigine{"null", "192.168.1.5:47820", false},
                      CasOrigine{"http://", "", false}));

// type is a Content-Type value and json is whether type_json accepts it.
struct CasTypeJson {
  const char* type;
  bool json;
};

class LanTypeJson : public ::testing::TestWithParam<CasTypeJson> {};

TEST_P(LanTypeJson, ApplicationJsonAvecOuSansParametres) {
  EXPECT_EQ(type_json(GetParam().type), GetParam().json) << GetParam().type;
}

// The media type must be exactly application/json in any case, optionally followed by spaces and a
// ';' with or without parameters. Longer names that begin the same way (jsonp, json-patch+json),
// another top-level type, a space inside the name, a bare "application", a leading ';' and the
// empty value are refused.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanTypeJson,
    ::testing::Values(CasTypeJson{"application/json", true}, CasTypeJson{"application/json; charset=utf-8", true},
                      CasTypeJson{"Application/JSON;charset=UTF-8", true}, CasTypeJson{"application/json ; x=y", true},
                      CasTypeJson{"application/json;", true}, CasTypeJson{"", false}, CasTypeJson{"text/plain", false},
                      CasTypeJson{"application/x-www-form-urlencoded", false}, CasTypeJson{"multipart/form-data", false},
                      CasTypeJson{"application/jsonp", false}, CasTypeJson{"application/json-patch+json", false},
                      CasTypeJson{"text/json", false}, CasTypeJson{"application/ json", false},
                      CasTypeJson{"application", false}, CasTypeJson{";application/json", false}));

// What the API asks of a request before its endpoint sees it.
struct CasRefusApi {
  // nom names the generated test; methode, origine and type fill the request that refus_api
  // judges.
  const char* nom;
  const char* methode;
  const char* origine;
  const char* type;
  int statut;  // 0: passes
};

class LanRefusApi : public ::testing::TestWithParam<CasRefusApi> {};

TEST_P(LanRefusApi, OrigineEtTypeDeContenu) {
  const CasRefusApi& cas = GetParam();
  Requete requete;
  requete.methode = cas.methode;
  requete.hote = "192.168.1.5:47820";
  requete.origine = cas.origine;
  requete.type_contenu = cas.type;
  const auto refus = refus_api(requete);
  ASSERT_EQ(refus.has_value(), cas.statut != 0);
  if (!refus) return;
  EXPECT_EQ(refus->statut, cas.statut);
  // Only the two refusals seen here are checked for their text: 403 for the origin, 415 for the
  // content type.
  EXPECT_EQ(refus->erreur, cas.statut == 403 ? "Origine refusée." : "Type de contenu attendu : application/json.");
}

// GET passes with no Content-Type at all and is refused only for a foreign origin; POST needs both
// an acceptable origin and a JSON content type; a missing Origin counts as acceptable for either
// method.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanRefusApi,
    ::testing::Values(
        CasRefusApi{"get_sans_origine", "GET", "", "", 0},
        CasRefusApi{"get_de_la_page_meme", "GET", "http://192.168.1.5:47820", "", 0},
        CasRefusApi{"get_d_un_autre_site", "GET", "http://evil.example", "", 403},
        CasRefusApi{"post_json", "POST", "http://192.168.1.5:47820", "application/json", 0},
        CasRefusApi{"post_json_sans_origine", "POST", "", "application/json; charset=utf-8", 0},
        CasRefusApi{"post_sans_type", "POST", "http://192.168.1.5:47820", "", 415},
        CasRefusApi{"post_formulaire", "POST", "", "application/x-www-form-urlencoded", 415},
        CasRefusApi{"post_texte", "POST", "http://192.168.1.5:47820", "text/plain", 415},
        CasRefusApi{"post_d_un_autre_site", "POST", "http://evil.example", "application/json", 403},
        // Both wrong: the page's origin is judged first.
        CasRefusApi{"post_formulaire_d_un_autre_site", "POST", "null", "text/plain", 403}),
    [](const auto& info) { return std::string(info.param.nom); });

// valeur is the raw Content-Length text and attendu the length lire_longueur_contenu should
// return.
struct CasLongueur {
  const char* valeur;
  std::uint64_t attendu;
};

class LanLongueurContenu : public ::testing::TestWithParam<CasLongueur> {};

TEST_P(LanLongueurContenu, LitLeNombreOuZero) {
  EXPECT_EQ(lire_longueur_contenu(GetParam().valeur), GetParam().attendu) << GetParam().valeur;
}

// Only decimal digits with at most one leading '+' are read, and anything else gives 0. Values
// above 4194304 are cut down to it, even 18446744073709551615, the largest unsigned 64-bit value.
// 18446744073709551616 does not fit in that type and gives 0, like any other unreadable text.
INSTANTIATE_TEST_SUITE_P(Cas, LanLongueurContenu,
                         ::testing::Values(CasLongueur{"0", 0}, CasLongueur{"42", 42}, CasLongueur{"+12", 12},
                                           CasLongueur{"", 0}, CasLongueur{"+", 0}, CasLongueur{"-5", 0},
                                           CasLongueur{"12abc", 0}, CasLongueur{"1 2", 0}, CasLongueur{"0x10", 0},
                                           CasLongueur{"4194304", 4194304}, CasLongueur{"4194305", 4194304},
                                           CasLongueur{"99999999", 4194304},
                                           CasLongueur{"18446744073709551615", 4194304},
                                           CasLongueur{"18446744073709551616", 0}, CasLongueur{"++1", 0}));

// One method and path, and the Route that router must return for them.
struct CasRoute {
  const char* methode;
  const char* chemin;
  Route attendue;
};

class LanRoutage : public ::testing::TestWithParam<CasRoute> {};

TEST_P(LanRoutage, ChoisitLeTraitement) {
  EXPECT_EQ(router(GetParam().methode, GetParam().chemin), GetParam().attendue)
      << GetParam().methode << " " << GetParam().chemin;
}

// Paths match exactly, in lower case and without a trailing slash. OPTIONS goes to Options for any
// target, including "*". GET or HEAD on a path with no route for that method goes to Interface,
// while POST, PUT or DELETE there gets MethodeRefusee.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanRoutage,
    ::testing::Values(CasRoute{"OPTIONS", "/api/wifi/login", Route::Options}, CasRoute{"OPTIONS", "*", Route::Options},
                      CasRoute{"GET", "/api/wifi/info", Route::Info}, CasRoute{"GET", "/api/wifi/salt", Route::Salt},
                      CasRoute{"POST", "/api/wifi/login", Route::Login},
                      CasRoute{"POST", "/api/wifi/mutate", Route::Mutate},
                      CasRoute{"POST", "/api/wifi/logout", Route::Logout},
                      CasRoute{"GET", "/api/wifi/snapshot", Route::Snapshot},
                      CasRoute{"POST", "/api/wifi/rejoindre", Route::Rejoindre},
                      // An API path with another method is the interface (GET/HEAD) or refused.
                      CasRoute{"GET", "/api/wifi/login", Route::Interface},
                      CasRoute{"HEAD", "/api/wifi/info", Route::Interface},
                      CasRoute{"POST", "/api/wifi/info", Route::MethodeRefusee},
                      CasRoute{"GET", "/API/WIFI/INFO", Route::Interface},
                      CasRoute{"GET", "/api/wifi/info/", Route::Interface}, CasRoute{"GET", "/", Route::Interface},
                      CasRoute{"DELETE", "/", Route::MethodeRefusee}, CasRoute{"PUT", "/x", Route::MethodeRefusee}));

// entete_reponse writes the status line, then Content-Type, Content-Length from its third
// argument, Cache-Control: no-store and Connection: close in that order, ending with the blank
// line; the 204 case shows that a Content-Length of 0 is still sent.
TEST(LanEnteteReponse, LignesExactesEtRaisons) {
  EXPECT_EQ(entete_reponse(200, "application/json; charset=utf-8", 12),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 12\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(entete_reponse(204, "text/plain", 0),
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  // 302 has no text of its own here and comes back as "Internal Server Error", the same text as
  // 500.
  const std::pair<int, const char*> raisons[] = {{200, "OK"},          {204, "No Content"},
                                                 {400, "Bad Request"}, {401, "Unauthorized"},
                                                 {403, "Forbidden"},   {404, "Not Found"},
                                                 {405, "Method Not Allowed"}, {409, "Conflict"},
                                                 {413, "Payload Too Large"},  {415, "Unsupported Media Type"},
                                                 {421, "Misdirected Request"}, {429, "Too Many Requests"},
                                                 {503, "Service Unavailable"}, {500, "Internal Server Error"},
                                                 {302, "Internal Server Error"}};
  for (const auto& [code, texte] : raisons) EXPECT_EQ(raison(code), texte) << code;
}

// chemin is a file path and type the Content-Type that type_contenu should give it.
struct CasType {
  const char* chemin;
  const char* type;
};

class LanTypeContenu : public ::testing::TestWithParam<CasType> {};

TEST_P(LanTypeContenu, SelonLaFinDuCheminEnMinuscules) {
  EXPECT_EQ(type_contenu(GetParam().chemin), GetParam().type) << GetParam().chemin;
}

// The type follows the extension after the dot, compared in lower case; unknown extensions, a name
// with no dot and the empty path get application/octet-stream. "js" with no dot is unknown, while
// ".js", a name that is only an extension, is still JavaScript.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanTypeContenu,
    ::testing::Values(CasType{"index.html", "text/html; charset=utf-8"},
                      CasType{"assets/INDEX-AB.JS", "application/javascript; charset=utf-8"},
                      CasType{"m.mjs", "application/javascript; charset=utf-8"},
                      CasType{"s.css", "text/css; charset=utf-8"}, CasType{"favicon.svg", "image/svg+xml"},
                      CasType{"a.png", "image/png"}, CasType{"a.jpg", "image/jpeg"}, CasType{"a.JPEG", "image/jpeg"},
                      CasType{"m.json", "application/json; charset=utf-8"}, CasType{"f.woff2", "font/woff2"},
                      CasType{"favicon.ico", "image/x-icon"}, CasType{"a.txt", "application/octet-stream"},
                      CasType{"f.woff", "font/woff"}, CasType{"js", "application/octet-stream"},
                      CasType{".js", "application/javascript; charset=utf-8"}, CasType{"s", "application/octet-stream"}, CasType{"", "application/octet-stream"},
                      CasType{"a.js", "application/javascript; charset=utf-8"}));

// Index routes are "/" and "/rejoindre-equipe", either alone or followed by a '/' and more. A
// longer name sharing that prefix, the empty path, "/index.html" and "/modules/liste" are not.
TEST(LanRouteIndex, RacineEtRejoindreEquipe) {
  for (const char* chemin : {"/", "/rejoindre-equipe", "/rejoindre-equipe/", "/rejoindre-equipe/abc"}) {
    EXPECT_TRUE(est_route_index(chemin)) << chemin;
  }
  for (const char* chemin : {"", "/index.html", "/rejoindre-equipe2", "/rejoindre", "/modules/liste"}) {
    EXPECT_FALSE(est_route_index(chemin)) << chemin;
  }
}

// page is the HTML before insertion and attendu the same page with the marker inserted.
struct CasMarqueur {
  const char* nom;
  std::string page;
  std::string attendu;
};

class LanMarqueur : public ::testing::TestWithParam<CasMarqueur> {};

TEST_P(LanMarqueur, InsereAvantChaqueFinDeHead) { EXPECT_EQ(inserer_marqueur(GetParam().page), GetParam().attendu); }

// The expectations are built from MARQUEUR_COLLABORATEUR itself, so they hold whatever text the
// marker has.
const std::string M(MARQUEUR_COLLABORATEUR);

// inserer_marqueur puts the marker before each lowercase "</head>", and a page with none, even an
// empty one, gets it once at the very start. Upper-case tags are not recognised. A byte that is
// not valid UTF-8 is replaced, as the expected text shows, while valid multi-byte characters pass
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanMarqueur,
    ::testing::Values(
        CasMarqueur{"une_fin_de_head", "<html><head><title>t</title></head><body></body></html>",
                    "<html><head><title>t</title>" + M + "</head><body></body></html>"},
        CasMarqueur{"sans_fin_de_head", "<p>bonjour</p>", M + "<p>bonjour</p>"},
        CasMarqueur{"page_vide", "", M},
        CasMarqueur{"plusieurs", "a</head>b</head>c", "a" + M + "</head>b" + M + "</head>c"},
        CasMarqueur{"majuscules_non_reconnues", "<HEAD></HEAD>", M + "<HEAD></HEAD>"},
        CasMarqueur{"utf8_invalide_remplace", "\xC3(</head>", "\xEF\xBF\xBD(" + M + "</head>"},
        CasMarqueur{"accents_gardes", "é</head>", "é" + M + "</head>"}),
    [](const auto& info) { return std::string(info.param.nom); });

// requete is the raw query string, nom the parameter looked for, and attendu its decoded value, or
// nullopt when it is absent.
struct CasParametre {
  const char* requete;
  const char* nom;
  std::optional<std::string> attendu;
};

class LanParametreRequete : public ::testing::TestWithParam<CasParametre> {};

TEST_P(LanParametreRequete, DecodeLePremierMembreDeCeNom) {
  EXPECT_EQ(parametre_requete(GetParam().requete, GetParam().nom), GetParam().attendu) << GetParam().requete;
}

// The first member whose raw name equals nom wins; names are case-sensitive and are not decoded,
// so "Identifiant" and "identifiant%3D" miss. The value is everything after the first '=', with
// '+' read as a space and %XX escapes decoded. Escapes that are incomplete or not hex stay as
// written, and decoded bytes that are not valid UTF-8 are replaced. A name with no '=' gives an
// empty value, empty members between '&' are skipped, and an empty query gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanParametreRequete,
    ::testing::Values(CasParametre{"identifiant=awa", "identifiant", "awa"},
                      CasParametre{"x=1&identifiant=Awa%20Diop&identifiant=autre", "identifiant", "Awa Diop"},
                      CasParametre{"identifiant=a+b", "identifiant", "a b"},
                      CasParametre{"identifiant=%C3%A9l%C3%A8ve", "identifiant", "élève"},
                      CasParametre{"identifiant=%E9", "identifiant", "\xEF\xBF\xBD"},
                      CasParametre{"identifiant=100%", "identifiant", "100%"},
                      CasParametre{"identifiant=%zz%4", "identifiant", "%zz%4"},
                      CasParametre{"identifiant=a=b", "identifiant", "a=b"},
                      CasParametre{"identifiant", "identifiant", ""},
                      CasParametre{"Identifiant=awa", "identifiant", std::nullopt},
                      CasParametre{"identifiant%3D=awa", "identifiant", std::nullopt},
                      CasParametre{"", "identifiant", std::nullopt},
                      CasParametre{"&&identifiant=z&", "identifiant", "z"}));

}  // namespace
