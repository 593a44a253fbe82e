// okapix-lan-serveur: the LAN server without a window (tests, benchmarks and
// collaborator-client development).
#include <iostream>
#include <string>
#include <vector>

#include "host/lan/runtime.hpp"
#include "host/commands/serveur_seul.hpp"
#include "host/platform/processus_courant.hpp"

int main(int argc, char** argv) {
  okapix::platform::ignorer_tube_rompu();
  const std::vector<std::string> arguments = okapix::platform::arguments_programme(argc, argv);
  okapix::lan::WifiRuntime runtime;
  return okapix::host::executer_serveur_seul(runtime, arguments, std::cin, std::cout);
}
