// libFuzzer target: any bytes a client may send as a request head.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/http/mime.hpp"
#include "host/http/requete.hpp"
#include "host/http/statique.hpp"
#include "host/lan/routes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace okapix::http;
  using okapix::lan::router;
  const std::string_view tampon(reinterpret_cast<const char*>(donnees), taille);
  const auto fin = fin_tete(tampon);
  const auto requete = analyser_tete(fin ? tampon.substr(0, *fin) : tampon);
  if (!requete) return 0;
  if (requete->longueur_contenu > TAILLE_MAX_CORPS) __builtin_trap();
  (void)router(requete->methode, requete->chemin);
  (void)hote_litteral(requete->hote);
  (void)okapix::lan::refus_api(*requete);
  (void)parametre_requete(requete->requete, "identifiant");
  (void)type_contenu(requete->chemin);
  (void)entete_reponse(200, type_contenu(requete->chemin), requete->chemin.size());
  // The static routes with no embedded table and a folder that does not exist.
  (void)repondre_interface(requete->chemin, nullptr, "/nonexistent-okapix-fuzz/dist");
  (void)inserer_marqueur(requete->chemin);
  return 0;
}
