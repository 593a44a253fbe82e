// A program that replaces its own file, for the update tests: the running
// program's path can only be observed from inside a program whose file is
// replaced while it runs. One command per line on standard input, one answer
// line on standard output:
//   resoudre          reads the program's file now ("chemin <path>" or "erreur <text>")
//   installer <file>  puts the bytes of <file> in place of the program resolved
//                     at start ("ok <path>" or "erreur <text>")
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <variant>

#include "host/platform/mises_a_jour.hpp"

namespace plat = okapix::platform;

int main() {
  // As the application does: once, at start.
  auto programme = plat::programme_courant();
  std::string ligne;
  while (std::getline(std::cin, ligne)) {
    if (ligne == "resoudre") {
      const auto maintenant = plat::programme_courant();
      if (const auto* f = std::get_if<plat::FichierProgramme>(&maintenant)) {
        std::cout << "chemin " << f->chemin.string() << std::endl;
      } else {
        std::cout << "erreur " << std::get<std::string>(maintenant) << std::endl;
      }
    } else if (ligne.starts_with("installer ")) {
      const std::string fichier = ligne.substr(10);
      std::ifstream entree(fichier, std::ios::binary);
      const std::string contenu(std::istreambuf_iterator<char>(entree), {});
      auto* f = std::get_if<plat::FichierProgramme>(&programme);
      if (f == nullptr) {
        std::cout << "erreur " << std::get<std::string>(programme) << std::endl;
        continue;
      }
      const auto r = plat::installer_telechargement(fichier, contenu, *f);
      if (const auto* fait = std::get_if<plat::Installation>(&r)) {
        std::cout << "ok " << fait->chemin.string() << std::endl;
      } else {
        std::cout << "erreur " << std::get<std::string>(r) << std::endl;
      }
    } else {
      std::cout << "erreur commande inconnue" << std::endl;
    }
  }
  return 0;
}
