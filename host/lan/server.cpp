#include "host/lan/server.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/http/socket.hpp"
#include "host/http/statique.hpp"
#include "host/lan/api.hpp"
#include "host/lan/api_interne.hpp"
#include "host/lan/routes.hpp"
#include "host/platform/folders.hpp"
#include "host/platform/processus_courant.hpp"

namespace okapix::lan {

namespace {

struct Partage {
  std::shared_ptr<std::mutex> verrou;
  std::shared_ptr<WifiState> etat;
  std::shared_ptr<const LectureRessource> ressources;
  std::optional<std::filesystem::path> dossier_developpement;
  std::shared_ptr<http::CacheMorceaux> fichiers;  // the interface's files, compressed once
};

// Only the embedded interface goes to the LAN, unless a developer names a
// folder of interface files to serve after it.
std::optional<std::filesystem::path> dossier_developpement() {
  return platform::dossier_environnement(VARIABLE_DOSSIER_DEVELOPPEMENT);
}

http::ReponseHttp repondre(const http::Requete& requete, const Partage& partage) {
  // Before anything else: a browser that reached this server through a
  // domain name of another site (DNS rebinding) is told nothing.
  if (!http::hote_litteral(requete.hote)) {
    return {421, std::string(http::TYPE_TEXTE_UTF8), std::string(TEXTE_HOTE_REFUSE)};
  }
  const Route route = router(requete.methode, requete.chemin);
  switch (route) {
    case Route::Options:
      return {204, std::string(http::TYPE_TEXTE), ""};
    case Route::MethodeRefusee:
      return {405, std::string(http::TYPE_TEXTE), "Method Not Allowed"};
    case Route::Interface: {
      http::ReponseHttp reponse = http::repondre_interface(requete.chemin, partage.ressources.get(),
                                                                  partage.dossier_developpement, true,
                                                                  partage.fichiers.get());
      reponse.tete_seule = requete.methode == "HEAD";
      return reponse;
    }
    default: {
      ReponseApi api;
      if (const auto refus = refus_api(requete)) {
        api = interne::refus(refus->statut, refus->erreur);
      } else {
        const std::lock_guard<std::mutex> garde(*partage.verrou);
        api = traiter_api(*partage.etat, route, requete, maintenant_ms());
      }
      http::ReponseHttp reponse{api.statut, std::string(http::TYPE_JSON), {}};
      if (api.morceaux.empty()) reponse.corps = api.serialiser();
      else reponse.morceaux = std::move(api.morceaux);
      reponse.etiquette = std::move(api.etiquette);
      return reponse;
    }
  }
}

bool adresse_lan_valable(std::uint32_t ip) {
  const bool boucle = (ip >> 24) == 127;
  const bool nulle = ip == 0;
  const bool locale_lien = (ip >> 16) == ((169u << 8) | 254u);
  return !boucle && !nulle && !locale_lien;
}

}  // namespace

std::string detecter_ip_locale() {
  static constexpr std::array<const char*, 7> cibles{"192.168.1.1",   "192.168.0.1", "192.168.137.1", "192.168.43.1",
                                                     "10.0.0.1",      "172.16.0.1",  "8.8.8.8"};
  for (const char* cible : cibles) {
    const auto source = http::socket::ipv4_source_vers(cible);
    if (!source || !adresse_lan_valable(*source)) continue;
    std::string texte = http::socket::texte_ipv4(*source);
    if (!texte.empty()) return texte;
  }
  return "127.0.0.1";
}

std::variant<http::Ecoute, std::string> ouvrir_ecoute(const std::string& adresse, int port) {
  return http::ouvrir_ecoute(adresse, port == 0 ? PORT_PAR_DEFAUT : port, PORTS_ESSAYES, true,
                             "Impossible d'ouvrir le port Wi-Fi local");
}

std::optional<std::string> lancer_boucle_acceptation(const WifiRuntime& runtime, http::Descripteur ecoute) {
  // Snapshots and their texts are megabytes, allocated and freed by many
  // short threads: they must go back to the system at once.
  platform::rendre_grands_blocs();
  runtime.ecoute->boucles.fetch_add(1);
  const std::uint64_t generation = runtime.ecoute->generation.load();
  const Partage partage{runtime.verrou, runtime.etat, runtime.ressources, dossier_developpement(),
                         std::make_shared<http::CacheMorceaux>()};
  auto gerer = std::make_shared<const http::Gestionnaire>(
      [partage](const http::Requete& requete) { return repondre(requete, partage); });
  try {
    std::thread([ecoute = std::move(ecoute), en_marche = runtime.en_marche, suivi = runtime.ecoute, generation,
                 gerer, limites = runtime.limites]() mutable {
      http::servir(
          std::move(ecoute), [&] { return en_marche->load() && suivi->generation.load() == generation; }, gerer,
          limites);
      suivi->boucles.fetch_sub(1);
    }).detach();
  } catch (const std::system_error& e) {
    runtime.ecoute->boucles.fetch_sub(1);
    return e.code().message();
  }
  return std::nullopt;
}

}  // namespace okapix::lan
