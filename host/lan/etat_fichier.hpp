#pragma once
// "wifi_state.json": the sessions, applied operation ids and revision that
// survive a restart of the program.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "host/lan/runtime.hpp"

namespace okapix::lan {

// <local data folder>/OKAPIX/<cleaned package id>/wifi_state.json, or nothing
// when no local data folder is known.
std::optional<std::filesystem::path> chemin_etat(const WifiState& etat);

// Writes the whole file through a temporary file and a rename; errors ignored.
void enregistrer_etat(const WifiState& etat);

// Takes the live sessions, the applied ids and a higher revision from the file;
// a missing or unreadable file changes nothing.
void charger_etat(WifiState& etat, std::int64_t maintenant);

}  // namespace okapix::lan
