#pragma once
// The program's own window, as each system has it, and how the program speaks
// to the user outside it. Linux: a GTK3 window with a WebKitGTK view
// (webview_gtk) showing the embedded pages on the program's own scheme.
// Windows: no web view is built in; the browser window (fenetre_navigateur) is
// the window, and the program, which has no console of its own, shows what the
// user must read in a message box.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/app_config.hpp"
#include "host/base/resultat.hpp"
#include "host/platform/mesure_demarrage.hpp"

namespace okapix::platform {

// One bridge message (a JSON text) and the way to answer it, exactly once, at
// once or later from any thread.
using MessagePont = std::function<void(std::string_view message, std::function<void(host::Resultat)> repondre)>;

struct DemandeFenetrePrincipale {
  const host::AppContext& contexte;
  MessagePont message;
  bool automation = false;  // let WebDriver drive the window (tests)
  // The start-up timings, when measured (commencer_mesure_demarrage).
  std::optional<MesureDemarrage>& mesure;
  // The command table's hook for the page's report of its first painted
  // screen; the window sets it while start-up is measured.
  std::function<void()>& premier_ecran;
};

// Start-up timings of the built-in window (OKAPIX_MESURE_DEMARRAGE=1),
// counted from this call, which is the first thing main does; nothing when not
// asked for, or where the program has no window of its own to measure.
std::optional<MesureDemarrage> commencer_mesure_demarrage();

// Runs the window built into this system's program until it is closed: its
// exit code, or the French reason it could not start. Only where
// vue_web_integree() is true; elsewhere the browser window is the window.
std::variant<int, std::string> lancer_fenetre_principale(const DemandeFenetrePrincipale& demande, int& argc,
                                                         char**& argv);

// The help's last line: where this system's program keeps its data and the
// documents it saves.
std::string_view aide_emplacements();

// Text the user asked for (the help): on the output the program was started
// with; Windows' program, started from no console, shows it in a message box.
void montrer_texte(std::string_view texte);

// Why the program stops, in French: on the error output; on Windows also in
// a message box, since a program started from its shortcut has no console.
void montrer_erreur(std::string_view texte);

}  // namespace okapix::platform
