#include "host/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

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

}  // namespace okapix::host
