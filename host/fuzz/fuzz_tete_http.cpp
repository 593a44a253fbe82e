// libFuzzer target: any bytes a client may send as a request head.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/lan/http.hpp"
#include "host/lan/server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace okapix::lan;
  const std::string_view tampon(reinterpret_cast<const char*>(donnees), taille);
  const auto fin = fin_tete(tampon);
  const auto requete = analyser_tete(fin ? tampon.substr(0, *fin) : tampon);
  if (!requete) return 0;
  if (requete->longueur_contenu > TAILLE_MAX_CORPS) __builtin_trap();
  (void)router(requete->methode, requete->chemin);
  (void)parametre_requete(requete->requete, "identifiant");
  (void)type_contenu_lan(requete->chemin);
  (void)entete_reponse(200, type_contenu_lan(requete->chemin), requete->chemin.size());
  // The static routes with no embedded table and a folder that does not exist.
  (void)repondre_interface(requete->chemin, nullptr, "/nonexistent-okapix-fuzz/dist");
  (void)inserer_marqueur(requete->chemin);
  return 0;
}
