#pragma once
// The built user interface, embedded in the executable (brotli-compressed and
// keyed by path from the root of ui/dist, e.g. "/index.html"). One table serves
// the web view and the LAN server.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace okapix::host {

struct EmbeddedAsset {
  std::string_view chemin;          // "/index.html"
  const unsigned char* donnees;     // brotli stream
  std::size_t taille_compressee;
  std::size_t taille;               // size once decompressed
};

// Every embedded file (generated at build time).
std::span<const EmbeddedAsset> ressources_embarquees();

// Exact-path lookup, decompressed; nothing when the path is not embedded.
std::optional<std::string> lire_ressource(std::string_view chemin);

// The key the web view serves for a requested path: the path itself, else the
// path with ".html" appended, else "/index.html" (the single-page fallback).
// Nothing only when the table has no "/index.html" either.
std::optional<std::string_view> resoudre_chemin(std::span<const EmbeddedAsset> table, std::string_view chemin);
std::optional<std::string_view> resoudre_chemin(std::string_view chemin);

}  // namespace okapix::host
