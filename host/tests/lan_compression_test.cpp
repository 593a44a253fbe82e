// gzip answers and entity tags of the HTTP core: which requests accept gzip,
// which bodies shrink, the 304 decision, and gzip streams joined from pieces
// read back by zlib's own inflate.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/http/compression.hpp"
#include "host/http/requete.hpp"
#include "host/http/statique.hpp"
#include "host/tests/lan_client.hpp"

namespace {

using namespace okapix::http;
using okapix::tests::lan::gunzip;

// Builds a JSON array of `enregistrements` records whose id and name carry the index while the
// observation text repeats, so the text compresses well; for example 2 gives
// "[{…"r-0"…},{…"r-1"…}]" and 0 gives "[]".
std::string texte_json_long(std::size_t enregistrements) {
  std::string texte = "[";
  for (std::size_t i = 0; i < enregistrements; ++i) {
    // A comma goes only between records, so the result stays valid JSON for any count.
    if (i > 0) texte += ',';
    texte += R"({"id":"r-)" + std::to_string(i) + R"(","nom":"Fiche )" + std::to_string(i) +
             R"(","observations":"Répétition au centre culturel"})";
  }
  return texte + "]";
}

// The fixed seed 42 makes every run produce the same bytes; random bytes barely compress, which is
// what the incompressible cases below need.
std::string octets_aleatoires(std::size_t taille) {
  std::mt19937 generateur(42);
  std::string octets(taille, '\0');
  // Only the low byte of each 32-bit draw is kept, so each char covers the full 0–255 range.
  for (char& c : octets) c = static_cast<char>(generateur() & 0xff);
  return octets;
}

// One Accept-Encoding value and whether gzip is expected; `nom` becomes the test's name through
// the lambda at the end of the instantiation.
struct CasAccept {
  const char* nom;
  const char* valeur;
  bool gzip;
};

class LanAcceptEncoding : public ::testing::TestWithParam<CasAccept> {};

TEST_P(LanAcceptEncoding, PoidsDeGzipEtDIdentite) {
  // Streaming the header value into the failure message shows which value failed.
  EXPECT_EQ(accepte_gzip(GetParam().valeur), GetParam().gzip) << GetParam().valeur;
}

// The expectations here: names compare without regard to case, and x-gzip counts as gzip. q=0
// refuses however many zero decimals it has. An unreadable q, one above 1, or one with more than
// three decimals refuses that member. Identity with a higher q wins, and a tie goes to gzip. The
// first mention of gzip decides over later ones, and "gzipped" is not gzip.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanAcceptEncoding,
    ::testing::Values(CasAccept{"absent", "", false}, CasAccept{"gzip", "gzip", true},
                      CasAccept{"navigateur", "gzip, deflate, br, zstd", true},
                      CasAccept{"majuscules", "GZIP", true}, CasAccept{"x_gzip", "x-gzip", true},
                      CasAccept{"etoile", "*", true}, CasAccept{"autre_seul", "br", false},
                      CasAccept{"identite_seule", "identity", false}, CasAccept{"q_zero", "gzip;q=0", false},
                      CasAccept{"q_zero_decimales", "gzip; q=0.000", false},
                      CasAccept{"q_nom_majuscule", "gzip ; Q=0", false},
                      CasAccept{"q_faible", "gzip;q=0.001", true}, CasAccept{"q_un", "gzip;q=1.000", true},
                      CasAccept{"gzip_refuse_malgre_etoile", "gzip;q=0, *", false},
                      CasAccept{"etoile_refusee", "*;q=0", false},
                      CasAccept{"identite_preferee", "gzip;q=0.5, identity;q=0.8", false},
                      CasAccept{"gzip_prefere", "gzip;q=0.8, identity;q=0.5", true},
                      CasAccept{"egalite", "identity, gzip", true},
                      CasAccept{"q_illisible", "gzip;q=abc", false}, CasAccept{"q_trop_grand", "gzip;q=1.5", false},
                      CasAccept{"q_trop_precis", "gzip;q=0.0001", false},
                      CasAccept{"q_illisible_puis_valable", "gzip;q=x, x-gzip", true},
                      CasAccept{"autre_parametre", "gzip;level=1", true},
                      CasAccept{"elements_vides", " , ,gzip", true},
                      CasAccept{"premier_compte", "gzip;q=0, gzip", false},
                      CasAccept{"nom_proche", "gzipped", false}),
    [](const auto& info) { return std::string(info.param.nom); });

