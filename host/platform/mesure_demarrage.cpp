#include "host/platform/mesure_demarrage.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace okapix::platform {

namespace {

// Milliseconds between the process's start (field 22 of /proc/self/stat, in
// clock ticks since boot) and now on the boot clock.
std::optional<std::chrono::milliseconds> temps_avant_maintenant() {
  std::ifstream fichier("/proc/self/stat");
  std::string ligne;
  if (!std::getline(fichier, ligne)) return std::nullopt;
  // The command name may hold spaces: fields are counted after its closing parenthesis.
  const auto fin_nom = ligne.rfind(')');
  if (fin_nom == std::string::npos) return std::nullopt;
  std::istringstream champs(ligne.substr(fin_nom + 1));
  std::string champ;
  unsigned long long depart_ticks = 0;
  for (int numero = 3; champs >> champ; ++numero) {
    if (numero == 22) {
      depart_ticks = std::strtoull(champ.c_str(), nullptr, 10);
      break;
    }
  }
  const long ticks_par_seconde = sysconf(_SC_CLK_TCK);
  timespec maintenant{};
  if (depart_ticks == 0 || ticks_par_seconde <= 0 || clock_gettime(CLOCK_BOOTTIME, &maintenant) != 0) {
    return std::nullopt;
  }
  const long long maintenant_ms = static_cast<long long>(maintenant.tv_sec) * 1000 + maintenant.tv_nsec / 1'000'000;
  const long long depart_ms = static_cast<long long>(depart_ticks * 1000 / static_cast<unsigned long long>(ticks_par_seconde));
  if (maintenant_ms < depart_ms) return std::nullopt;
  return std::chrono::milliseconds(maintenant_ms - depart_ms);
}

}  // namespace

bool mesure_demarrage_demandee() {
  const char* valeur = std::getenv(VARIABLE_MESURE_DEMARRAGE);
  return valeur != nullptr && std::string_view(valeur) == "1";
}

MesureDemarrage::MesureDemarrage(Horloge::time_point debut_main)
    : debut_main_(debut_main), avant_main_(temps_avant_maintenant()) {}

void MesureDemarrage::fenetre_montree() {
  if (!fenetre_) fenetre_ = Horloge::now();
}

void MesureDemarrage::page_chargee() {
  if (!page_) page_ = Horloge::now();
}

std::optional<std::string> MesureDemarrage::premier_ecran() {
  if (rapporte_) return std::nullopt;
  rapporte_ = true;
  const auto maintenant = Horloge::now();
  // From the process's start when /proc tells it, else from main.
  const long long decalage = avant_main_ ? avant_main_->count() : 0;
  const auto depuis_debut = [&](const std::optional<Horloge::time_point>& instant) {
    if (!instant) return std::string("?");
    return std::to_string(decalage +
                          std::chrono::duration_cast<std::chrono::milliseconds>(*instant - debut_main_).count());
  };
  std::string ligne = "Démarrage mesuré (ms depuis le lancement du processus) : main ";
  ligne += avant_main_ ? std::to_string(decalage) : std::string("?");
  ligne += " ; fenêtre affichée " + depuis_debut(fenetre_);
  ligne += " ; page chargée " + depuis_debut(page_);
  ligne += " ; premier écran peint " + depuis_debut(maintenant);
  return ligne;
}

}  // namespace okapix::platform
