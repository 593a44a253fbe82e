#pragma once
// Shared state of the LAN sharing server: created once at start-up, handed to
// every Wi-Fi command and to the server's threads. The running flag is read
// without the lock; everything else is touched only under `verrou`.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/assets/asset_table.hpp"
#include "host/http/serveur.hpp"
#include "host/http/statique.hpp"

namespace okapix::lan {

using Json = nlohmann::ordered_json;

// Failed sign-in checks of one account from one address, kept in memory only.
struct TentativesConnexion {
  int echecs = 0;                 // consecutive failed PIN or password checks
  std::int64_t delai_ms = 0;      // length of the last lock, doubled by every failure after one
  std::int64_t bloque_jusqu_ms = 0;
};

// Request budgets, kept in memory only. Each budget is one time: when its
// events would have drained at the allowed rate (see sessions.hpp).
struct Limitations {
  std::map<std::string, TentativesConnexion> connexion;   // by account and address
  std::map<std::string, std::int64_t> echecs_adresse;     // failed sign-ins, by address
  std::map<std::string, std::int64_t> sel;                // salt requests, by address
  std::map<std::string, std::int64_t> rejoindre;          // invitation openings, by address
  std::int64_t codes_inconnus = 0;                        // unknown invitation codes, all addresses
};

struct WifiState {
  std::string app_nom = "OKAPIX";
  std::string app_version = "1.2.0";
  std::string identifiant_paquet = "com.okapix.app";
  Json structure = Json::object();
  std::vector<Json> comptes;
  std::vector<Json> invitations;
  std::map<std::string, Json> tables;  // table name -> list of records, ordered by name
  std::vector<Json> tombstones;
  // The tombstones as the host last published them: accepted changes move
  // `tombstones`, and a publish that leaves them out puts these back, as a
  // whole snapshot would.
  std::vector<Json> tombstones_publies;
  std::vector<Json> sessions;
  // The tables the host's last snapshot published: the only ones collaborators may write.
  std::set<std::string> tables_publiees;
  std::vector<Json> mutations;         // accepted, handed to the host until it confirms them
  // The state file's queue is taken back once per process: after that this
  // process holds all of it, and a file left behind by a failed write must
  // not bring confirmed changes back at a later start.
  bool file_reprise = false;
  std::deque<std::string> applied_op_uuids;
  std::uint64_t revision = 1;
  // The server's own changes to the host's accounts and invitations, laid over
  // every snapshot until the host's lists show them taken (or overruled):
  // credentials set at a first access, by account id
  // ({id, sel_hex, pin_hash_hex, mot_de_passe_hash_hex, premier_acces, sel_hex_precedent}),
  // and invitation statuses moved forward ({code, statut}).
  std::vector<Json> comptes_maj;
  std::vector<Json> invitations_maj;
  // The last state file write's error, empty when it succeeded.
  std::string erreur_etat;
  std::string ip = "127.0.0.1";
  std::uint16_t port = 47820;

  // The snapshot answer's shared pieces as JSON text: per table its head
  // (`"name":[`) and its records in blocks of `fiches_par_bloc` (every block
  // but the first starts with its comma), then the end
  // (`},"tombstones":[...]}`). A piece is dropped when what it was written
  // from changes, so an accepted change costs the writing (and compressing,
  // when asked) of one block, not of its whole register.
  struct TexteRegistre {
    // `"name":[`; for a register that is not a list, its whole text (`liste` false).
    http::MorceauPartage tete;
    bool liste = true;
    // Null: to write at the next answer.
    std::vector<http::MorceauPartage> blocs;
  };
  struct {
    std::map<std::string, TexteRegistre> tables;
    http::MorceauPartage fin;
  } cache_instantane;
  // About 220 KB of text per block for ordinary records: one change is
  // rewritten and recompressed in about 2 ms, and compressing blocks apart
  // costs some 5 % more bytes than one stream (10 % with blocks of 256).
  // Tests use small blocks to cross their edges.
  std::size_t fiches_par_bloc = 512;
  // Random text drawn at the first snapshot answer of this process; part of
  // every snapshot tag, so no tag survives a restart.
  std::string epoque;
  // Throttling of sign-ins, salts and invitations.
  Limitations limitations;
  // Folder that stands for %LOCALAPPDATA% when set (test mode, tests);
  // otherwise the state file's folder comes from the environment.
  std::optional<std::filesystem::path> dossier_donnees;
};

// Listener bookkeeping: a start raises `generation`, which ends any accept
// loop left from an earlier start; `boucles` counts loops still holding a
// listener, so a quick restart can wait for the port to be free again.
// `demarrage` keeps two starts from opening two listeners; it is taken before
// `verrou`, never after it.
struct SuiviEcoute {
  std::atomic<std::uint64_t> generation{0};
  std::atomic<int> boucles{0};
  std::mutex demarrage;
};

using http::LectureRessource;

struct WifiRuntime {
  std::shared_ptr<std::atomic<bool>> en_marche = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::mutex> verrou = std::make_shared<std::mutex>();
  std::shared_ptr<WifiState> etat = std::make_shared<WifiState>();
  std::shared_ptr<SuiviEcoute> ecoute = std::make_shared<SuiviEcoute>();
  // The desktop shell's asset access: the embedded table. Null or empty means
  // no embedded table (only the development folder, when one is named).
  std::shared_ptr<const LectureRessource> ressources =
      std::make_shared<const LectureRessource>(&host::lire_ressource);
  // Listening address: all IPv4 interfaces, or the loopback in tests.
  std::string adresse_ecoute = "0.0.0.0";
  // Time and connection limits of the server (shorter in tests).
  http::Limites limites;
};

}  // namespace okapix::lan
