#pragma once
// The LAN server on the HTTP core: listener and port choice, advertised
// address, and the accept loop answering the API and the user interface.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "host/http/serveur.hpp"
#include "host/lan/runtime.hpp"

namespace okapix::lan {

inline constexpr std::uint16_t PORT_PAR_DEFAUT = 47820;
inline constexpr int PORTS_ESSAYES = 10;

// Development only: a folder of interface files served when the embedded
// table lacks a path. Unset, only the embedded interface is served.
inline constexpr const char* VARIABLE_DOSSIER_DEVELOPPEMENT = "OKAPIX_UI_DEV_DIR";

// The IPv4 address of this machine that collaborators can reach, found by
// asking the system how it would route to common gateways; "127.0.0.1" when none.
std::string detecter_ip_locale();

// Binds `adresse` at `port` (47820 when 0) or one of the nine next ports,
// else at a port chosen by the system; the error text otherwise.
std::variant<http::Ecoute, std::string> ouvrir_ecoute(const std::string& adresse, int port);

// Starts the detached accept loop; it owns the listener and closes it when
// `en_marche` turns false or a later start begins. The error text when the
// system refuses the thread (the listener is then closed).
std::optional<std::string> lancer_boucle_acceptation(const WifiRuntime& runtime, http::Descripteur ecoute);

}  // namespace okapix::lan
