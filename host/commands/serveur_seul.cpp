#include "host/commands/serveur_seul.hpp"

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "host/base/chemin.hpp"
#include "host/commands/wifi.hpp"

namespace okapix::host {

namespace {

using lan::Json;
using lan::WifiRuntime;

// `chemin` is UTF-8, as the arguments and input lines are.
std::optional<std::string> lire_fichier(const std::string& chemin) {
  std::ifstream flux(chemin_texte(chemin), std::ios::binary);
  if (!flux) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
}

std::string erreur_json(const std::string& message) {
  Json corps = Json::object();
  corps["ok"] = false;
  corps["erreur"] = message;
  return corps.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One line per answer: a JSON text as is, nothing as {"ok":true}, an error as
// {"ok":false,"erreur":...}.
std::string en_ligne(const Resultat& resultat) {
  if (resultat.est_erreur()) return erreur_json(resultat.valeur());
  if (resultat.est_rien()) return R"({"ok":true})";
  return resultat.valeur();
}

constexpr const char* AIDE =
    "Usage : okapix-lan-serveur [--port N] [--instantane FICHIER.json] [--etat DOSSIER] [--boucle-locale]\n"
    "Serveur de partage Wi-Fi d'OKAPIX Folkora Pro, sans fenêtre. Affiche son état sur une ligne JSON,\n"
    "puis répond à une commande par ligne lue sur l'entrée standard (une ligne JSON par réponse).\n"
    "  --port N                 port d'écoute (0 à 65535 ; 0 = un port libre)\n"
    "  --instantane FICHIER     instantané des données à partager (JSON)\n"
    "  --etat DOSSIER           dossier du fichier d'état du serveur\n"
    "  --boucle-locale          n'écoute que sur 127.0.0.1\n"
    "  -h, --help               affiche cette aide\n"
    "Commandes : etat, tirer, confirmer OP_UUID..., publier FICHIER.json, publier-partiel FICHIER.json,\n"
    "revoquer JETON, arreter\n"
    "(la fin de l'entrée arrête aussi le serveur).\n";

}  // namespace

int executer_serveur_seul(WifiRuntime& runtime, const std::vector<std::string>& arguments, std::istream& entree,
                          std::ostream& sortie) {
  int port = 0;
  std::string instantane;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const bool a_valeur = i + 1 < arguments.size();
    if (a == "--port" && a_valeur) {
      try {
        port = std::stoi(arguments[++i]);
      } catch (const std::exception&) {
        port = -1;
      }
      if (port < 0 || port > 65535) {
        sortie << erreur_json("Port invalide : " + arguments[i]) << std::endl;
        return 2;
      }
    } else if (a == "--instantane" && a_valeur) {
      instantane = arguments[++i];
    } else if (a == "--etat" && a_valeur) {
      runtime.etat->dossier_donnees = chemin_texte(arguments[++i]);
    } else if (a == "--boucle-locale") {
      runtime.adresse_ecoute = "127.0.0.1";
    } else if (a == "--help" || a == "-h") {
      sortie << AIDE;
      return 0;
    } else if (a != "--serveur-seul") {
      sortie << erreur_json("Argument inconnu : " + a) << std::endl;
      return 2;
    }
  }

  std::string snapshot;
  if (!instantane.empty()) {
    const auto contenu = lire_fichier(instantane);
    if (!contenu) {
      sortie << erreur_json("Instantané illisible : " + instantane) << std::endl;
      return 2;
    }
    snapshot = *contenu;
  }
  const Resultat depart = demarrer_serveur_wifi(runtime, port, snapshot);
  sortie << en_ligne(depart) << std::endl;
  if (depart.est_erreur()) return 1;

  std::string ligne;
  while (std::getline(entree, ligne)) {
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    const std::size_t espace = ligne.find(' ');
    const std::string commande = ligne.substr(0, espace);
    const std::string argument = espace == std::string::npos ? std::string() : ligne.substr(espace + 1);
    if (commande.empty()) continue;
    if (commande == "arreter") break;
    if (commande == "tirer") {
      sortie << en_ligne(tirer_mutations_wifi(runtime)) << std::endl;
    } else if (commande == "confirmer") {
      std::vector<std::string> op_uuids;
      std::istringstream mots(argument);
      for (std::string op; mots >> op;) op_uuids.push_back(op);
      sortie << en_ligne(confirmer_mutations_wifi(runtime, op_uuids)) << std::endl;
    } else if (commande == "etat") {
      sortie << en_ligne(etat_serveur_wifi(runtime)) << std::endl;
    } else if (commande == "revoquer") {
      sortie << en_ligne(revoquer_session_wifi(runtime, argument)) << std::endl;
    } else if (commande == "publier") {
      const auto contenu = lire_fichier(argument);
      sortie << (contenu ? en_ligne(maj_snapshot_wifi(runtime, *contenu))
                         : erreur_json("Instantané illisible : " + argument))
             << std::endl;
    } else if (commande == "publier-partiel") {
      // The main device's incremental publish: only the members the file holds.
      const auto contenu = lire_fichier(argument);
      EnvoiSnapshot envoi;
      sortie << (contenu ? en_ligne(maj_snapshot_wifi_partiel(runtime, envoi, "fichier", *contenu, true))
                         : erreur_json("Instantané illisible : " + argument))
             << std::endl;
    } else {
      sortie << erreur_json("Commande inconnue : " + commande) << std::endl;
    }
  }
  sortie << en_ligne(arreter_serveur_wifi(runtime)) << std::endl;
  // Let the accept loop close its listener before the process ends.
  for (int essai = 0; essai < 100 && runtime.ecoute->boucles.load() > 0; ++essai) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

}  // namespace okapix::host
