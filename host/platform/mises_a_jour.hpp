#pragma once
// What an update download means on this system. On Windows the file is an
// installer (".exe", "MZ" signature) started without waiting; on Linux the
// application is one self-contained executable (ELF signature) that replaces
// the running program's file. Callers decide when; this only knows how.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace okapix::platform {

// The updates folder: LOCALAPPDATA when set, else $XDG_DATA_HOME (default
// ~/.local/share); then OKAPIX/updates.
std::filesystem::path dossier_mises_a_jour();

enum class Systeme { Windows, Linux };
#if defined(_WIN32)
inline constexpr Systeme SYSTEME = Systeme::Windows;
#else
inline constexpr Systeme SYSTEME = Systeme::Linux;
#endif

// Fallback for a file name that cleaning leaves empty.
std::string_view nom_installeur_defaut(Systeme systeme = SYSTEME);

// The cleaned name as the system stores it (Windows: ".exe" appended unless
// it already ends so, in any case).
std::string nom_installeur(std::string nom_nettoye, Systeme systeme = SYSTEME);

// Whether the file's first bytes carry the system's executable signature
// ("MZ" on Windows, "\x7fELF" on Linux).
bool signature_executable_valide(std::string_view debut, Systeme systeme = SYSTEME);

// The file of the running program.
std::filesystem::path chemin_programme_courant();

struct Installation {
  std::filesystem::path chemin;  // the installer launched, or the program replaced
  bool redemarrage_requis = false;
};

// Puts a checked download to use. Linux: made executable, copied beside
// `programme` and renamed over it in one step, so the program file is either
// the old one or the whole new one. Windows: the installer is started and not
// waited for. The system's error text on failure.
std::variant<Installation, std::string> installer_telechargement(const std::filesystem::path& fichier,
                                                                 const std::filesystem::path& programme);

}  // namespace okapix::platform
