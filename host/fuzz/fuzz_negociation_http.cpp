// libFuzzer target: Accept-Encoding and If-None-Match values as a client may
// send them, with an entity tag and an answer body (the input's lines, in
// that order; the rest of the input is the body), through the answer as it
// goes out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/base/texte.hpp"
#include "host/http/compression.hpp"
#include "host/http/requete.hpp"
#include "host/tests/gunzip.hpp"
#include "host/fuzz/lecture_fuzz.hpp"

namespace {

using okapix::fuzz::champ;
using okapix::fuzz::verifier;


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace okapix::http;
  std::string_view reste(reinterpret_cast<const char*>(donnees), taille);
  const std::string_view accept_encoding = champ(reste);
  const std::string_view if_none_match = champ(reste);
  const std::string_view valeur_etiquette = champ(reste);
  const std::string corps(reste);

  // Coding names and the q parameter are read in any case.
  const bool gzip = accepte_gzip(accept_encoding);
  verifier(accepte_gzip(okapix::host::majuscules_ascii(accept_encoding)) == gzip);
  verifier(accepte_gzip(okapix::host::minuscules_ascii(accept_encoding)) == gzip);

  // A tag is matched by itself, weak or not, first in a list, and by "*".
  std::string etiquette;
  if (valeur_etiquette.find('"') == std::string_view::npos) etiquette = '"' + std::string(valeur_etiquette) + '"';
  const bool correspond = etiquette_correspond(if_none_match, etiquette);
  if (!etiquette.empty()) {
    verifier(etiquette_correspond(etiquette, etiquette));
    verifier(etiquette_correspond("W/" + etiquette, etiquette));
    verifier(etiquette_correspond(etiquette + ", " + std::string(if_none_match), etiquette));
    verifier(etiquette_correspond("*", etiquette));
  }

  // The answer as sent: 304 only for a tag the client holds; gzip only when
  // asked, and then it reads back to the body.
  for (const char* methode : {"GET", "HEAD", "POST"}) {
    Requete requete;
    requete.methode = methode;
    requete.accept_encoding = std::string(accept_encoding);
    requete.if_none_match = std::string(if_none_match);
    ReponseHttp reponse{200, std::string(TYPE_JSON), corps};
    reponse.etiquette = etiquette;
    const ReponseHttp envoi = preparer_envoi(requete, reponse);
    const bool lecture = requete.methode != "POST";
    const bool non_modifie = lecture && !etiquette.empty() && correspond;
    verifier((envoi.statut == 304) == non_modifie);
    if (non_modifie) {
      verifier(envoi.longueur() == 0 && !envoi.gzip);
      continue;
    }
    verifier(!envoi.gzip || gzip);
    if (envoi.gzip) {
      verifier(envoi.corps.size() < corps.size());
      verifier(okapix::tests::lan::gunzip(envoi.corps) == corps);
    } else {
      verifier(serialiser_reponse(envoi) == entete_reponse(envoi) + corps);
    }
  }
  return 0;
}
