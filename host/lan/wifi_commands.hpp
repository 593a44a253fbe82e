#pragma once
// The six Wi-Fi commands as the command table calls them once their arguments
// have been checked. Each answers a text, nothing, or a French error text.
#include <string>

#include "host/command_result.hpp"
#include "host/lan/runtime.hpp"

namespace okapix::lan {

host::CommandResult demarrer_serveur_wifi(WifiRuntime& runtime, int port, const std::string& snapshot_json);
host::CommandResult arreter_serveur_wifi(WifiRuntime& runtime);
host::CommandResult etat_serveur_wifi(WifiRuntime& runtime);
host::CommandResult maj_snapshot_wifi(WifiRuntime& runtime, const std::string& snapshot_json);
host::CommandResult tirer_mutations_wifi(WifiRuntime& runtime);
host::CommandResult revoquer_session_wifi(WifiRuntime& runtime, const std::string& token);

}  // namespace okapix::lan
