#pragma once
// Start-up timings for the benchmark (OKAPIX_MESURE_DEMARRAGE=1): instants on
// the monotonic clock from the process's start to the first screen the page
// paints. Nothing of this runs unless the variable asks for it.
#include <chrono>
#include <optional>
#include <string>

namespace okapix::platform {

inline constexpr const char* VARIABLE_MESURE_DEMARRAGE = "OKAPIX_MESURE_DEMARRAGE";

// True when the environment asks for the start-up timings ("1").
bool mesure_demarrage_demandee();

class MesureDemarrage {
 public:
  using Horloge = std::chrono::steady_clock;

  // `debut_main`: read as the first thing main does.
  explicit MesureDemarrage(Horloge::time_point debut_main);

  // Each step keeps its first instant; later calls change nothing.
  void fenetre_montree();
  void page_chargee();

  // The report line, once: the first call answers it, later calls nothing.
  std::optional<std::string> premier_ecran();

 private:
  Horloge::time_point debut_main_;
  // Time the kernel had already spent on this process before main (program and
  // libraries loaded), from /proc; unknown on systems without it.
  std::optional<std::chrono::milliseconds> avant_main_;
  std::optional<Horloge::time_point> fenetre_;
  std::optional<Horloge::time_point> page_;
  bool rapporte_ = false;
};

}  // namespace okapix::platform
