#pragma once
// The six Wi-Fi commands as the command table calls them once their arguments
// have been checked. Each answers a text, nothing, or a French error text.
#include <string>

#include "host/base/resultat.hpp"
#include "host/lan/runtime.hpp"

namespace okapix::host {

Resultat demarrer_serveur_wifi(lan::WifiRuntime& runtime, int port, const std::string& snapshot_json);
Resultat arreter_serveur_wifi(lan::WifiRuntime& runtime);
Resultat etat_serveur_wifi(lan::WifiRuntime& runtime);
Resultat maj_snapshot_wifi(lan::WifiRuntime& runtime, const std::string& snapshot_json);
Resultat tirer_mutations_wifi(lan::WifiRuntime& runtime);
Resultat revoquer_session_wifi(lan::WifiRuntime& runtime, const std::string& token);

}  // namespace okapix::host
