#include "host/http/statique.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "host/base/texte.hpp"
#include "host/http/mime.hpp"

namespace okapix::http {

std::optional<Ressource> charger_ressource(std::string_view chemin, const LectureRessource* embarquees,
                                           const std::optional<std::filesystem::path>& dossier_secours) {
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
  if (chemin.find("..") != std::string_view::npos) return std::nullopt;
  const std::string type(type_contenu(chemin));
  if (embarquees != nullptr && *embarquees) {
    std::string cle(1, '/');  // the table is keyed from the root: "/index.html"
    cle.append(chemin);
    if (auto contenu = (*embarquees)(cle)) return Ressource{std::move(*contenu), type};
  }
  if (chemin.empty() || !dossier_secours) return std::nullopt;
  const std::filesystem::path fichier = *dossier_secours / std::string(chemin);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fichier, ec)) return std::nullopt;
  std::ifstream flux(fichier, std::ios::binary);
  if (!flux) return std::nullopt;
  std::string contenu((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
  if (flux.bad()) return std::nullopt;
  return Ressource{std::move(contenu), type};
}

bool est_route_index(std::string_view chemin) {
  return chemin == "/" || chemin == "/rejoindre-equipe" || chemin.starts_with("/rejoindre-equipe/");
}

std::string inserer_marqueur(std::string_view page) {
  const std::string texte = host::utf8_valide(page);
  constexpr std::string_view fin_head = "</head>";
  std::string sortie;
  std::size_t debut = 0;
  std::size_t position = texte.find(fin_head);
  if (position == std::string::npos) return std::string(MARQUEUR_COLLABORATEUR) + texte;
  sortie.reserve(texte.size() + MARQUEUR_COLLABORATEUR.size() * 2);
  while (position != std::string::npos) {
    sortie.append(texte, debut, position - debut);
    sortie += MARQUEUR_COLLABORATEUR;
    sortie += fin_head;
    debut = position + fin_head.size();
    position = texte.find(fin_head, debut);
  }
  sortie.append(texte, debut, std::string::npos);
  return sortie;
}


MorceauPartage CacheMorceaux::partager(const std::string& cle, std::string contenu) {
  const std::lock_guard<std::mutex> garde(verrou_);
  auto& morceau = morceaux_[cle];
  if (morceau && morceau->texte() == contenu) return morceau;
  if (morceaux_.size() > CAPACITE) {
    morceaux_.clear();
    return morceaux_[cle] = std::make_shared<const Morceau>(std::move(contenu));
  }
  morceau = std::make_shared<const Morceau>(std::move(contenu));
  return morceau;
}

ReponseHttp repondre_interface(std::string_view chemin, const LectureRessource* embarquees,
                               const std::optional<std::filesystem::path>& dossier_secours, bool avec_marqueur,
                               CacheMorceaux* cache) {
  const auto trouve = [cache](std::string cle, std::string type, std::string contenu) {
    ReponseHttp reponse{200, std::move(type), {}};
    if (cache == nullptr) reponse.corps = std::move(contenu);
    else reponse.morceaux = {cache->partager(cle, std::move(contenu))};
    return reponse;
  };
  if (!est_route_index(chemin)) {
    const std::size_t barre = chemin.rfind('/');
    const std::string_view segment = barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
    if (segment.find('.') != std::string_view::npos) {
      auto ressource = charger_ressource(chemin, embarquees, dossier_secours);
      if (!ressource) return {404, std::string(TYPE_TEXTE), "Not Found"};
      return trouve(std::string(chemin), std::move(ressource->type_contenu), std::move(ressource->contenu));
    }
  }
  auto index = charger_ressource("index.html", embarquees, dossier_secours);
  if (!index) return {404, std::string(TYPE_TEXTE), "index.html introuvable"};
  if (!avec_marqueur) return trouve("/index.html", std::string(TYPE_HTML), std::move(index->contenu));
  // Keyed apart from "/index.html", which is sent without the marker.
  return trouve("", std::string(TYPE_HTML), inserer_marqueur(index->contenu));
}

}  // namespace okapix::http
