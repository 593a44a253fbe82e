#pragma once
// Hands a file or an address to the system's default program, without a shell
// and without waiting for it.
#include <filesystem>
#include <optional>
#include <string>

namespace okapix::platform {

// Nothing on success, else the system's error text.
std::optional<std::string> ouvrir_fichier(const std::filesystem::path& chemin);
std::optional<std::string> ouvrir_adresse(const std::string& adresse);

}  // namespace okapix::platform
