#pragma once
// Small text helpers shared by every layer: UTF-8 checks, name cleaning,
// trimming, case changes and constant-time comparison.
#include <cstddef>
#include <string>
#include <string_view>

namespace okapix::host {

// Replaces every byte sequence that is not valid UTF-8 by U+FFFD.
std::string utf8_valide(std::string_view texte);

// Keeps ASCII letters, digits, space, '_', '-' and '.', replaces every other byte
// by '_', trims, strips dots at both ends; falls back when the result is empty or
// holds "..", so a cleaned name can never climb out of its folder.
std::string nettoyer_nom_dossier(std::string_view texte, std::string_view repli);

// ASCII white space: space, tab, LF, CR, VT, FF.
bool blanc_ascii(char c);

// Without ASCII white space at both ends.
std::string_view rogner(std::string_view texte);

// ASCII-only case changes (HTTP methods and header names).
std::string majuscules_ascii(std::string_view texte);
std::string minuscules_ascii(std::string_view texte);

// Unicode lower-casing of UTF-8 text (invalid sequences become U+FFFD first).
std::string minuscules(std::string_view texte);

// The first `nombre` Unicode characters of valid UTF-8 text.
std::string premiers_caracteres(std::string_view texte, std::size_t nombre);

// Equality whose time depends on the lengths only, never on where the first
// difference lies. An empty text never matches.
bool egal_temps_constant(std::string_view a, std::string_view b);

}  // namespace okapix::host
