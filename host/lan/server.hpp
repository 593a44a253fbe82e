#pragma once
// The LAN server's sockets and threads: listener and port choice, advertised
// address, accept loop, one thread per connection, and the static user
// interface.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/lan/runtime.hpp"

namespace okapix::lan {

inline constexpr std::uint16_t PORT_PAR_DEFAUT = 47820;
inline constexpr int PORTS_ESSAYES = 10;

struct Ressource {
  std::string contenu;
  std::string type_contenu;
};

// Path -> bytes and content type: leading '/' removed, ".." refused, the
// embedded table first, then the file under `dossier_secours`.
std::optional<Ressource> charger_ressource(std::string_view chemin, const LectureRessource* embarquees,
                                           const std::filesystem::path& dossier_secours);

struct ReponseHttp {
  int statut;
  std::string type_contenu;
  std::string corps;
};

// GET or HEAD of a path that is not an API route: index routes and addresses
// of the single-page interface get index.html with the collaborator marker,
// file paths get the file.
ReponseHttp repondre_interface(std::string_view chemin, const LectureRessource* embarquees,
                               const std::filesystem::path& dossier_secours);

// The IPv4 address of this machine that collaborators can reach, found by
// asking the system how it would route to common gateways; "127.0.0.1" when none.
std::string detecter_ip_locale();

// An open, non-blocking listener and the port it got.
struct Ecoute {
  int descripteur;
  std::uint16_t port;
};

// Binds `adresse` at `port` (47820 when 0) or one of the nine next ports,
// else at a port chosen by the system; the error text otherwise.
std::variant<Ecoute, std::string> ouvrir_ecoute(const std::string& adresse, int port);

// Starts the detached accept loop; it owns the listener and closes it when
// `en_marche` turns false or a later start begins. The error text when the
// system refuses the thread (the listener is then closed).
std::optional<std::string> lancer_boucle_acceptation(const WifiRuntime& runtime, int descripteur);

}  // namespace okapix::lan
