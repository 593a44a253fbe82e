#pragma once
// --navigateur: the HTTP core on 127.0.0.1 serving the embedded user interface
// for a machine without a display; no API routes, no collaborator marker.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/http/requete.hpp"

namespace okapix::http {

class CacheMorceaux;

// The answer to one request line, from the embedded asset table; pure, for
// tests, unless a cache keeps the files (and their compressed form) between calls.
ReponseHttp repondre_requete(std::string_view methode, std::string_view cible, CacheMorceaux* cache = nullptr);

// Binds 127.0.0.1:port (0 picks a free port), prints the address and serves
// until the process ends. Returns an error text only when it cannot listen.
std::string servir_interface(std::uint16_t port);

}  // namespace okapix::http
