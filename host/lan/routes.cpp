#include "host/lan/routes.hpp"

#include <array>
#include <tuple>

namespace okapix::lan {

Route router(std::string_view methode, std::string_view chemin) {
  if (methode == "OPTIONS") return Route::Options;
  static constexpr std::array<std::tuple<std::string_view, std::string_view, Route>, 7> api{{
      {"GET", "/api/wifi/info", Route::Info},
      {"GET", "/api/wifi/salt", Route::Salt},
      {"POST", "/api/wifi/login", Route::Login},
      {"POST", "/api/wifi/mutate", Route::Mutate},
      {"POST", "/api/wifi/logout", Route::Logout},
      {"GET", "/api/wifi/snapshot", Route::Snapshot},
      {"POST", "/api/wifi/rejoindre", Route::Rejoindre},
  }};
  for (const auto& [m, c, route] : api) {
    if (methode == m && chemin == c) return route;
  }
  if (methode == "GET" || methode == "HEAD") return Route::Interface;
  return Route::MethodeRefusee;
}

std::optional<RefusApi> refus_api(const http::Requete& requete) {
  if (!http::origine_locale(requete.origine, requete.hote)) return RefusApi{403, "Origine refusée."};
  if (requete.methode == "POST" && !http::type_json(requete.type_contenu)) {
    return RefusApi{415, "Type de contenu attendu : application/json."};
  }
  return std::nullopt;
}

}  // namespace okapix::lan
