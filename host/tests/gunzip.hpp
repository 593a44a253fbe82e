#pragma once
// Reading a gzip stream back, for the tests and the fuzz targets that check what
// the server compressed.
#include <zlib.h>

#include <optional>
#include <string>

namespace okapix::tests::lan {

// zlib's gzip reader: the whole stream, its CRC and length checked; nothing
// when the stream is damaged, incomplete or followed by extra bytes.
inline std::optional<std::string> gunzip(const std::string& octets) {
  z_stream flux{};
  if (inflateInit2(&flux, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(octets.data()));
  flux.avail_in = static_cast<uInt>(octets.size());
  std::string sortie;
  char tampon[16384];
  int etat = Z_OK;
  while (etat == Z_OK) {
    flux.next_out = reinterpret_cast<Bytef*>(tampon);
    flux.avail_out = sizeof tampon;
    etat = inflate(&flux, Z_NO_FLUSH);
    sortie.append(tampon, sizeof tampon - flux.avail_out);
  }
  const bool complet = etat == Z_STREAM_END && flux.avail_in == 0;
  inflateEnd(&flux);
  if (!complet) return std::nullopt;
  return sortie;
}

}  // namespace okapix::tests::lan
