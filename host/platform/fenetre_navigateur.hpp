#pragma once
// The window as a browser in application mode: the platform finds a browser,
// starts it on the page with a profile folder of its own and follows its
// process. Each system implements ouvrir_navigateur and ProcessusNavigateur in
// its own file (Linux: Chromium; Windows: Edge, then Chrome); the command line
// below is shared.
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace okapix::platform {

struct DemandeNavigateur {
  std::string adresse;             // the page, its fragment included
  std::filesystem::path profil;    // the browser's own profile folder (its data stays there)
  std::filesystem::path programme;  // a browser chosen by the caller (tests); empty: the system's choice
  std::vector<std::string> arguments_supplementaires;  // appended as given (tests: debugging port)
};

// The arguments of an application-mode window of a Chromium-family browser
// (Chromium, Chrome, Edge), program name excluded.
std::vector<std::string> arguments_mode_application(const DemandeNavigateur& demande);

// A started browser process. Ending the owner neither waits for it nor stops it.
class ProcessusNavigateur {
 public:
  struct Etat;  // the system's handle
  explicit ProcessusNavigateur(std::unique_ptr<Etat> etat);
  ProcessusNavigateur(ProcessusNavigateur&&) noexcept;
  ProcessusNavigateur& operator=(ProcessusNavigateur&&) noexcept;
  ~ProcessusNavigateur();

  // Waits until the process ends (an interruption of this program asks it to
  // end first); its exit code.
  int attendre();
  // Asks the process to end, without waiting.
  void terminer();
  // Asks the window to close as its user would (its page's data written out
  // first), without waiting; may be called while another thread waits.
  void fermer();

 private:
  std::unique_ptr<Etat> etat_;
};

struct NavigateurOuvert {
  ProcessusNavigateur processus;  // the window's process
  std::string programme;          // the browser started, for messages
};

// Whether this system's program has a web view window of its own; when not,
// the browser window is its only window.
bool vue_web_integree();

// Starts the browser on the page; a French error text when none can be. A
// browser that cannot open an application window (a tab of the default one)
// is never used: the program could not tell when its window closes.
std::variant<NavigateurOuvert, std::string> ouvrir_navigateur(const DemandeNavigateur& demande);

}  // namespace okapix::platform
