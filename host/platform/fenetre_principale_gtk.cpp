// The main window on Linux: the GTK shell (webview_gtk) given the
// application's window settings, the embedded files and the bridge; messages
// go to the terminal the program was started from.
#include <iostream>
#include <optional>
#include <string>

#include "host/assets/asset_table.hpp"
#include "host/http/mime.hpp"
#include "host/platform/fenetre_principale.hpp"
#include "host/platform/mesure_demarrage.hpp"
#include "host/platform/webview_gtk.hpp"

namespace okapix::platform {

namespace {

// Tells the page that start-up is being measured, so that it reports its first screen.
constexpr const char* SCRIPT_MESURE_DEMARRAGE =
    "Object.defineProperty(window, '__OKAPIX_MESURE_DEMARRAGE__', "
    "{ value: true, writable: false, configurable: false, enumerable: false });";

// The window's properties, taken from the application's configuration.
ProprietesShell proprietes_shell(const host::AppContext& contexte, bool automation) {
  const auto& identite = contexte.config.identite;
  const auto& fenetre = contexte.config.fenetre;
  ProprietesShell p;
  p.nom_programme = identite.nom_paquet;
  p.nom_application = identite.nom;
  p.version = identite.version;
  p.titre = fenetre.titre;
  p.largeur = fenetre.largeur;
  p.hauteur = fenetre.hauteur;
  p.largeur_min = fenetre.largeur_min;
  p.hauteur_min = fenetre.hauteur_min;
  p.redimensionnable = fenetre.redimensionnable;
  p.decoree = fenetre.decoree;
  p.visible = fenetre.visible;
  p.schema = host::SCHEMA_ASSETS;
  p.adresse_page = contexte.adresse_page;
  // Only the embedded pages may call native commands.
  p.prefixe_pages = std::string(host::SCHEMA_ASSETS) + "://" + host::HOTE_ASSETS + "/";
  p.politique_securite = contexte.politique_fenetre;
  p.chemin_icone = "/icon-256.png";
  p.automation = automation;
  return p;
}

// A path of the window's scheme: the embedded file, its ".html" page or the
// single-page index.
std::optional<FichierShell> fichier_embarque(std::string_view chemin) {
  const auto cle = host::resoudre_chemin(chemin);
  if (!cle) return std::nullopt;
  auto contenu = host::lire_ressource(*cle);
  if (!contenu) return std::nullopt;
  return FichierShell{std::move(*contenu), std::string(http::type_contenu(*cle))};
}

}  // namespace

std::optional<MesureDemarrage> commencer_mesure_demarrage() {
  std::optional<MesureDemarrage> mesure;
  if (mesure_demarrage_demandee()) mesure.emplace(MesureDemarrage::Horloge::now());
  return mesure;
}

std::variant<int, std::string> lancer_fenetre_principale(const DemandeFenetrePrincipale& demande, int& argc,
                                                         char**& argv) {
  RappelsShell rappels{fichier_embarque, demande.message, {}, host::navigation_autorisee};
  auto proprietes = proprietes_shell(demande.contexte, demande.automation);
  if (auto& mesure = demande.mesure) {
    rappels.etape = [&mesure](EtapeFenetre etape) {
      if (etape == EtapeFenetre::Affichee) mesure->fenetre_montree();
      if (etape == EtapeFenetre::PageChargee) mesure->page_chargee();
    };
    demande.premier_ecran = [&mesure] {
      if (auto ligne = mesure->premier_ecran()) std::cerr << *ligne << std::endl;
    };
    proprietes.script_page = SCRIPT_MESURE_DEMARRAGE;
  }
  return lancer_fenetre(proprietes, rappels, argc, argv);
}

std::string_view aide_emplacements() {
  return "Données : ~/.local/share/okapix-folkora (ou OKAPIX_DATA_DIR) ; documents : ~/Documents/OKAPIX Folkora "
         "Pro.\n";
}

void montrer_texte(std::string_view texte) { std::cout << texte << std::flush; }

void montrer_erreur(std::string_view texte) {
  std::cerr << texte;
  if (!texte.ends_with('\n')) std::cerr << '\n';
  std::cerr << std::flush;
}

}  // namespace okapix::platform
