#pragma once
#include <string>
#include <string_view>

namespace okapix::host {

// Keeps ASCII letters, digits, space, '_', '-' and '.', replaces every other byte
// by '_', trims, strips dots at both ends; falls back when the result is empty or
// holds "..", so a cleaned name can never climb out of its folder.
std::string nettoyer_nom_dossier(std::string_view texte, std::string_view repli);

}  // namespace okapix::host
