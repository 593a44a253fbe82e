#include <malloc.h>

#include <csignal>

#include "host/platform/processus_courant.hpp"

namespace okapix::platform {

void rendre_grands_blocs() {
  // glibc raises its mmap threshold past every large block freed, after which
  // such blocks land in per-thread arenas; a fixed threshold keeps them mapped
  // apart and unmapped at once.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

void ignorer_tube_rompu() { std::signal(SIGPIPE, SIG_IGN); }

// Linux hands the arguments over as the bytes given: UTF-8 on every system we run on.
std::vector<std::string> arguments_programme(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

}  // namespace okapix::platform
