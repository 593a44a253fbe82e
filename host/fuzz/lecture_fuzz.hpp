#pragma once
// Shared by the fuzz targets that read their input as lines: the next line,
// and a check that stops the run where an invariant breaks.
#include <cstddef>
#include <string_view>

namespace okapix::fuzz {

// The text up to the next line break (the whole rest when none); `reste`
// moves past it.
inline std::string_view champ(std::string_view& reste) {
  const std::size_t fin = reste.find('\n');
  const std::string_view valeur = reste.substr(0, fin);
  reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);
  return valeur;
}

inline void verifier(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace okapix::fuzz
