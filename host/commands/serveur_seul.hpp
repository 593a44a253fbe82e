#pragma once
// Server-only mode, without a window: start the LAN server from a snapshot
// file, print the status on one line, then answer one command per input line
// (tirer, confirmer OP_UUID..., publier FICHIER.json, etat, revoquer TOKEN,
// arreter) with one JSON line. Ends on "arreter" or at the end of the input.
//
// Arguments (after the mode flag): --port N, --instantane FICHIER.json,
// --etat DOSSIER (stands for the local data folder of the state file),
// --boucle-locale (listen on 127.0.0.1 only, as tests do).
#include <iosfwd>
#include <string>
#include <vector>

#include "host/lan/runtime.hpp"

namespace okapix::host {

int executer_serveur_seul(lan::WifiRuntime& runtime, const std::vector<std::string>& arguments, std::istream& entree,
                          std::ostream& sortie);

}  // namespace okapix::host
