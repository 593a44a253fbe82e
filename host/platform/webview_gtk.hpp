#pragma once
// The desktop shell on Linux: one GTK3 window with a WebKitGTK view that loads
// the pages of a custom scheme and hands the page's bridge messages to a
// callback. It decides nothing: the caller gives the window's properties, the
// scheme's files and the answer to each message.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/base/resultat.hpp"

namespace okapix::platform {

struct ProprietesShell {
  std::string nom_programme;    // program name for the system (and WebDriver)
  std::string nom_application;  // human-readable name
  std::string version;          // "major.minor.patch"
  std::string titre;
  int largeur = 0;
  int hauteur = 0;
  int largeur_min = 0;
  int hauteur_min = 0;
  bool redimensionnable = true;
  bool decoree = true;
  bool visible = true;
  std::string schema;              // custom scheme of the pages, e.g. "okapix"
  std::string adresse_page;        // first page loaded
  std::string prefixe_pages;       // the only pages that get the bridge and whose messages are answered
  std::string politique_securite;  // sent with every page of the scheme
  std::string chemin_icone;        // path of the window icon on the scheme
  bool automation = false;         // let WebKitWebDriver drive the window
  std::string script_page;         // more script injected at document start, after the bridge (may be empty)
};

struct FichierShell {
  std::string contenu;
  std::string type_contenu;
};

// Steps of the window's start, told each time they happen (the first load, later reloads).
enum class EtapeFenetre { Affichee, PageChargee };

struct RappelsShell {
  // The file for a path of the scheme ("/index.html"), nothing when absent.
  std::function<std::optional<FichierShell>(std::string_view chemin)> fichier;
  // The answer to one bridge message (a JSON text): a text, null or an error,
  // given through the callback, at once or later from any thread (the shell
  // brings it back to the window's loop before answering the page).
  std::function<void(std::string_view message, std::function<void(host::Resultat)> repondre)> message;
  // Optional: the window is on screen; the first page and its resources are loaded.
  std::function<void(EtapeFenetre)> etape;
  // Whether the view may load this address, in its page or in a frame. Unset,
  // only the pages under `prefixe_pages` may be shown. New windows are never opened.
  std::function<bool(std::string_view adresse)> navigation;
};

// Runs the window until it is closed (or SIGINT/SIGTERM arrives). Answers the
// exit code, or the shell's error text when it cannot start.
std::variant<int, std::string> lancer_fenetre(const ProprietesShell& proprietes, const RappelsShell& rappels,
                                              int& argc, char**& argv);

}  // namespace okapix::platform
