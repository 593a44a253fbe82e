// okapix-folkora: one window showing the embedded user interface and answering
// its native commands; --navigateur serves the same interface on 127.0.0.1 for
// a machine without a display. The window is the system's web view where one
// is built in (GTK on Linux, host/platform/fenetre_principale) or, on Windows
// and with --fenetre-navigateur, a browser in application mode whose bridge is
// loopback HTTP.
#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "host/app_config.hpp"
#include "host/commands/commands.hpp"
#include "host/commands/serveur_seul.hpp"
#include "host/commands/wifi.hpp"
#include "host/http/navigateur.hpp"
#include "host/http/pont_http.hpp"
#include "host/lan/runtime.hpp"
#include "host/platform/aleatoire.hpp"
#include "host/platform/fenetre_navigateur.hpp"
#include "host/platform/fenetre_principale.hpp"
#include "host/platform/folders.hpp"
#include "host/platform/mises_a_jour.hpp"
#include "host/platform/process.hpp"
#include "host/platform/processus_courant.hpp"
#include "host/shared_state.hpp"

namespace {

using okapix::host::AppContext;

constexpr std::uint16_t PORT_NAVIGATEUR_DEFAUT = 4173;
constexpr std::size_t PILE_CONTEXTE = 8 * 1024 * 1024;
// After an update's installer was started: how long the page's last answers,
// the LAN server and the browser window each get to finish.
constexpr std::chrono::seconds DELAI_FERMETURE{10};

[[noreturn]] void arreter(const std::string& message, int code = 1) {
  okapix::platform::montrer_erreur(message);
  std::exit(code);
}

struct Options {
  bool automation = false;
  bool navigateur = false;
  bool fenetre_navigateur = false;
  std::optional<std::uint16_t> port;
};

constexpr const char* USAGE =
    "Usage : okapix-folkora [--automation] [--navigateur [--port N]]\n"
    "OKAPIX Folkora Pro, gestion d'une troupe folklorique hors ligne ; sans option, ouvre la fenêtre.\n"
    "  --automation        pilotage par WebDriver (tests)\n"
    "  --navigateur        sans fenêtre : sert l'interface sur http://127.0.0.1:N/\n"
    "  --fenetre-navigateur  fenêtre ouverte dans un navigateur en mode application (Chromium, Edge)\n"
    "  --port N            port du mode navigateur (0 à 65535, 0 = libre ; défaut 4173)\n"
    "                      ou de la fenêtre navigateur (défaut 4180, fixe : les données y sont liées)\n"
    "  --serveur-seul ...  serveur de partage Wi-Fi sans fenêtre (tests ; voir host/commands/serveur_seul.hpp)\n"
    "  -h, --help          affiche cette aide\n";

// The help, with where this system keeps the data.
std::string aide() { return USAGE + std::string(okapix::platform::aide_emplacements()); }

Options lire_options(int argc, char** argv) {
  Options options;
  bool port_donne = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--automation") {
      options.automation = true;
    } else if (argument == "--navigateur") {
      options.navigateur = true;
    } else if (argument == "--fenetre-navigateur") {
      options.fenetre_navigateur = true;
    } else if (argument == "--port" && i + 1 < argc) {
      const std::string_view valeur = argv[++i];
      unsigned port = 0;
      const auto [fin, erreur] = std::from_chars(valeur.data(), valeur.data() + valeur.size(), port);
      if (erreur != std::errc() || fin != valeur.data() + valeur.size() || port > 65535) {
        arreter("Port invalide : « " + std::string(valeur) + " » (nombre de 0 à 65535 attendu).\n", 2);
      }
      options.port = static_cast<std::uint16_t>(port);
      port_donne = true;
    } else if (argument == "--help" || argument == "-h") {
      okapix::platform::montrer_texte(aide());
      std::exit(0);
    } else {
      arreter("Option inconnue : « " + std::string(argument) + " ».\n" + aide(), 2);
    }
  }
  if (port_donne && !options.navigateur && !options.fenetre_navigateur) {
    arreter("--port ne s'emploie qu'avec --navigateur ou --fenetre-navigateur.\n" + aide(), 2);
  }
  if (options.navigateur && options.fenetre_navigateur) {
    arreter("--navigateur et --fenetre-navigateur s'excluent.\n" + aide(), 2);
  }
  return options;
}

struct TacheContexte {
  std::variant<AppContext, std::string> resultat = std::string("contexte non construit");
};

void* construire_contexte(void* donnees) {
  auto* tache = static_cast<TacheContexte*>(donnees);
  try {
    tache->resultat = okapix::host::construire_contexte();
  } catch (const std::exception& e) {
    tache->resultat = std::string(e.what());
  }
  return nullptr;
}

