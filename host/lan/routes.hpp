#pragma once
// The LAN server's routes: the JSON API under /api/wifi/, then the static
// user interface for any other GET or HEAD.
#include <string_view>

namespace okapix::lan {

enum class Route { Options, Info, Salt, Login, Mutate, Logout, Snapshot, Rejoindre, Interface, MethodeRefusee };

// Method (upper-cased) and exact path; the query plays no part.
Route router(std::string_view methode, std::string_view chemin);

}  // namespace okapix::lan