// Text, JSON, JavaScript and the +xml/+json types must compress whatever their parameters or
// letter case; already compressed formats and the empty type must not.
TEST(LanTypeCompressible, TexteOuiDejaCompresseNon) {
  for (const char* type : {"text/html; charset=utf-8", "text/css; charset=utf-8", "text/plain",
                           "application/json; charset=utf-8", "application/javascript; charset=utf-8",
                           "image/svg+xml", "application/manifest+json", "Application/JSON"}) {
    EXPECT_TRUE(type_compressible(type)) << type;
  }
  for (const char* type : {"image/png", "image/jpeg", "image/webp", "font/woff2", "font/woff", "application/pdf",
                           "application/zip", "application/octet-stream", ""}) {
    EXPECT_FALSE(type_compressible(type)) << type;
  }
}

// One If-None-Match value and whether it should match the fixed tag "12-ab" with its quotes.
struct CasEtiquette {
  const char* nom;
  const char* if_none_match;
  bool correspond;
};

class LanIfNoneMatch : public ::testing::TestWithParam<CasEtiquette> {};

TEST_P(LanIfNoneMatch, ComparaisonFaible) {
  // The comparison is weak: a W/ prefix is ignored, but the tag must be quoted and closed to
  // match.
  EXPECT_EQ(etiquette_correspond(GetParam().if_none_match, R"("12-ab")"), GetParam().correspond);
}

// "defaut_avant" expects one malformed list member to make the whole header fail even though a
// later member matches.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanIfNoneMatch,
    ::testing::Values(CasEtiquette{"absent", "", false}, CasEtiquette{"exacte", R"("12-ab")", true},
                      CasEtiquette{"faible", R"(W/"12-ab")", true}, CasEtiquette{"etoile", " * ", true},
                      CasEtiquette{"autre", R"("12-ac")", false}, CasEtiquette{"sans_guillemets", "12-ab", false},
                      CasEtiquette{"prefixe", R"("12")", false},
                      CasEtiquette{"liste", R"("1-x", W/"12-ab")", true},
                      CasEtiquette{"liste_sans_espace", R"("1-x","12-ab")", true},
                      CasEtiquette{"guillemet_non_ferme", R"("12-ab)", false},
                      CasEtiquette{"defaut_avant", R"(x, "12-ab")", false}),
    [](const auto& info) { return std::string(info.param.nom); });

