#pragma once
// "wifi_state.json": the sessions, applied operation ids, revision, the
// accepted changes the host has not confirmed yet and the server's own changes
// to accounts and invitations, which survive a restart of the program (or its
// sudden end).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "host/base/resultat.hpp"
#include "host/lan/runtime.hpp"

namespace okapix::lan {

// <local data folder>/OKAPIX/<cleaned package id>/wifi_state.json, or nothing
// when no local data folder is known.
std::optional<std::filesystem::path> chemin_etat(const WifiState& etat);

// Writes the whole file through a temporary file, a rename and a sync of the
// folder. The error (French text) is also kept in `erreur_etat`, emptied by a
// write that succeeds; with no local data folder there is nothing to write.
host::Resultat enregistrer_etat(WifiState& etat);

// Takes the live sessions, the applied ids, a higher revision, the queued
// changes (laid over the registers, as a snapshot does) and the server's
// changes to accounts and invitations (laid over the host's lists) from the
// file; a missing or unreadable file changes nothing.
void charger_etat(WifiState& etat, std::int64_t maintenant);

// The same from the file's text (start-up, and any bytes when fuzzing).
void charger_etat_texte(WifiState& etat, std::string_view texte, std::int64_t maintenant);

}  // namespace okapix::lan
