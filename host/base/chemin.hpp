#pragma once
// A path's UTF-8 spelling and back, the same on every system. Windows spells
// paths in UTF-16, and its narrow conversions (std::string, char*, getenv,
// argv) go through the ANSI code page, which loses what it cannot hold.
#include <filesystem>
#include <string>
#include <string_view>

namespace okapix::host {

inline std::string texte_chemin(const std::filesystem::path& chemin) {
  const std::u8string utf8 = chemin.u8string();
  return std::string(utf8.begin(), utf8.end());
}

inline std::filesystem::path chemin_texte(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace okapix::host
