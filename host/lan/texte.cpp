/*
 * Text helpers for the LAN layer: trimming of ASCII white space, ASCII and Unicode case changes,
 * cutting text to a number of characters, and a comparison that never stops at the first
 * difference. Unicode lower-casing first repairs the text to valid UTF-8, then decodes it one code
 * point at a time with lire_point, maps each non-ASCII point through the C library's C.UTF-8
 * tables and re-encodes it with ecrire_point. The decoder reads the length from the lead byte
 * alone, so it is only given text that has already been repaired.
 */
#include "host/lan/texte.hpp"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "host/files.hpp"

namespace okapix::lan {

namespace {

bool blanc_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Decodes the code point at texte[i] of valid UTF-8 and advances i.
char32_t lire_point(std::string_view texte, std::size_t& i) {
  const auto c = static_cast<unsigned char>(texte[i]);
  // The lead byte gives the length and its payload bits; for example "é" is C3 A9, so 0xC3 gives
  // length 2 and keeps 0x03, and the loop makes (0x03 << 6) | 0x29 = 0xE9.
  std::size_t longueur = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  char32_t point = longueur == 1 ? c : longueur == 2 ? (c & 0x1F) : longueur == 3 ? (c & 0x0F) : (c & 0x07);
  // The loop never reads past the end of the text; i still advances by the full length, and the
  // caller's i < size test then ends its loop.
  for (std::size_t k = 1; k < longueur && i + k < texte.size(); ++k) {
    point = (point << 6) | (static_cast<unsigned char>(texte[i + k]) & 0x3F);
  }
  i += longueur;
  return point;
}

// This is the inverse of lire_point: 0xE9 gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | 0x29 =
// 0xA9.
void ecrire_point(std::string& sortie, char32_t point) {
  if (point < 0x80) {
    sortie.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    sortie.push_back(static_cast<char>(0xC0 | (point >> 6)));
    sortie.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    sortie.push_back(static_cast<char>(0xE0 | (point >> 12)));
    sortie.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    sortie.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    sortie.push_back(static_cast<char>(0xF0 | (point >> 18)));
    sortie.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    sortie.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    sortie.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

// The C library's Unicode case tables, independent of the process locale.
locale_t locale_utf8() {
  // The locale is created on the first call only and shared by every later call. It is null when
  // C.UTF-8 cannot be created, and minuscules then lowers ASCII letters only.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::string_view rogner(std::string_view texte) {
  while (!texte.empty() && blanc_ascii(texte.front())) texte.remove_prefix(1);
  while (!texte.empty() && blanc_ascii(texte.back())) texte.remove_suffix(1);
  return texte;
}

std::string majuscules_ascii(std::string_view texte) {
  std::string sortie(texte);
  for (char& c : sortie) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return sortie;
}

std::string minuscules_ascii(std::string_view texte) {
  std::string sortie(texte);
  for (char& c : sortie) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return sortie;
}

std::string minuscules(std::string_view texte) {
  const std::string valide = host::utf8_valide(texte);
  const locale_t locale = locale_utf8();
  std::string sortie;
  sortie.reserve(valide.size());
  for (std::size_t i = 0; i < valide.size();) {
    char32_t point = lire_point(valide, i);
    // ASCII letters are lowered here without the locale, so they lower even when the locale is
    // missing.
    if (point < 0x80) {
      if (point >= 'A' && point <= 'Z') point = point - 'A' + 'a';
    } else if (locale != static_cast<locale_t>(nullptr)) {
      point = static_cast<char32_t>(towlower_l(static_cast<wint_t>(point), locale));
    }
    ecrire_point(sortie, point);
  }
  return sortie;
}

std::string premiers_caracteres(std::string_view texte, std::size_t nombre) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < nombre && i < texte.size(); ++n) {
    const auto c = static_cast<unsigned char>(texte[i]);
    // Characters are counted by their lead bytes; "aé" with nombre 1 stops at i = 1 and gives "a".
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  // The min keeps the cut inside the text when the last lead byte claims more bytes than remain.
  return std::string(texte.substr(0, std::min(i, texte.size())));
}

bool egal_temps_constant(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty() || a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Every byte pair is XORed and the result ORed into difference, with no early exit.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace okapix::lan