// Each piece is deflated on its own, the pieces are joined into one gzip stream, and zlib's
// inflate must give back the concatenated text.
TEST(LanGzip, MorceauxJointsRelusParZlib) {
  const std::string grand = texte_json_long(20'000);  // several deflate blocks, beyond the 32 KiB window
  // 70 000 random bytes, more than twice the 32 KiB window, make a piece whose deflate cannot
  // shrink.
  const std::string aleatoire = octets_aleatoires(70'000);
  struct Cas {
    const char* nom;
    std::vector<std::string> morceaux;
  };
  // The cases cover a single piece, one empty piece, no piece at all, pieces with empty ones
  // between them, and an incompressible piece before a compressible one.
  for (const Cas& cas : {Cas{"un", {grand}}, Cas{"vide_seul", {""}}, Cas{"aucun", {}},
                         Cas{"debut_puis_grand", {R"({"ok":true,"compte":{"id":"c1"},"tables":)", grand, "}"}},
                         Cas{"vides_entre", {"a", "", grand, ""}}, Cas{"incompressible", {aleatoire, grand}}}) {
    // The vector is filled before any pointer is taken; pointers taken during push_back would
    // dangle after a reallocation.
    std::vector<Deflate> deflates;
    std::string attendu;
    for (const auto& m : cas.morceaux) {
      deflates.push_back(deflater(m));
      attendu += m;
    }
    std::vector<const Deflate*> pointeurs;
    for (const auto& d : deflates) pointeurs.push_back(&d);
    // assembler_gzip reads through the pointers, so `deflates` must outlive this call.
    const std::string gzip = assembler_gzip(pointeurs);
    const auto relu = gunzip(gzip);
    ASSERT_TRUE(relu.has_value()) << cas.nom;
    EXPECT_EQ(*relu, attendu) << cas.nom;
  }
  // A damaged trailer is caught by the reader: the CRC does not agree.
  const Deflate d = deflater(grand);
  const Deflate* un[] = {&d};
  std::string abime = assembler_gzip(un);
  // The gzip trailer is the CRC-32 then the length, four bytes each, so size−6 falls inside the
  // CRC; flipping one bit there must make inflate refuse the stream.
  abime[abime.size() - 6] ^= 0x01;
  EXPECT_FALSE(gunzip(abime).has_value());
  // The repeated records must compress to under a fifth of their size, so the joined stream is
  // real compression, not stored blocks.
  EXPECT_LT(assembler_gzip(un).size(), grand.size() / 5);
}

TEST(LanGzip, UnMorceauPartageEstCompresseUneFois) {
  // Equal addresses on two calls show that the deflate is computed once and kept; `longueur` is
  // the uncompressed length.
  const Morceau morceau(texte_json_long(1000));
  EXPECT_EQ(&morceau.deflate(), &morceau.deflate());
  EXPECT_EQ(morceau.deflate().longueur, morceau.texte().size());
  CacheMorceaux cache;
  // `partager` must hand back the same shared object for the same path and content, and a new one
  // once the content changes; the checks compare pointers.
  const auto premier = cache.partager("/a.js", "contenu A");
  EXPECT_EQ(cache.partager("/a.js", "contenu A"), premier);
  const auto change = cache.partager("/a.js", "contenu B");
  EXPECT_NE(change, premier);
  EXPECT_EQ(change->texte(), "contenu B");
}

// A request and a response given to preparer_envoi, followed by the status, gzip flag and Vary
// flag expected from it.
struct CasEnvoi {
  const char* nom;
  const char* methode;
  const char* accept_encoding;
  const char* if_none_match;
  int statut;
  const char* type;
  std::string corps;
  const char* etiquette;
  // Expected:
  int statut_envoye;
  bool gzip;
  bool varie;
};

// 200 records are long enough to be compressed, while JSON_COURT is short enough to be sent as is.
const std::string JSON_LONG = texte_json_long(200);
const std::string JSON_COURT = R"({"ok":true})";
const std::string BINAIRE = octets_aleatoires(5000);

class LanPreparerEnvoi : public ::testing::TestWithParam<CasEnvoi> {};

// The flags from preparer_envoi must agree with the headers that entete_reponse writes, and every
// header must end with no-store and close.
TEST_P(LanPreparerEnvoi, TroisCentQuatreGzipOuTelQuel) {
  const CasEnvoi& cas = GetParam();
  Requete requete;
  requete.methode = cas.methode;
  requete.accept_encoding = cas.accept_encoding;
  requete.if_none_match = cas.if_none_match;
  ReponseHttp reponse{cas.statut, cas.type, cas.corps};
  reponse.etiquette = cas.etiquette;
  const ReponseHttp envoi = preparer_envoi(requete, reponse);
  EXPECT_EQ(envoi.statut, cas.statut_envoye);
  EXPECT_EQ(envoi.gzip, cas.gzip);
  EXPECT_EQ(envoi.varie, cas.varie);
  // The entity tag must pass through unchanged whichever status is sent.
  EXPECT_EQ(envoi.etiquette, cas.etiquette);
  const std::string tete = entete_reponse(envoi);
  EXPECT_EQ(tete.find("Content-Encoding: gzip\r\n") != std::string::npos, cas.gzip) << tete;
  EXPECT_EQ(tete.find("Vary: Accept-Encoding\r\n") != std::string::npos, cas.varie) << tete;
  EXPECT_NE(tete.find("Cache-Control: no-store\r\nConnection: close\r\n\r\n"), std::string::npos) << tete;
  // A 304 has no Content-Length or Content-Type, and its serialised form is the header alone.
  if (envoi.statut == 304) {
    EXPECT_EQ(tete.find("Content-Length"), std::string::npos) << tete;
    EXPECT_EQ(tete.find("Content-Type"), std::string::npos) << tete;
    EXPECT_EQ(serialiser_reponse(envoi), tete);
    return;
  }
  // The body is whatever follows the header; Content-Length must equal its byte count, which is
  // the compressed size when gzip is used.
  std::string corps = serialiser_reponse(envoi).substr(tete.size());
  EXPECT_NE(tete.find("Content-Length: " + std::to_string(corps.size()) + "\r\n"), std::string::npos) << tete;
  if (cas.gzip) {
    const auto relu = gunzip(corps);
    ASSERT_TRUE(relu.has_value());
    corps = *relu;
  }
  EXPECT_EQ(corps, cas.corps);
}

constexpr const char* JSON = "application/json; charset=utf-8";
// The "6-…" tag below differs only in its leading digit and must not match.
constexpr const char* TAG = R"("7-0011223344556677")";

// Vary follows whether the body may be compressed by type and size, not what the client accepted:
// json_sans_accept sends Vary without gzip, and rien_a_gagner keeps Vary but sends the body as is.
// A matching tag gives 304 only for GET or HEAD; "*" with no tag set leaves the status alone.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanPreparerEnvoi,
    ::testing::Values(
        CasEnvoi{"json_gzip", "GET", "gzip, br", "", 200, JSON, JSON_LONG, "", 200, true, true},
        CasEnvoi{"json_sans_accept", "GET", "", "", 200, JSON, JSON_LONG, "", 200, false, true},
        CasEnvoi{"json_gzip_refuse", "GET", "gzip;q=0", "", 200, JSON, JSON_LONG, "", 200, false, true},
        CasEnvoi{"post_gzip", "POST", "gzip", "", 200, JSON, JSON_LONG, "", 200, true, true},
        CasEnvoi{"court", "GET", "gzip", "", 200, JSON, JSON_COURT, "", 200, false, false},
        CasEnvoi{"png", "GET", "gzip", "", 200, "image/png", JSON_LONG, "", 200, false, false},
        CasEnvoi{"woff2", "GET", "gzip", "", 200, "font/woff2", JSON_LONG, "", 200, false, false},
        CasEnvoi{"rien_a_gagner", "GET", "gzip", "", 200, JSON, BINAIRE, "", 200, false, true},
        CasEnvoi{"erreur_longue", "GET", "gzip", "", 404, "text/plain", JSON_LONG, "", 404, true, true},
        CasEnvoi{"etiquette_tenue", "GET", "gzip", TAG, 200, JSON, JSON_LONG, TAG, 304, false, true},
        CasEnvoi{"etiquette_tenue_head", "HEAD", "", TAG, 200, JSON, JSON_LONG, TAG, 304, false, true},
        CasEnvoi{"etiquette_tenue_court", "GET", "", TAG, 200, JSON, JSON_COURT, TAG, 304, false, false},
        CasEnvoi{"etiquette_ancienne", "GET", "gzip", R"("6-0011223344556677")", 200, JSON, JSON_LONG, TAG, 200,
                 true, true},
        CasEnvoi{"etiquette_sur_post", "POST", "", TAG, 200, JSON, JSON_LONG, TAG, 200, false, true},
        CasEnvoi{"refus_avec_if_none_match", "GET", "", "*", 401, JSON, JSON_COURT, "", 401, false, false},
        CasEnvoi{"sans_etiquette", "GET", "", "*", 200, JSON, JSON_LONG, "", 200, false, true}),
    [](const auto& info) { return std::string(info.param.nom); });

// HEAD must announce exactly the header GET would send, compressed Content-Length included, with
// no body.
TEST(LanPreparerEnvoi, HeadAnnonceLaLongueurCompresseeSansCorps) {
  Requete get;
  get.methode = "GET";
  get.accept_encoding = "gzip";
  Requete head = get;
  head.methode = "HEAD";
  ReponseHttp reponse{200, "application/javascript; charset=utf-8", JSON_LONG};
  const ReponseHttp envoi_get = preparer_envoi(get, reponse);
  // tete_seule is set only after the GET call, so the GET answer keeps its body for comparison.
  reponse.tete_seule = true;
  const ReponseHttp envoi_head = preparer_envoi(head, reponse);
  ASSERT_TRUE(envoi_get.gzip);
  EXPECT_TRUE(envoi_head.gzip);
  EXPECT_EQ(serialiser_reponse(envoi_head), entete_reponse(envoi_get));
}

// Repeated headers are gathered without regard to name case, joined with ", ", and trimmed of
// their surrounding spaces, so "  gzip;q=0.5 " becomes "gzip;q=0.5".
TEST(LanAnalyseTete, EntetesDeNegociationRassembles) {
  const auto requete = analyser_tete(
      "GET /api/wifi/snapshot HTTP/1.1\r\nAccept-Encoding: br\r\nIf-None-Match: \"1-a\"\r\n"
      "accept-encoding:  gzip;q=0.5 \r\nIF-NONE-MATCH: W/\"2-b\"");
  ASSERT_TRUE(requete);
  EXPECT_EQ(requete->accept_encoding, "br, gzip;q=0.5");
  EXPECT_EQ(requete->if_none_match, R"("1-a", W/"2-b")");
}

}  // namespace
