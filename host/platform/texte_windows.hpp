#pragma once
// UTF-8 (the program's text) to and from UTF-16 (Windows' wide API).
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace okapix::platform {

inline std::wstring large(std::string_view texte) {
  if (texte.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
  std::wstring sortie(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), sortie.data(), n);
  return sortie;
}

inline std::string etroit(std::wstring_view texte) {
  if (texte.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string sortie(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), sortie.data(), n, nullptr, nullptr);
  }
  return sortie;
}

// The system's text for an error code (GetLastError's), in UTF-8, without the
// trailing line break.
inline std::string texte_erreur_systeme(DWORD code) {
  wchar_t* brut = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&brut), 0, nullptr);
  if (n == 0 || brut == nullptr) return "erreur système " + std::to_string(code);
  std::wstring texte(brut, n);
  ::LocalFree(brut);
  while (!texte.empty() && (texte.back() == L'\n' || texte.back() == L'\r' || texte.back() == L' ')) texte.pop_back();
  return etroit(texte);
}

// An environment variable, read through the wide API (paths may hold any
// character); nothing when unset or empty.
inline std::optional<std::string> variable_environnement(const wchar_t* nom) {
  const DWORD n = ::GetEnvironmentVariableW(nom, nullptr, 0);
  if (n <= 1) return std::nullopt;
  std::wstring valeur(n, L'\0');
  const DWORD lus = ::GetEnvironmentVariableW(nom, valeur.data(), n);
  if (lus == 0 || lus >= n) return std::nullopt;
  valeur.resize(lus);
  return etroit(valeur);
}

// One argument added to a command line, quoted as the C runtime reads it
// back: backslashes are literal except before a quote, where they are doubled.
inline void ajouter_argument(std::wstring& ligne, const std::wstring& argument) {
  if (!ligne.empty()) ligne += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    ligne += argument;
    return;
  }
  ligne += L'"';
  std::size_t barres = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++barres;
      continue;
    }
    if (c == L'"')
      ligne.append(barres * 2 + 1, L'\\');
    else
      ligne.append(barres, L'\\');
    barres = 0;
    ligne += c;
  }
  ligne.append(barres * 2, L'\\');
  ligne += L'"';
}

}  // namespace okapix::platform
