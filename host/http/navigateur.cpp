#include "host/http/navigateur.hpp"

#include <iostream>
#include <memory>
#include <utility>
#include <variant>

#include "host/assets/asset_table.hpp"
#include "host/http/serveur.hpp"
#include "host/http/statique.hpp"

namespace okapix::http {

namespace {

ReponseHttp texte(int statut, std::string corps) { return {statut, std::string(TYPE_TEXTE), std::move(corps)}; }

}  // namespace

ReponseHttp repondre_requete(std::string_view methode, std::string_view cible, CacheMorceaux* cache) {
  static const LectureRessource embarquees(&host::lire_ressource);
  if (methode != "GET" && methode != "HEAD") return texte(405, "Method Not Allowed");
  const std::string_view chemin = cible.substr(0, cible.find_first_of("?#"));
  if (chemin.empty() || chemin.front() != '/') return texte(400, "Bad Request");
  ReponseHttp reponse = repondre_interface(chemin, &embarquees, std::nullopt, false, cache);
  reponse.tete_seule = methode == "HEAD";
  return reponse;
}

std::string servir_interface(std::uint16_t port) {
  auto ouverture = ouvrir_ecoute("127.0.0.1", port, 1, false, "Port indisponible");
  if (const auto* erreur = std::get_if<std::string>(&ouverture)) return *erreur;
  Ecoute ecoute = std::get<Ecoute>(std::move(ouverture));
  std::cout << "Interface servie sur http://127.0.0.1:" << ecoute.port << "/ (Ctrl+C pour arrêter)" << std::endl;
  auto cache = std::make_shared<CacheMorceaux>();
  auto gerer = std::make_shared<const Gestionnaire>([cache](const Requete& requete) {
    return repondre_requete(requete.methode, requete.chemin, cache.get());
  });
  servir(std::move(ecoute.descripteur), [] { return true; }, gerer, Limites{});
  return "service interrompu";
}

}  // namespace okapix::http
