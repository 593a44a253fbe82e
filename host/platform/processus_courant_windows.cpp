#include "host/platform/processus_courant.hpp"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "host/platform/texte_windows.hpp"

namespace okapix::platform {

// The Windows heap already serves blocks this large from their own virtual
// allocations, released when freed: nothing to set.
void rendre_grands_blocs() {}

// Windows has no broken-pipe signal: such a write already fails with an error.
void ignorer_tube_rompu() {}

std::vector<std::string> arguments_programme(int argc, char** argv) {
  int nombre = 0;
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> liste(CommandLineToArgvW(GetCommandLineW(), &nombre), &LocalFree);
  // Without the wide list, the narrow one is still better than nothing.
  if (!liste) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < nombre; ++i) arguments.push_back(etroit(liste.get()[i]));
  return arguments;
}

}  // namespace okapix::platform
