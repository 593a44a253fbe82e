#pragma once
// The host's one HTTP server core: listener, accept loop, one thread per
// connection, bounded head reading and the response writer. What to answer
// is the caller's: a handler gets each parsed request.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "host/http/requete.hpp"

namespace okapix::http {

// Owns one file descriptor and closes it.
class Descripteur {
 public:
  explicit Descripteur(int fd = -1) : fd_(fd) {}
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  Descripteur(Descripteur&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
  Descripteur& operator=(Descripteur&& autre) noexcept;
  ~Descripteur();
  int get() const { return fd_; }
  int liberer() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// An open, non-blocking listener and the port it got.
struct Ecoute {
  Descripteur descripteur;
  std::uint16_t port = 0;
};

// Binds `adresse` (all IPv4 interfaces when it does not read as one) at
// `premier_port`, then at each of the next ports while fewer than `essais`
// were tried, then, with `repli_systeme`, at a port the system picks. The
// error text starts with `prefixe_echec` when no port binds.
std::variant<Ecoute, std::string> ouvrir_ecoute(const std::string& adresse, int premier_port, int essais,
                                                bool repli_systeme, std::string_view prefixe_echec);

struct Limites {
  std::chrono::milliseconds delai_lecture{5000};  // each read and each write
  std::chrono::milliseconds delai_tete{10000};    // the whole head, however it trickles in
  std::size_t connexions_max = 64;                // connections served at once; 0: no cap
};

// Past the cap a connection gets this 503 answer and is closed.
inline constexpr std::string_view TEXTE_SATURE = "Serveur occupé : trop de connexions en cours, réessayez dans un instant.";

// What to answer to one request (its body read up to Content-Length).
using Gestionnaire = std::function<ReponseHttp(const Requete&)>;

// Accepts until `continuer` answers false (checked at least every 30 ms),
// each connection on its own detached thread; then closes the listener.
// A connection that sends no complete head within the limits (size and total
// time), or a request line without method or target, is closed without an
// answer; past `connexions_max` connections at once, a new one gets a 503.
void servir(Descripteur ecoute, const std::function<bool()>& continuer, std::shared_ptr<const Gestionnaire> gerer,
            const Limites& limites);

}  // namespace okapix::http
