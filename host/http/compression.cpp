#include "host/http/compression.hpp"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <optional>

#include "host/base/texte.hpp"

namespace okapix::http {

namespace {

using host::minuscules_ascii;
using host::rogner;

// The parts of `texte` between separators, trimmed, empty ones kept.
template <typename F>
void pour_chaque_partie(std::string_view texte, char separateur, F&& f) {
  std::size_t debut = 0;
  for (;;) {
    const std::size_t fin = texte.find(separateur, debut);
    if (!f(rogner(texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut)))) return;
    if (fin == std::string_view::npos) return;
    debut = fin + 1;
  }
}

// A weight as thousandths: "0", "0.5", "1", "1.000" (at most three decimals).
std::optional<int> lire_poids(std::string_view texte) {
  if (texte.empty() || (texte[0] != '0' && texte[0] != '1')) return std::nullopt;
  const int entier = texte[0] - '0';
  if (texte.size() == 1) return entier * 1000;
  if (texte[1] != '.' || texte.size() > 5) return std::nullopt;
  int milliemes = 0;
  int facteur = 100;
  for (const char c : texte.substr(2)) {
    if (c < '0' || c > '9') return std::nullopt;
    milliemes += (c - '0') * facteur;
    facteur /= 10;
  }
  if (entier == 1 && milliemes != 0) return std::nullopt;
  return entier * 1000 + milliemes;
}

void ecrire_32_le(std::string& sortie, std::uint32_t valeur) {
  for (int i = 0; i < 4; ++i) sortie.push_back(static_cast<char>((valeur >> (8 * i)) & 0xff));
}

// zlib counts its buffers in 32-bit units: feed and drain by at most this much.
constexpr std::size_t TRANCHE_ZLIB = std::numeric_limits<uInt>::max() / 2;

}  // namespace

