#include "host/app_config.hpp"

#include "host/assets/asset_table.hpp"

namespace okapix::host {

std::string politique_securite(const ReglagesEditeur& editeur) {
  // The pages reach their own origin (the embedded assets in the window, the LAN
  // server in a collaborator's browser) and the maker's site for the update
  // manifest; native services go through the bridge, not through connections.
  return "default-src 'self' 'unsafe-inline' data: blob:; img-src 'self' data: blob:; font-src 'self' data:; "
         "connect-src 'self' https://" +
         editeur.hote_site + " https://" + editeur.hote_site_www;
}

std::string prefixe_pages_application() { return std::string(SCHEMA_ASSETS) + "://" + HOTE_ASSETS + "/"; }

bool navigation_autorisee(std::string_view adresse) {
  return adresse.starts_with(prefixe_pages_application()) || adresse == "about:blank" || adresse == "about:srcdoc";
}

std::string dossier_application(const IdentiteApplication& identite) {
  std::string dossier;
  for (const char c : identite.nom) {
    const bool permis = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '_' || c == '-';
    if (permis) dossier.push_back(c);
  }
  const auto debut = dossier.find_first_not_of(' ');
  if (debut == std::string::npos) return "OKAPIX";
  return dossier.substr(debut, dossier.find_last_not_of(' ') - debut + 1);
}

std::vector<std::string> prefixes_adresses_autorisees(const ReglagesEditeur& editeur) {
  return {"https://" + editeur.hote_messagerie + "/", "https://" + editeur.hote_site_www + "/"};
}

std::string adresse_page_initiale(const ProprietesFenetre& fenetre) { return prefixe_pages_application() + fenetre.page; }

std::variant<AppContext, std::string> construire_contexte() {
  AppContext contexte;
  contexte.politique_fenetre = politique_securite(contexte.config.editeur);
  contexte.adresse_page = adresse_page_initiale(contexte.config.fenetre);
  const std::string page = "/" + contexte.config.fenetre.page;
  if (!lire_ressource(page)) return "page " + page + " absente des ressources embarquées";
  return contexte;
}

}  // namespace okapix::host