// Builds the application context on a thread with an 8 MiB stack and waits for it.
AppContext contexte_sur_pile_8mio() {
  pthread_attr_t attributs;
  if (pthread_attr_init(&attributs) != 0) arreter("unable to create thread with 8MiB stack");
  struct Garde {
    pthread_attr_t* a;
    ~Garde() { pthread_attr_destroy(a); }
  } garde{&attributs};
  TacheContexte tache;
  pthread_t fil;
  if (pthread_attr_setstacksize(&attributs, PILE_CONTEXTE) != 0 ||
      pthread_create(&fil, &attributs, construire_contexte, &tache) != 0) {
    arreter("unable to create thread with 8MiB stack");
  }
  pthread_join(fil, nullptr);
  if (auto* erreur = std::get_if<std::string>(&tache.resultat)) {
    arreter("Erreur au démarrage de l'application OKAPIX : contexte de l'application invalide : " + *erreur);
  }
  return std::get<AppContext>(std::move(tache.resultat));
}

// Extra browser arguments from the environment (tests: a debugging port),
// separated by spaces.
std::vector<std::string> arguments_environnement(const char* nom) {
  std::vector<std::string> arguments;
  const char* valeur = std::getenv(nom);
  std::string_view reste = valeur != nullptr ? valeur : "";
  while (!reste.empty()) {
    const auto debut = reste.find_first_not_of(' ');
    if (debut == std::string_view::npos) break;
    reste.remove_prefix(debut);
    const auto fin = std::min(reste.find(' '), reste.size());
    arguments.emplace_back(reste.substr(0, fin));
    reste.remove_prefix(fin);
  }
  return arguments;
}

// How a browser window's run ends: its browser closed (with its exit code),
// or the program was asked to end (an update's installer was started).
// Shared with the threads that report either.
class FinFenetre {
 public:
  void navigateur_ferme(int code) {
    {
      const std::lock_guard<std::mutex> garde(verrou_);
      code_navigateur_ = code;
    }
    changement_.notify_all();
  }
  void fermeture_demandee() {
    {
      const std::lock_guard<std::mutex> garde(verrou_);
      fermeture_ = true;
    }
    changement_.notify_all();
  }
  // Until one of them happens; the browser's exit code when it closed first.
  std::optional<int> attendre() {
    std::unique_lock<std::mutex> garde(verrou_);
    changement_.wait(garde, [this] { return code_navigateur_ || fermeture_; });
    return fermeture_ ? std::nullopt : code_navigateur_;
  }
  // Whether the browser closed within `delai`.
  bool attendre_navigateur(std::chrono::milliseconds delai) {
    std::unique_lock<std::mutex> garde(verrou_);
    return changement_.wait_for(garde, delai, [this] { return code_navigateur_.has_value(); });
  }

 private:
  std::mutex verrou_;
  std::condition_variable changement_;
  std::optional<int> code_navigateur_;
  bool fermeture_ = false;
};

// Lives exactly as long as the bridge's server and every request it is still
// answering: the handler that holds it is kept by the accept thread and by
// each connection's thread until that connection's answer is written.
class TemoinReponses {
 public:
  ~TemoinReponses() { fin_.set_value(); }
  std::future<void> fin() { return fin_.get_future(); }

 private:
  std::promise<void> fin_;
};

