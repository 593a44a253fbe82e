#include "host/app_config.hpp"

#include "host/assets/asset_table.hpp"

namespace okapix::host {

std::string politique_securite(const ReglagesEditeur& editeur, bool avec_websockets) {
  const std::string schema = SCHEMA_ASSETS;
  std::string connect = "connect-src 'self' https://" + editeur.hote_site + " https://" + editeur.hote_site_www +
                        " ipc: http://ipc.localhost https://ipc.localhost http://" + schema + ".localhost https://" +
                        schema + ".localhost " + schema + ": http://127.0.0.1:* http://localhost:*";
  if (avec_websockets) connect += " ws://127.0.0.1:* ws://localhost:*";
  return "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; img-src 'self' data: blob:; "
         "font-src 'self' data:; " +
         connect;
}

std::vector<std::string> prefixes_adresses_autorisees(const ReglagesEditeur& editeur) {
  return {"https://" + editeur.hote_messagerie + "/", "https://" + editeur.hote_site_www + "/"};
}

std::string adresse_page_initiale(const ProprietesFenetre& fenetre) {
  return std::string(SCHEMA_ASSETS) + "://" + HOTE_ASSETS + "/" + fenetre.page;
}

std::variant<AppContext, std::string> construire_contexte() {
  AppContext contexte;
  contexte.politique_fenetre = politique_securite(contexte.config.editeur, false);
  contexte.adresse_page = adresse_page_initiale(contexte.config.fenetre);
  const std::string page = "/" + contexte.config.fenetre.page;
  if (!lire_ressource(page)) return "page " + page + " absente des ressources embarquées";
  return contexte;
}

}  // namespace okapix::host
