#pragma once
// A small blocking HTTP server that serves the embedded user interface on
// 127.0.0.1 for a machine without a display (--navigateur).
#include <cstdint>
#include <string>
#include <string_view>

namespace okapix::platform {

struct ReponseHttp {
  int statut = 200;
  std::string raison = "OK";
  std::string type;
  std::string corps;
  bool tete_seule = false;  // HEAD: headers with the body's length, no body
};

// The answer to one request line; pure, for tests.
ReponseHttp repondre_requete(std::string_view methode, std::string_view cible);

// The full bytes sent on the socket.
std::string serialiser_reponse(const ReponseHttp& reponse);

// Binds 127.0.0.1:port (0 picks a free port), prints the address and serves
// until the process ends. Returns an error text only when it cannot listen.
std::string servir_interface(std::uint16_t port);

}  // namespace okapix::platform
