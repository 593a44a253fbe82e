// libFuzzer target: Host, Origin and Content-Type values as a client may send
// them (one per line of the input), read back from a head and judged as the
// LAN server judges them before routing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/base/texte.hpp"
#include "host/http/requete.hpp"
#include "host/lan/routes.hpp"
#include "host/fuzz/lecture_fuzz.hpp"

namespace {

using okapix::fuzz::champ;
using okapix::fuzz::verifier;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace okapix::http;
  using okapix::host::majuscules_ascii;
  using okapix::host::minuscules_ascii;
  std::string_view reste(reinterpret_cast<const char*>(donnees), taille);
  const std::string_view hote = champ(reste);
  const std::string_view origine = champ(reste);
  const std::string_view type = champ(reste);

  // An accepted Host holds nothing but an address, a port and brackets.
  const bool litteral = hote_litteral(hote);
  if (litteral) {
    for (const char c : hote) {
      const bool permis = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                          c == ':' || c == '[' || c == ']';
      verifier(permis);
    }
  }
  verifier(hote_litteral(majuscules_ascii(hote)) == litteral);
  verifier(hote_litteral(minuscules_ascii(hote)) == litteral);

  // The page's own origin passes, any other scheme does not, absent passes.
  verifier(origine_locale("", hote));
  verifier(origine_locale("http://" + std::string(hote), hote) == !hote.empty());
  verifier(!origine_locale("https://" + std::string(hote), hote));
  const bool locale = origine_locale(origine, hote);
  verifier(!locale || origine.empty() || minuscules_ascii(origine) == "http://" + minuscules_ascii(hote));

  // Parameters never change what the type is.
  const bool json = type_json(type);
  verifier(type_json(majuscules_ascii(type)) == json);
  verifier(type_json(std::string(type) + ";charset=utf-8") == json);
  verifier(type_json("application/json;" + std::string(type)));

  // Read back from a head: the same values, trimmed, unless a CR cuts the line.
  const std::string tete = "POST /api/wifi/mutate HTTP/1.1\r\nHost: " + std::string(hote) + "\r\nOrigin: " +
                           std::string(origine) + "\r\nContent-Type: " + std::string(type);
  const auto requete = analyser_tete(tete);
  verifier(requete.has_value());
  if (hote.find('\r') == std::string_view::npos && origine.find('\r') == std::string_view::npos &&
      type.find('\r') == std::string_view::npos) {
    verifier(requete->hote == okapix::host::rogner(hote));
    verifier(requete->origine == okapix::host::rogner(origine));
    verifier(requete->type_contenu == okapix::host::rogner(type));
  }

  // The API's refusal follows from the two checks, origin first.
  Requete r = *requete;
  const auto refus_post = okapix::lan::refus_api(r);
  const bool origine_ok = origine_locale(r.origine, r.hote);
  const int attendu = !origine_ok ? 403 : !type_json(r.type_contenu) ? 415 : 0;
  verifier(refus_post ? refus_post->statut == attendu : attendu == 0);
  r.methode = "GET";
  const auto refus_get = okapix::lan::refus_api(r);
  verifier(refus_get ? refus_get->statut == 403 && !origine_ok : origine_ok);
  return 0;
}
