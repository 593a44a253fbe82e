// Windows side of an update: the installer downloaded and checked is started,
// not waited for; it shows its own pages and replaces the program's files.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "host/platform/mises_a_jour.hpp"
#include "host/platform/texte_windows.hpp"

namespace okapix::platform {

namespace {

struct FermerPoignee {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Poignee = std::unique_ptr<void, FermerPoignee>;

// The system's reason, without the final full stop: it goes inside a sentence.
std::string erreur_systeme(DWORD code = GetLastError()) {
  std::string texte = texte_erreur_systeme(code);
  while (!texte.empty() && texte.back() == '.') texte.pop_back();
  return texte;
}

}  // namespace

std::filesystem::path dossier_mises_a_jour() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  std::error_code ec;
  const std::filesystem::path base = local != nullptr && *local != L'\0' ? std::filesystem::path(local)
                                                                         : std::filesystem::temp_directory_path(ec);
  return base / "OKAPIX" / "updates";
}

std::variant<FichierProgramme, std::string> identifier_fichier(const std::filesystem::path& chemin) {
  // Volume serial and file index: what inode and device are on Linux.
  Poignee fichier(CreateFileW(chemin.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (fichier.get() == INVALID_HANDLE_VALUE) return erreur_systeme();
  BY_HANDLE_FILE_INFORMATION infos{};
  if (!GetFileInformationByHandle(fichier.get(), &infos)) return erreur_systeme();
  return FichierProgramme{chemin, infos.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(infos.nFileIndexHigh) << 32) | infos.nFileIndexLow};
}

std::variant<FichierProgramme, std::string> programme_courant() {
  std::wstring chemin(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, chemin.data(), static_cast<DWORD>(chemin.size()));
    if (n == 0) return "chemin du programme illisible : " + erreur_systeme();
    if (n < chemin.size()) {
      chemin.resize(n);
      break;
    }
    chemin.resize(chemin.size() * 2);
  }
  auto programme = identifier_fichier(std::filesystem::path(chemin));
  if (const auto* erreur = std::get_if<std::string>(&programme)) return "programme ouvert introuvable : " + *erreur;
  return programme;
}

// Every Windows install is this program's own installer's, run again.
Methode methode_installation(const FichierProgramme&) { return Methode::RemplacerProgramme; }

std::optional<std::string> verifier_paquet_debian(const std::filesystem::path&, std::string_view, std::string_view) {
  return std::string("un paquet Debian ne s'installe pas sous Windows");
}

std::FILE* creer_fichier_exclusif(const std::filesystem::path& chemin) {
  // CREATE_NEW fails on anything at the path, a link included; the C
  // runtime's "x" mode is not in every msvcrt.dll.
  const HANDLE fichier = CreateFileW(chemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
  if (fichier == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    errno = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EEXIST
            : code == ERROR_ACCESS_DENIED                            ? EACCES
            : code == ERROR_PATH_NOT_FOUND                           ? ENOENT
                                                                     : EIO;
    return nullptr;
  }
  const int descripteur = _open_osfhandle(reinterpret_cast<std::intptr_t>(fichier), _O_WRONLY | _O_BINARY);
  if (descripteur < 0) {
    CloseHandle(fichier);
    errno = EIO;
    return nullptr;
  }
  std::FILE* flux = _fdopen(descripteur, "wb");
  if (flux == nullptr) _close(descripteur);  // closes the handle with it
  return flux;
}

std::variant<Installation, std::string> installer_telechargement(const std::filesystem::path& fichier,
                                                                 std::string_view, FichierProgramme&) {
  // The file itself, no arguments: its pages ask the user. Not waited for.
  std::wstring ligne = L"\"" + fichier.wstring() + L"\"";
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  PROCESS_INFORMATION processus{};
  if (!CreateProcessW(fichier.c_str(), ligne.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      fichier.parent_path().c_str(), &demarrage, &processus)) {
    return erreur_systeme();
  }
  CloseHandle(processus.hThread);
  CloseHandle(processus.hProcess);
  return Installation{fichier, false, true};
}

}  // namespace okapix::platform
