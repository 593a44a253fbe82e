// Placeholder answers until the LAN sharing server lands.
#include "host/lan/wifi_commands.hpp"

namespace okapix::lan {

namespace {
// With the server not built in, each of the six commands answers this same French error, whatever
// its arguments, so callers get a failure rather than an empty result.
host::CommandResult non_disponible() {
  return host::CommandResult::erreur("Fonction non encore disponible : partage Wi-Fi en cours d'intégration.");
}
}  // namespace

host::CommandResult demarrer_serveur_wifi(WifiRuntime&, int, const std::string&) { return non_disponible(); }
host::CommandResult arreter_serveur_wifi(WifiRuntime&) { return non_disponible(); }
host::CommandResult etat_serveur_wifi(WifiRuntime&) { return non_disponible(); }
host::CommandResult maj_snapshot_wifi(WifiRuntime&, const std::string&) { return non_disponible(); }
host::CommandResult tirer_mutations_wifi(WifiRuntime&) { return non_disponible(); }
host::CommandResult revoquer_session_wifi(WifiRuntime&, const std::string&) { return non_disponible(); }

}  // namespace okapix::lan
