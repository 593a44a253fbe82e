// Windows: the user's folders through the known-folder API, so that a
// Documents folder moved elsewhere (another drive, a synced folder) is found.
#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

#include <memory>

#include "host/base/chemin.hpp"
#include "host/platform/folders.hpp"
#include "host/platform/texte_windows.hpp"

namespace okapix::platform {

namespace {

struct LibererMemoire {
  void operator()(wchar_t* p) const { ::CoTaskMemFree(p); }
};

std::optional<std::filesystem::path> dossier_connu(REFKNOWNFOLDERID id) {
  wchar_t* brut = nullptr;
  const HRESULT resultat = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &brut);
  const std::unique_ptr<wchar_t, LibererMemoire> chemin(brut);
  if (FAILED(resultat) || !chemin) return std::nullopt;
  return std::filesystem::path(std::wstring(chemin.get()));
}


}  // namespace

std::filesystem::path dossier_documents() {
  const auto profil = variable_environnement(L"USERPROFILE");
  const auto profil_connu = dossier_connu(FOLDERID_Profile);
  // USERPROFILE naming the user's own profile: the user's Documents as the
  // system knows it. Another value (tests, a moved profile) is taken as given.
  if (profil && profil_connu) {
    std::error_code ec;
    if (std::filesystem::equivalent(host::chemin_texte(*profil), *profil_connu, ec)) {
      if (auto documents = dossier_connu(FOLDERID_Documents)) return *documents;
    }
  }
  if (profil) return host::chemin_texte(*profil) / L"Documents";
  if (const auto local = variable_environnement(L"LOCALAPPDATA")) return host::chemin_texte(*local);
  if (auto documents = dossier_connu(FOLDERID_Documents)) return *documents;
  std::error_code ec;
  std::filesystem::path temporaire = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path(L"C:\\Windows\\Temp") : temporaire;
}

std::optional<std::filesystem::path> dossier_environnement(const char* nom) {
  if (const auto valeur = variable_environnement(large(nom).c_str())) return host::chemin_texte(*valeur);
  return std::nullopt;
}

std::filesystem::path dossier_donnees_webview() {
  if (const auto dossier = variable_environnement(L"OKAPIX_DATA_DIR")) return host::chemin_texte(*dossier);
  // The window's browser profile lives beside the application's other data.
  std::filesystem::path base;
  if (const auto local = variable_environnement(L"LOCALAPPDATA")) base = host::chemin_texte(*local);
  else if (auto connu = dossier_connu(FOLDERID_LocalAppData)) base = *connu;
  else {
    std::error_code ec;
    base = std::filesystem::temp_directory_path(ec);
  }
  return base / L"OKAPIX" / L"com.okapix.folkora";
}

}  // namespace okapix::platform
