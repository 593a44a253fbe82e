#pragma once
// "wifi_state.json": the sessions, applied operation ids, revision and the
// accepted changes not yet pulled by the host, which survive a restart of the
// program (or its sudden end).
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

// Takes the live sessions, the applied ids, a higher revision and the queued
// changes (laid over the registers, as a snapshot does) from the file; a
// missing or unreadable file changes nothing.
void charger_etat(WifiState& etat, std::int64_t maintenant);

}  // namespace okapix::lan
