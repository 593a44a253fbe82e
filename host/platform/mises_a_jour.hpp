#pragma once
// What an update download means on this system. On Windows the file is an
// installer (".exe", "MZ" signature) started without waiting. On Linux a
// program run from a folder of the user's own is one self-contained executable
// (ELF signature) that replaces the running program's file; a program the
// Debian package installed gets a Debian package handed to the system's
// software installer. Callers decide when; this only knows how.
#include <cstdint>
#include <cstdio>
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

// The `platform` a manifest names for this system: "windows" or "linux".
std::string_view nom_plateforme(Systeme systeme = SYSTEME);

// Fallback for a file name that cleaning leaves empty.
std::string_view nom_installeur_defaut(Systeme systeme = SYSTEME);

// The cleaned name as the system stores it (Windows: ".exe" appended unless
// it already ends so, in any case).
std::string nom_installeur(std::string nom_nettoye, Systeme systeme = SYSTEME);

// Whether the file's first bytes carry the system's executable signature
// ("MZ" on Windows, "\x7fELF" on Linux).
bool signature_executable_valide(std::string_view debut, Systeme systeme = SYSTEME);

// A file and its identity (device and inode) when it was looked at: a file
// put at the same path since then has another identity.
struct FichierProgramme {
  std::filesystem::path chemin;
  std::uint64_t appareil = 0;
  std::uint64_t noeud = 0;
};

// The running program's file, read once at start: once a new version has been
// renamed over it, the system's link names the old file as "… (deleted)", so
// it must not be read again later. The French reason when the link names no
// file that is the running program.
std::variant<FichierProgramme, std::string> programme_courant();

// The identity of the file at `chemin` now; the system's error text otherwise.
std::variant<FichierProgramme, std::string> identifier_fichier(const std::filesystem::path& chemin);

// Nothing when `programme.chemin` still names that very file, else the French
// reason (moved, deleted, or replaced by someone else since).
std::optional<std::string> verifier_programme(const FichierProgramme& programme);

// How a checked download is put to use, chosen from where the running program
// lives. A program under /usr, or in a folder this account cannot write, belongs
// to the system's package manager: it must not replace itself.
enum class Methode { RemplacerProgramme, PaquetDebian };
Methode methode_installation(const FichierProgramme& programme);
// The same rule on its two facts, for a path and whether its folder is writable.
Methode methode_pour(const std::filesystem::path& programme, bool dossier_inscriptible);

// A Debian package's download name: the cleaned name with ".deb" appended
// unless it already ends so (any case); "okapix-folkora-update.deb" when empty.
std::string nom_paquet_debian(std::string nom_nettoye);
inline constexpr std::string_view NOM_PAQUET_DEBIAN_DEFAUT = "okapix-folkora-update.deb";
// Whether the bytes begin as a Debian package does (an ar archive whose first
// member is "debian-binary").
bool signature_paquet_debian(std::string_view debut);

// Nothing when the file is a Debian package named `paquet` at version
// `version` (read with dpkg-deb), else the French reason.
std::optional<std::string> verifier_paquet_debian(const std::filesystem::path& fichier, std::string_view paquet,
                                                  std::string_view version);

struct Installation {
  std::filesystem::path chemin;  // the installer launched, or the program replaced
  bool redemarrage_requis = false;
  // The program must end for the installer to replace its files (Windows).
  bool fermer_programme = false;
};

// Opens a new file at `chemin` for writing, only when nothing is there yet,
// not even a link: a file another program put there after the earlier one was
// removed is never written through. The path as the system spells it (UTF-16
// on Windows). Null with errno set on failure (EEXIST when something is there).
std::FILE* creer_fichier_exclusif(const std::filesystem::path& chemin);

// Puts checked bytes to use. Linux: `contenu` (the very bytes that were
// checked, never read again from disk) is written beside `programme`, made
// executable, flushed and renamed over it in one step, so the program file is
// either the old one or the whole new one; `programme` then names the new file.
// Windows: `fichier`, already holding `contenu`, is started and not waited for.
// The system's or a French error text on failure, with the program untouched.
std::variant<Installation, std::string> installer_telechargement(const std::filesystem::path& fichier,
                                                                 std::string_view contenu,
                                                                 FichierProgramme& programme);

}  // namespace okapix::platform
