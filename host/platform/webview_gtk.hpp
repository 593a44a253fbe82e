#pragma once
// The desktop shell on Linux: one GTK3 window with a WebKitGTK view that loads
// the embedded assets through the okapix:// scheme and answers the page's
// native commands through a script-message channel.
#include <string>
#include <variant>

#include "host/app_config.hpp"
#include "host/commands.hpp"

namespace okapix::platform {

struct OptionsShell {
  bool automation = false;  // let WebKitWebDriver drive the window
};

// Runs the window until it is closed (or SIGINT/SIGTERM arrives). Answers the
// exit code, or the shell's error text when it cannot start.
std::variant<int, std::string> lancer_fenetre(const host::AppContext& contexte, host::ContexteCommandes& commandes,
                                              const OptionsShell& options, int& argc, char**& argv);

}  // namespace okapix::platform
