#pragma once
// Cheap answers: gzip bodies for clients that accept them, and entity tags
// that let a client keep what it already has (304). A body may be sent as
// pieces; each piece is compressed on its own, once, and the pieces are joined
// into one gzip stream per answer, so a large piece shared between answers
// (the registers of one revision) is compressed only once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace okapix::http {

// Below this size a body is sent as is: gzip would save less than its own cost.
inline constexpr std::size_t TAILLE_MIN_COMPRESSION = 1024;

// Raw deflate of one piece, ending on a byte boundary without the final block,
// with the CRC-32 and the length of the text it stands for.
struct Deflate {
  std::string octets;
  std::uint32_t crc = 0;
  std::uint64_t longueur = 0;
};

Deflate deflater(std::string_view texte);

// One gzip stream from pieces deflated one after the other (in body order).
std::string assembler_gzip(std::span<const Deflate* const> morceaux);

// One piece of an answer body, with its deflate computed at most once (the
// first answer that needs it; the others wait for it and share it).
class Morceau {
 public:
  explicit Morceau(std::string texte) : texte_(std::move(texte)) {}
  Morceau(const Morceau&) = delete;
  Morceau& operator=(const Morceau&) = delete;

  const std::string& texte() const { return texte_; }
  const Deflate& deflate() const;

 private:
  std::string texte_;
  mutable std::once_flag calcule_;
  mutable Deflate deflate_;
};

using MorceauPartage = std::shared_ptr<const Morceau>;

// Whether the Accept-Encoding value (several headers joined by commas) asks
// for gzip: its weight ("gzip", "x-gzip", else "*") must be above 0 and at
// least that of identity. An absent header (empty value) means identity only;
// a malformed weight drops its element.
bool accepte_gzip(std::string_view accept_encoding);

// Text types and the few binary ones that shrink; images, fonts and archives
// that are compressed already are not.
bool type_compressible(std::string_view type_contenu);

// Whether an If-None-Match value names `etiquette` (quotes included), by weak
// comparison ("W/" ignored), or is "*". A malformed list matches nothing after
// the fault.
bool etiquette_correspond(std::string_view if_none_match, std::string_view etiquette);

}  // namespace okapix::http