// The LAN server stops accepting; its loop closes its listener within one
// poll period (bounded wait, as a restart of the server does).
void arreter_serveur_lan(okapix::lan::WifiRuntime& wifi) {
  okapix::host::arreter_serveur_wifi(wifi);
  const auto limite = std::chrono::steady_clock::now() + DELAI_FERMETURE;
  while (wifi.ecoute->boucles.load() > 0 && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The browser window: the interface and the bridge on 127.0.0.1:port, the
// browser opened on it with the launch's token in the address's fragment
// (never sent to the server, never in a cookie); ends when the browser does,
// or once an update's installer was started: then the page gets its answer,
// the bridge and the LAN server stop and the browser is asked to close, so
// that the installer finds the program's files free.
int executer_fenetre_navigateur(okapix::host::ContexteCommandes& commandes, std::uint16_t port) {
  const std::string prefixe = "Erreur au démarrage de l'application OKAPIX : ";
  auto jeton = okapix::platform::jeton_aleatoire();
  if (!jeton) arreter(prefixe + "source d'aléa du système indisponible");
  auto fin = std::make_shared<FinFenetre>();
  commandes.maj.demander_fermeture = [fin] { fin->fermeture_demandee(); };
  auto temoin = std::make_shared<TemoinReponses>();
  auto reponses_ecrites = temoin->fin();
  // The handler holds the witness without using it: its lifetime is the signal.
  auto demarrage = okapix::http::ServeurFenetre::demarrer(
      port, *jeton,
      [&commandes, temoin = std::move(temoin)](std::string_view message,
                                               std::function<void(okapix::host::Resultat)> repondre) {
        okapix::host::executer_message_differe(commandes, message, std::move(repondre));
      });
  if (const auto* erreur = std::get_if<std::string>(&demarrage)) {
    // Another port would be another origin, with none of the page's data.
    arreter(prefixe + "l'adresse de la fenêtre, 127.0.0.1:" + std::to_string(port) +
            ", est déjà prise (" + *erreur + "). OKAPIX Folkora Pro est peut-être déjà ouvert ; "
            "sinon, fermez le programme qui occupe ce port.");
  }
  auto serveur = std::get<std::unique_ptr<okapix::http::ServeurFenetre>>(std::move(demarrage));
  const std::string origine = okapix::http::origine_fenetre(serveur->port());
  std::cout << "Fenêtre servie sur " << origine << "/" << std::endl;

  okapix::platform::DemandeNavigateur demande;
  demande.adresse = origine + "/#jeton=" + *jeton;
  demande.profil = okapix::platform::dossier_donnees_webview() / "fenetre";
  if (const char* programme = std::getenv("OKAPIX_NAVIGATEUR"); programme != nullptr && *programme != '\0') {
    demande.programme = programme;
  }
  demande.arguments_supplementaires = arguments_environnement("OKAPIX_NAVIGATEUR_ARGUMENTS");
  auto ouverture = okapix::platform::ouvrir_navigateur(demande);
  if (const auto* erreur = std::get_if<std::string>(&ouverture)) arreter(prefixe + *erreur);
  // Shared with the thread that follows it, which may outlive this function
  // when the browser does not close when asked.
  auto navigateur = std::make_shared<okapix::platform::ProcessusNavigateur>(
      std::move(std::get<okapix::platform::NavigateurOuvert>(ouverture).processus));
  try {
    std::thread([navigateur, fin] { fin->navigateur_ferme(navigateur->attendre()); }).detach();
  } catch (const std::exception&) {
    // No thread to follow it: the window then ends only with its browser.
    return navigateur->attendre();
  }

  if (const auto code = fin->attendre()) return *code;
  serveur.reset();
  if (reponses_ecrites.wait_for(DELAI_FERMETURE) != std::future_status::ready) {
    std::cerr << "Fermeture : des réponses de la fenêtre sont restées en cours." << std::endl;
  }
  arreter_serveur_lan(commandes.wifi);
  navigateur->fermer();
  if (!fin->attendre_navigateur(DELAI_FERMETURE)) {
    std::cerr << "Fermeture : le navigateur ne s'est pas fermé ; sa fenêtre reste ouverte." << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Start-up timings count from here (plus what /proc says came before main).
  auto mesure = okapix::platform::commencer_mesure_demarrage();

  // The LAN server's own mode takes every following argument for itself.
  const bool serveur_seul = argc > 1 && std::string_view(argv[1]) == "--serveur-seul";
  const Options options = serveur_seul ? Options{} : lire_options(argc, argv);

  // 1. Shared state of the Wi-Fi sharing server, created once before anything else.
  okapix::host::EtatsPartages etats;
  if (!etats.enregistrer(std::make_shared<okapix::lan::WifiRuntime>())) {
    arreter("état partagé WifiRuntime déjà enregistré");
  }

  if (serveur_seul) {
    okapix::platform::ignorer_tube_rompu();
    return okapix::host::executer_serveur_seul(*etats.obtenir<okapix::lan::WifiRuntime>(),
                                              std::vector<std::string>(argv + 2, argv + argc), std::cin, std::cout);
  }

  // 2. The command dispatcher and what its handlers reach. The program's file is
  // resolved now, once: after an update has been renamed over it, the system's
  // link to it names a deleted file.
  auto programme = okapix::platform::programme_courant();
  okapix::host::ContexteCommandes commandes{
      *etats.obtenir<okapix::lan::WifiRuntime>(),
      {},
      [] { return okapix::platform::dossier_documents(); },
      {okapix::platform::ouvrir_fichier, okapix::platform::ouvrir_adresse},
      {},
  };

  // 3. The application context, built on its own 8 MiB stack.
  const AppContext contexte = contexte_sur_pile_8mio();
  commandes.prefixes_autorises = okapix::host::prefixes_adresses_autorisees(contexte.config.editeur);
  commandes.maj = okapix::host::options_maj_application(contexte.config, std::move(programme));

  if (options.navigateur) {
    const auto port = options.port.value_or(PORT_NAVIGATEUR_DEFAUT);
    const std::string erreur = okapix::http::servir_interface(port);
    arreter("Erreur au démarrage de l'application OKAPIX : serveur local impossible sur 127.0.0.1:" +
            std::to_string(port) + " : " + erreur);
  }
  if (options.fenetre_navigateur || !okapix::platform::vue_web_integree()) {
    return executer_fenetre_navigateur(commandes, options.port.value_or(okapix::host::PORT_FENETRE_NAVIGATEUR));
  }

  // 4. The window, until it is closed.
  auto resultat = okapix::platform::lancer_fenetre_principale(
      {contexte,
       [&commandes](std::string_view message, std::function<void(okapix::host::Resultat)> repondre) {
         okapix::host::executer_message_differe(commandes, message, std::move(repondre));
       },
       options.automation, mesure, commandes.premier_ecran},
      argc, argv);
  if (auto* erreur = std::get_if<std::string>(&resultat)) {
    arreter("Erreur au démarrage de l'application OKAPIX : " + *erreur);
  }
  return std::get<int>(resultat);
}
