#include "host/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace okapix::host {

namespace {

const EmbeddedAsset* trouver(std::span<const EmbeddedAsset> table, std::string_view chemin) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const EmbeddedAsset& a) { return a.chemin == chemin; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> lire_ressource(std::string_view chemin) {
  const EmbeddedAsset* asset = trouver(ressources_embarquees(), chemin);
  if (asset == nullptr) return std::nullopt;
  std::string contenu(asset->taille, '\0');
  std::size_t taille = contenu.size();
  const auto etat = BrotliDecoderDecompress(asset->taille_compressee, asset->donnees, &taille,
                                            reinterpret_cast<std::uint8_t*>(contenu.data()));
  if (etat != BROTLI_DECODER_RESULT_SUCCESS || taille != asset->taille) return std::nullopt;
  return contenu;
}

std::optional<std::string_view> resoudre_chemin(std::span<const EmbeddedAsset> table, std::string_view chemin) {
  if (const auto* a = trouver(table, chemin)) return a->chemin;
  if (const auto* a = trouver(table, std::string(chemin) + ".html")) return a->chemin;
  if (const auto* a = trouver(table, "/index.html")) return a->chemin;
  return std::nullopt;
}

std::optional<std::string_view> resoudre_chemin(std::string_view chemin) {
  return resoudre_chemin(ressources_embarquees(), chemin);
}

std::string_view type_contenu(std::string_view chemin) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  const auto point = chemin.rfind('.');
  const auto barre = chemin.rfind('/');
  if (point == std::string_view::npos || (barre != std::string_view::npos && point < barre)) {
    return "application/octet-stream";
  }
  std::string extension(chemin.substr(point));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [ext, type] : types) {
    if (ext == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace okapix::host
