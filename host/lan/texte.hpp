#pragma once
// Small text helpers shared by the HTTP layer and the API.
#include <cstddef>
#include <string>
#include <string_view>

namespace okapix::lan {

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

}  // namespace okapix::lan
