// The browser window on Windows: Edge (present on every Windows 10 and 11),
// else Chrome, each found through the system's registry of application paths
// and started with CreateProcessW.
#include <windows.h>

#include <array>
#include <atomic>

#include "host/platform/fenetre_navigateur.hpp"
#include "host/platform/texte_windows.hpp"

namespace okapix::platform {

namespace {

// The window's process, ended when this program is interrupted (Ctrl+C, end
// of session) so that the two end together.
std::atomic<HANDLE> processus_a_terminer{nullptr};

BOOL WINAPI transmettre_interruption(DWORD) {
  if (const HANDLE h = processus_a_terminer.load()) ::TerminateProcess(h, 1);
  return FALSE;  // the program's own handling goes on
}

// "App Paths": where installers record their program, for the current user
// first, then for the machine.
std::optional<std::wstring> chemin_application(const wchar_t* executable) {
  const std::wstring cle = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + executable;
  for (const HKEY racine : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    std::array<wchar_t, 1024> valeur{};
    DWORD taille = sizeof valeur;
    if (::RegGetValueW(racine, cle.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, valeur.data(), &taille) != ERROR_SUCCESS) {
      continue;
    }
    std::wstring chemin(valeur.data());
    if (chemin.size() >= 2 && chemin.front() == L'"' && chemin.back() == L'"')
      chemin = chemin.substr(1, chemin.size() - 2);
    if (::GetFileAttributesW(chemin.c_str()) != INVALID_FILE_ATTRIBUTES) return chemin;
  }
  return std::nullopt;
}

}  // namespace

// Windows has no web view of this program's own: the browser is the window.
bool vue_web_integree() { return false; }

struct ProcessusNavigateur::Etat {
  PROCESS_INFORMATION infos{};
  int code = 0;
  std::atomic<bool> fini{false};
  ~Etat() {
    if (infos.hProcess != nullptr) {
      HANDLE attendu = infos.hProcess;
      processus_a_terminer.compare_exchange_strong(attendu, nullptr);
      ::CloseHandle(infos.hProcess);
    }
    if (infos.hThread != nullptr) ::CloseHandle(infos.hThread);
  }
};

ProcessusNavigateur::ProcessusNavigateur(std::unique_ptr<Etat> etat) : etat_(std::move(etat)) {}
ProcessusNavigateur::ProcessusNavigateur(ProcessusNavigateur&&) noexcept = default;
ProcessusNavigateur& ProcessusNavigateur::operator=(ProcessusNavigateur&&) noexcept = default;
ProcessusNavigateur::~ProcessusNavigateur() = default;

int ProcessusNavigateur::attendre() {
  if (!etat_ || etat_->fini) return etat_ ? etat_->code : 0;
  DWORD code = 1;
  if (::WaitForSingleObject(etat_->infos.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(etat_->infos.hProcess, &code)) {
    code = 1;
  }
  etat_->fini = true;
  etat_->code = static_cast<int>(code);
  return etat_->code;
}

void ProcessusNavigateur::terminer() {
  if (etat_ && !etat_->fini) ::TerminateProcess(etat_->infos.hProcess, 1);
}

namespace {

BOOL CALLBACK demander_fermeture(HWND fenetre, LPARAM processus) {
  DWORD proprietaire = 0;
  ::GetWindowThreadProcessId(fenetre, &proprietaire);
  if (proprietaire == static_cast<DWORD>(processus) && ::IsWindowVisible(fenetre)) {
    ::PostMessageW(fenetre, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

}  // namespace

// The browser's own windows get WM_CLOSE, as from their close button: the
// browser writes its profile (the page's data) out before it ends.
void ProcessusNavigateur::fermer() {
  if (etat_ && !etat_->fini) ::EnumWindows(demander_fermeture, static_cast<LPARAM>(etat_->infos.dwProcessId));
}

std::variant<NavigateurOuvert, std::string> ouvrir_navigateur(const DemandeNavigateur& demande) {
  std::optional<std::wstring> programme;
  if (!demande.programme.empty()) programme = demande.programme.wstring();
  if (!programme) programme = chemin_application(L"msedge.exe");
  if (!programme) programme = chemin_application(L"chrome.exe");
  if (!programme) {
    // A tab of the default browser would leave this program running unseen,
    // holding the window's port, with no way to tell when the user is done.
    return std::string(
        "aucun navigateur compatible trouvé (Microsoft Edge ou Google Chrome). Microsoft Edge est fourni avec "
        "Windows 10 et 11 : réinstallez-le (ou installez Google Chrome), puis rouvrez OKAPIX Folkora Pro.");
  }
  std::error_code ec;
  std::filesystem::create_directories(demande.profil, ec);
  if (ec) return "dossier du profil de la fenêtre impossible à créer : " + ec.message();

  std::wstring ligne;
  ajouter_argument(ligne, *programme);
  for (const std::string& argument : arguments_mode_application(demande)) ajouter_argument(ligne, large(argument));
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  auto etat = std::make_unique<ProcessusNavigateur::Etat>();
  if (!::CreateProcessW(programme->c_str(), ligne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &demarrage,
                        &etat->infos)) {
    etat->infos = {};
    return "navigateur impossible à lancer (" + etroit(*programme) + ") : " + texte_erreur_systeme(::GetLastError());
  }
  processus_a_terminer.store(etat->infos.hProcess);
  ::SetConsoleCtrlHandler(transmettre_interruption, TRUE);
  const std::string nom = etroit(*programme);
  return NavigateurOuvert{ProcessusNavigateur(std::move(etat)), nom};
}

}  // namespace okapix::platform
