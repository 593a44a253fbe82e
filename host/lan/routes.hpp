#pragma once
// The LAN server's routes: the JSON API under /api/wifi/, then the static
// user interface for any other GET or HEAD; and what a request must show
// before it reaches them.
#include <optional>
#include <string_view>

#include "host/http/requete.hpp"

namespace okapix::lan {

enum class Route { Options, Info, Salt, Login, Mutate, Logout, Snapshot, Rejoindre, Interface, MethodeRefusee };

// Method (upper-cased) and exact path; the query plays no part.
Route router(std::string_view methode, std::string_view chemin);

// Plain-text body of the 421 sent, whatever the route, to a request whose Host
// is not an address of this machine (see http::hote_litteral).
inline constexpr std::string_view TEXTE_HOTE_REFUSE =
    "Adresse non reconnue : ouvrez le partage Wi-Fi avec l'adresse IP affichée sur l'appareil maître.";

struct RefusApi {
  int statut;
  std::string_view erreur;
};

// Why an API request is refused before its endpoint sees it, or nothing: a
// page of another site (its Origin is not this server) gets 403, then a POST
// whose body is not declared as JSON gets 415. Together they keep another
// site's page, open on a collaborator's phone, from acting with the
// collaborator's network position.
std::optional<RefusApi> refus_api(const http::Requete& requete);

}  // namespace okapix::lan
