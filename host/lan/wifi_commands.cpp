/*
 * Carries out the Wi-Fi server's commands on a shared WifiRuntime; each command holds
 * runtime.verrou while it reads or changes the state, and answers in compact JSON text. Starting
 * applies a snapshot when one parses, and ecoute->demarrage keeps two starts from running at once.
 * It bumps the listener generation, waits for an earlier loop to close its listener, opens a new
 * one, records the address and port, then launches the accept loop. Stopping only clears
 * en_marche.
 */
#include "host/lan/wifi_commands.hpp"

#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "host/lan/api.hpp"
#include "host/lan/etat_fichier.hpp"
#include "host/lan/server.hpp"

namespace okapix::lan {

namespace {

using host::CommandResult;

// Output is compact; invalid UTF-8 in strings is replaced instead of throwing.
std::string texte_json(const Json& valeur) { return valeur.dump(-1, ' ', false, Json::error_handler_t::replace); }

CommandResult statut(WifiRuntime& runtime) {
  const std::lock_guard<std::mutex> garde(*runtime.verrou);
  return CommandResult::texte(texte_json(etat_json(*runtime.etat, runtime.en_marche->load(), maintenant_ms())));
}

// A loop left from an earlier start closes its listener within one poll
// period; wait for it (bounded) so that a restart gets its port back.
void attendre_fin_ecoute(const WifiRuntime& runtime) {
  // There are at most 100 waits of 5 ms, about half a second; after that the start goes on even if
  // the old loop still runs.
  for (int essai = 0; essai < 100 && runtime.ecoute->boucles.load() > 0; ++essai) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

CommandResult demarrer_serveur_wifi(WifiRuntime& runtime, int port, const std::string& snapshot_json) {
  // The non-throwing parse drops bad snapshot JSON, and the server then starts on the state it
  // already has; charger_etat runs only after a snapshot was applied.
  Json snapshot = Json::parse(snapshot_json, nullptr, false);
  if (!snapshot.is_discarded()) {
    const std::lock_guard<std::mutex> garde(*runtime.verrou);
    appliquer_snapshot(*runtime.etat, std::move(snapshot));
    charger_etat(*runtime.etat, maintenant_ms());
  }
  const std::lock_guard<std::mutex> un_demarrage(runtime.ecoute->demarrage);
  // When the server is already running, the command only answers the status and opens no second
  // listener, though the snapshot above was still applied.
  if (runtime.en_marche->load()) return statut(runtime);

  runtime.ecoute->generation.fetch_add(1);
  attendre_fin_ecoute(runtime);
  // An out-of-range port such as 70000 becomes 0; the port actually bound comes back in
  // ecoute.port, which is what gets stored.
  const int demande = port < 0 || port > 65535 ? 0 : port;
  auto ouverture = ouvrir_ecoute(runtime.adresse_ecoute, demande);
  if (const auto* erreur = std::get_if<std::string>(&ouverture)) return CommandResult::erreur(*erreur);
  const Ecoute ecoute = std::get<Ecoute>(ouverture);

  // Listening on one address only (tests): that address is the one to give out.
  const std::string ip = runtime.adresse_ecoute == "0.0.0.0" ? detecter_ip_locale() : runtime.adresse_ecoute;
  {
    const std::lock_guard<std::mutex> garde(*runtime.verrou);
    runtime.etat->ip = ip;
    runtime.etat->port = ecoute.port;
  }
  // If the loop cannot be launched, en_marche is cleared again, so a failed start leaves the
  // server marked stopped.
  runtime.en_marche->store(true);
  if (const auto erreur = lancer_boucle_acceptation(runtime, ecoute.descripteur)) {
    runtime.en_marche->store(false);
    return CommandResult::erreur("Impossible de démarrer le serveur Wi-Fi local : " + *erreur);
  }
  return statut(runtime);
}

CommandResult arreter_serveur_wifi(WifiRuntime& runtime) {
  // This takes no lock and does not wait.
  runtime.en_marche->store(false);
  return CommandResult::rien();
}

CommandResult etat_serveur_wifi(WifiRuntime& runtime) { return statut(runtime); }

CommandResult maj_snapshot_wifi(WifiRuntime& runtime, const std::string& snapshot_json) {
  Json snapshot;
  try {
    // Unlike the start command, a bad snapshot here is reported to the caller, and the state is
    // left unchanged.
    snapshot = Json::parse(snapshot_json);
  } catch (const Json::exception& e) {
    return CommandResult::erreur(std::string("Snapshot JSON invalide : ") + e.what());
  }
  const std::lock_guard<std::mutex> garde(*runtime.verrou);
  appliquer_snapshot(*runtime.etat, std::move(snapshot));
  Json reponse = Json::object();
  reponse["ok"] = true;
  reponse["revision"] = runtime.etat->revision;
  return CommandResult::texte(texte_json(reponse));
}

CommandResult tirer_mutations_wifi(WifiRuntime& runtime) {
  const std::lock_guard<std::mutex> garde(*runtime.verrou);
  return CommandResult::texte(texte_json(tirer_mutations(*runtime.etat, maintenant_ms())));
}

CommandResult revoquer_session_wifi(WifiRuntime& runtime, const std::string& token) {
  const std::lock_guard<std::mutex> garde(*runtime.verrou);
  revoquer_session(*runtime.etat, token);
  return CommandResult::rien();
}

}  // namespace okapix::lan
