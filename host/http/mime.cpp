#include "host/http/mime.hpp"

#include <array>
#include <string>
#include <utility>

#include "host/base/texte.hpp"

namespace okapix::http {

std::string_view type_contenu(std::string_view chemin) {
  // The shared set first; then what the built interface also ships.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "application/javascript; charset=utf-8"},
      {".mjs", "application/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".json", "application/json; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".webp", "image/webp"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  }};
  if (chemin.size() < 3) return "application/octet-stream";
  const std::string bas = host::minuscules_ascii(chemin);
  for (const auto& [fin, type] : types) {
    if (bas.ends_with(fin)) return type;
  }
  return "application/octet-stream";
}

}  // namespace okapix::http
