// The main window on Windows: none is built in, the browser window is the
// window. The program is a GUI one (no console opens with it): what the user
// must read goes to the console or file it was started with, when there is
// one, and, for a failure, to a message box in any case.
#include <windows.h>

#include <memory>

#include "host/platform/fenetre_principale.hpp"
#include "host/platform/texte_windows.hpp"

namespace okapix::platform {

namespace {

constexpr const wchar_t* TITRE = L"OKAPIX Folkora Pro";

struct FermerPoignee {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};
using Poignee = std::unique_ptr<void, FermerPoignee>;

// Writes to the standard handle given, or, when the program was started
// without one, to the console of the program that started it (a command
// prompt). False when neither is there (started from its shortcut).
bool ecrire_sortie(DWORD canal, std::string_view texte) {
  HANDLE sortie = ::GetStdHandle(canal);
  Poignee console;
  if (sortie == nullptr || sortie == INVALID_HANDLE_VALUE) {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED) return false;
    console.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (console.get() == INVALID_HANDLE_VALUE) return false;
    sortie = console.get();
  }
  DWORD mode = 0;
  DWORD ecrits = 0;
  if (::GetConsoleMode(sortie, &mode)) {
    // A console takes UTF-16, whatever its code page.
    const std::wstring large_texte = large(texte);
    return ::WriteConsoleW(sortie, large_texte.data(), static_cast<DWORD>(large_texte.size()), &ecrits, nullptr) != 0;
  }
  // A file or a pipe gets the program's own UTF-8.
  return ::WriteFile(sortie, texte.data(), static_cast<DWORD>(texte.size()), &ecrits, nullptr) != 0;
}

}  // namespace

std::optional<MesureDemarrage> commencer_mesure_demarrage() { return std::nullopt; }

std::variant<int, std::string> lancer_fenetre_principale(const DemandeFenetrePrincipale&, int&, char**&) {
  return std::string("ce système n'a pas de vue web intégrée : la fenêtre est celle du navigateur");
}

std::string_view aide_emplacements() {
  return "Données : %LOCALAPPDATA%\\OKAPIX\\com.okapix.folkora (ou OKAPIX_DATA_DIR) ; documents : "
         "Documents\\OKAPIX Folkora Pro.\n";
}

void montrer_texte(std::string_view texte) {
  if (!ecrire_sortie(STD_OUTPUT_HANDLE, texte)) {
    ::MessageBoxW(nullptr, large(texte).c_str(), TITRE, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  }
}

void montrer_erreur(std::string_view texte) {
  std::string ligne(texte);
  if (!ligne.ends_with('\n')) ligne += '\n';
  (void)ecrire_sortie(STD_ERROR_HANDLE, ligne);
  ::MessageBoxW(nullptr, large(texte).c_str(), TITRE, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace okapix::platform
