// The browser window on Linux: Chromium (or Chrome, or Edge) started with an
// argument vector, never through a shell, and followed until it ends.
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

#include "host/platform/fenetre_navigateur.hpp"

extern char** environ;

namespace okapix::platform {

namespace {

// The browser an interruption of this program is passed on to.
std::atomic<pid_t> pid_a_terminer{0};

extern "C" void transmettre_signal(int) {
  const pid_t pid = pid_a_terminer.load();
  if (pid > 0) ::kill(pid, SIGTERM);
}

constexpr std::array<const char*, 5> CANDIDATS{
    "/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome", "/usr/bin/google-chrome-stable",
    "/usr/bin/microsoft-edge",
};

std::filesystem::path trouver_navigateur() {
  for (const char* candidat : CANDIDATS) {
    if (::access(candidat, X_OK) == 0) return candidat;
  }
  return {};
}

}  // namespace

// The GTK web view is the window by default here.
bool vue_web_integree() { return true; }

struct ProcessusNavigateur::Etat {
  pid_t pid = -1;
  int code = 0;
  // Read by fermer() from another thread: once reaped, the pid may be another process's.
  std::atomic<bool> fini{false};
};

ProcessusNavigateur::ProcessusNavigateur(std::unique_ptr<Etat> etat) : etat_(std::move(etat)) {}
ProcessusNavigateur::ProcessusNavigateur(ProcessusNavigateur&&) noexcept = default;
ProcessusNavigateur& ProcessusNavigateur::operator=(ProcessusNavigateur&&) noexcept = default;
ProcessusNavigateur::~ProcessusNavigateur() = default;

int ProcessusNavigateur::attendre() {
  if (!etat_ || etat_->fini) return etat_ ? etat_->code : 0;
  int statut = 0;
  pid_t fin = -1;
  do {
    fin = ::waitpid(etat_->pid, &statut, 0);
  } while (fin < 0 && errno == EINTR);
  pid_a_terminer.store(0);
  if (fin < 0) etat_->code = 1;
  else if (WIFEXITED(statut)) etat_->code = WEXITSTATUS(statut);
  else etat_->code = 128 + (WIFSIGNALED(statut) ? WTERMSIG(statut) : 0);
  etat_->fini = true;
  return etat_->code;
}

void ProcessusNavigateur::terminer() {
  if (etat_ && !etat_->fini && etat_->pid > 0) ::kill(etat_->pid, SIGTERM);
}

// Chromium takes SIGTERM as a request to close: its profile is written out first.
void ProcessusNavigateur::fermer() { terminer(); }

std::variant<NavigateurOuvert, std::string> ouvrir_navigateur(const DemandeNavigateur& demande) {
  const std::filesystem::path programme = demande.programme.empty() ? trouver_navigateur() : demande.programme;
  if (programme.empty()) {
    return std::string(
        "aucun navigateur compatible trouvé (Chromium, Google Chrome ou Microsoft Edge) ; "
        "installez le paquet chromium");
  }
  std::error_code ec;
  std::filesystem::create_directories(demande.profil, ec);
  if (ec) return "dossier du profil de la fenêtre impossible à créer (" + demande.profil.string() + ") : " + ec.message();

  std::vector<std::string> arguments{programme.string()};
  const auto suite = arguments_mode_application(demande);
  arguments.insert(arguments.end(), suite.begin(), suite.end());
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int erreur = ::posix_spawn(&pid, programme.c_str(), nullptr, nullptr, argv.data(), environ);
  if (erreur != 0) {
    return "navigateur impossible à lancer (" + programme.string() + ") : " + std::generic_category().message(erreur);
  }
  // Ctrl+C or a termination request closes the window first; the program
  // then ends with it.
  pid_a_terminer.store(pid);
  struct sigaction action {};
  action.sa_handler = transmettre_signal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);

  auto etat = std::make_unique<ProcessusNavigateur::Etat>();
  etat->pid = pid;
  return NavigateurOuvert{ProcessusNavigateur(std::move(etat)), programme.string()};
}

}  // namespace okapix::platform
