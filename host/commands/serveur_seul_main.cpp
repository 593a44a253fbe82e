// okapix-lan-serveur: the LAN server without a window (tests, benchmarks and
// collaborator-client development).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "host/lan/runtime.hpp"
#include "host/commands/serveur_seul.hpp"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  okapix::lan::WifiRuntime runtime;
  return okapix::host::executer_serveur_seul(runtime, arguments, std::cin, std::cout);
}