Deflate deflater(std::string_view texte) {
  Deflate resultat;
  resultat.longueur = texte.size();
  resultat.crc = static_cast<std::uint32_t>(crc32_z(0L, reinterpret_cast<const Bytef*>(texte.data()), texte.size()));

  z_stream flux{};
  // Raw deflate (negative window bits): the gzip header and trailer are the
  // joiner's, once for the whole answer.
  if (deflateInit2(&flux, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string& sortie = resultat.octets;
  sortie.resize(deflateBound(&flux, static_cast<uLong>(std::min<std::size_t>(texte.size(), TRANCHE_ZLIB))) + 64);
  std::size_t produit = 0;
  std::size_t lu = 0;
  int etat = Z_OK;
  for (;;) {
    if (flux.avail_in == 0 && lu < texte.size()) {
      const std::size_t tranche = std::min(texte.size() - lu, TRANCHE_ZLIB);
      flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texte.data() + lu));
      flux.avail_in = static_cast<uInt>(tranche);
      lu += tranche;
    }
    if (produit == sortie.size()) sortie.resize(sortie.size() * 2);
    const std::size_t place = std::min(sortie.size() - produit, TRANCHE_ZLIB);
    flux.next_out = reinterpret_cast<Bytef*>(sortie.data() + produit);
    flux.avail_out = static_cast<uInt>(place);
    // The sync flush ends the piece on a byte boundary with its blocks
    // complete, so that the next piece's blocks can follow it directly.
    etat = deflate(&flux, lu == texte.size() ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    produit += place - flux.avail_out;
    if (etat != Z_OK && etat != Z_BUF_ERROR) std::abort();
    if (lu == texte.size() && flux.avail_in == 0 && flux.avail_out != 0) break;
  }
  deflateEnd(&flux);
  sortie.resize(produit);
  sortie.shrink_to_fit();  // kept as long as its revision: not the bound's size
  return resultat;
}

std::string assembler_gzip(std::span<const Deflate* const> morceaux) {
  // Header: magic, deflate, no flags, no time, no extra flags, Unix.
  static constexpr std::array<unsigned char, 10> entete{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
  // A final empty block with fixed codes: ends the stream after the pieces.
  static constexpr std::array<unsigned char, 2> bloc_final{0x03, 0x00};
  std::size_t taille = entete.size() + bloc_final.size() + 8;
  for (const Deflate* m : morceaux) taille += m->octets.size();
  std::string sortie;
  sortie.reserve(taille);
  sortie.append(reinterpret_cast<const char*>(entete.data()), entete.size());
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t longueur = 0;
  for (const Deflate* m : morceaux) {
    sortie += m->octets;
    crc = crc32_combine(crc, m->crc, static_cast<z_off_t>(m->longueur));
    longueur += m->longueur;
  }
  sortie.append(reinterpret_cast<const char*>(bloc_final.data()), bloc_final.size());
  ecrire_32_le(sortie, static_cast<std::uint32_t>(crc));
  ecrire_32_le(sortie, static_cast<std::uint32_t>(longueur & 0xffffffffu));
  return sortie;
}

const Deflate& Morceau::deflate() const {
  std::call_once(calcule_, [this] { deflate_ = deflater(texte_); });
  return deflate_;
}

bool accepte_gzip(std::string_view accept_encoding) {
  std::optional<int> gzip;
  std::optional<int> x_gzip;
  std::optional<int> etoile;
  std::optional<int> identite;
  pour_chaque_partie(accept_encoding, ',', [&](std::string_view element) {
    if (element.empty()) return true;
    std::optional<int> poids = 1000;
    std::string codage;
    bool premier = true;
    pour_chaque_partie(element, ';', [&](std::string_view partie) {
      if (premier) {
        codage = minuscules_ascii(partie);
        premier = false;
        return true;
      }
      const std::size_t egal = partie.find('=');
      if (egal != std::string_view::npos && minuscules_ascii(rogner(partie.substr(0, egal))) == "q") {
        poids = lire_poids(rogner(partie.substr(egal + 1)));
        return false;
      }
      return true;
    });
    if (!poids) return true;  // a malformed weight: the element counts for nothing
    // The first element naming a coding is the one that counts.
    std::optional<int>* cible = codage == "gzip"       ? &gzip
                                : codage == "x-gzip"   ? &x_gzip
                                : codage == "*"        ? &etoile
                                : codage == "identity" ? &identite
                                                       : nullptr;
    if (cible != nullptr && !*cible) *cible = poids;
    return true;
  });
  const int poids_gzip = gzip ? *gzip : x_gzip ? *x_gzip : etoile.value_or(0);
  return poids_gzip > 0 && (!identite || poids_gzip >= *identite);
}

bool type_compressible(std::string_view type_contenu) {
  const std::string type = minuscules_ascii(rogner(type_contenu.substr(0, type_contenu.find(';'))));
  if (type.starts_with("text/")) return true;
  static constexpr std::array<std::string_view, 9> autres{
      "application/json", "application/javascript", "application/manifest+json", "application/xml", "image/svg+xml",
      "image/x-icon",     "application/wasm",       "font/ttf",                  "font/otf",
  };
  for (const std::string_view autre : autres) {
    if (type == autre) return true;
  }
  return false;
}

bool etiquette_correspond(std::string_view if_none_match, std::string_view etiquette) {
  const std::string_view liste = rogner(if_none_match);
  if (liste == "*") return true;
  std::size_t i = 0;
  while (i < liste.size()) {
    if (liste[i] == ',' || host::blanc_ascii(liste[i])) {
      ++i;
      continue;
    }
    if (liste.substr(i).starts_with("W/")) i += 2;
    if (i >= liste.size() || liste[i] != '"') return false;
    const std::size_t fermeture = liste.find('"', i + 1);
    if (fermeture == std::string_view::npos) return false;
    if (liste.substr(i, fermeture - i + 1) == etiquette) return true;
    i = fermeture + 1;
  }
  return false;
}

}  // namespace okapix::http
