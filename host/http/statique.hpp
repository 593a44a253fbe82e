#pragma once
// The built user interface over HTTP: files from the embedded asset table,
// the single-page addresses answered with index.html, and the collaborator
// marker the LAN server adds to that page.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/http/requete.hpp"

namespace okapix::http {

inline constexpr std::string_view MARQUEUR_COLLABORATEUR = R"(<meta name="okapix-wifi-host" content="1" />)";

// Embedded user-interface lookup, keyed like the asset table ("/index.html").
using LectureRessource = std::function<std::optional<std::string>(std::string_view chemin)>;

struct Ressource {
  std::string contenu;
  std::string type_contenu;
};

// Path -> bytes and content type: leading '/' removed, ".." refused, the
// embedded table first, then the file under `dossier_secours` when one is given.
std::optional<Ressource> charger_ressource(std::string_view chemin, const LectureRessource* embarquees,
                                           const std::optional<std::filesystem::path>& dossier_secours);

// "/", "/rejoindre-equipe" and everything under "/rejoindre-equipe/".
bool est_route_index(std::string_view chemin);

// The page (as UTF-8, invalid sequences replaced) with the marker before every
// "</head>", or in front of the page when it has none.
std::string inserer_marqueur(std::string_view page);

// Interface files as shared pieces, so that each is compressed once for as
// long as its content stays the same. Holds at most CAPACITE files (the
// interface has far fewer); past that it starts afresh.
class CacheMorceaux {
 public:
  static constexpr std::size_t CAPACITE = 256;
  MorceauPartage partager(const std::string& cle, std::string contenu);

 private:
  std::mutex verrou_;
  std::map<std::string, MorceauPartage> morceaux_;
};

// GET or HEAD of a path that is not an API route: index routes and addresses
// of the single-page interface get index.html (with the collaborator marker
// when `avec_marqueur`), file paths get the file. With a cache, a found file
// is answered from it.
ReponseHttp repondre_interface(std::string_view chemin, const LectureRessource* embarquees,
                               const std::optional<std::filesystem::path>& dossier_secours,
                               bool avec_marqueur = true, CacheMorceaux* cache = nullptr);

}  // namespace okapix::http
