#pragma once
// Shared state of the LAN sharing server: created once at start-up, handed to
// every Wi-Fi command and to the server's threads. The running flag is read
// without the lock; everything else is touched only under `verrou`.
#include <atomic>
#include <memory>
#include <mutex>

namespace okapix::lan {

struct WifiState {
  // Filled by the LAN server (app_nom, app_version, tables, sessions, ...).
};

struct WifiRuntime {
  std::shared_ptr<std::atomic<bool>> en_marche = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::mutex> verrou = std::make_shared<std::mutex>();
  std::shared_ptr<WifiState> etat = std::make_shared<WifiState>();
};

}  // namespace okapix::lan
