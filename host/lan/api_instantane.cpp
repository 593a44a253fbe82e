// Snapshot and pull: the host's publish, the collaborators' read of
// everything, the status object and the host's pull.
#include "host/lan/api_interne.hpp"

#include <map>

#include "host/lan/etat_fichier.hpp"

namespace okapix::lan {

using namespace interne;

namespace {

const http::MorceauPartage& virgule() {
  static const http::MorceauPartage texte = std::make_shared<const http::Morceau>(",");
  return texte;
}

}  // namespace

namespace interne {

// The collaborators' read of everything: each register is serialised (and
// compressed, when asked) once while it stays unchanged, not once per request.
// The tag names the revision and the session's account, the one part of the
// answer that can change without a new revision (its first-access change),
// and this process's epoch: a revision number seen before a restart may come
// back with other data after it, and must not match.
ReponseApi instantane(WifiState& etat, const Requete& requete, std::int64_t maintenant) {
  auto resultat = authentifier_session(etat, requete.jeton, maintenant);
  if (const auto* r = std::get_if<Refus>(&resultat)) return refus(r->statut, r->message);
  const auto& acceptee = std::get<SessionAcceptee>(resultat);
  const std::string compte = texte_json(compte_public(acceptee.compte));
  if (etat.epoque.empty()) etat.epoque = generer_jeton();
  std::string debut = R"({"ok":true,"revision":)" + std::to_string(etat.revision);
  debut += R"(,"structure":)" + texte_json(etat.structure);
  debut += R"(,"compte":)" + compte;
  debut += R"(,"tables":{)";
  ReponseApi reponse;
  reponse.morceaux.push_back(std::make_shared<const http::Morceau>(std::move(debut)));
  auto& cache = etat.cache_instantane;
  for (const auto& [nom, enregistrements] : etat.tables) {
    if (reponse.morceaux.size() > 1) reponse.morceaux.push_back(virgule());
    auto& texte = cache.tables[nom];
    if (!texte) texte = std::make_shared<const http::Morceau>(texte_json(Json(nom)) + ':' + texte_json(enregistrements));
    reponse.morceaux.push_back(texte);
  }
  if (!cache.fin) {
    cache.fin = std::make_shared<const http::Morceau>(R"(},"tombstones":)" + texte_json(liste(etat.tombstones)) + '}');
  }
  reponse.morceaux.push_back(cache.fin);
  reponse.etiquette = '"' + std::to_string(etat.revision) + '-' + empreinte_jeton(etat.epoque + compte).substr(0, 16) + '"';
  return reponse;
}

}  // namespace interne

void appliquer_snapshot(WifiState& etat, Json snapshot) {
  if (!snapshot.is_object()) snapshot = Json::object();
  // The member when present, moved out of the snapshot (null otherwise).
  const auto prendre = [&snapshot](std::string_view cle) -> Json {
    const auto it = snapshot.find(cle);
    return it == snapshot.end() ? Json() : std::move(*it);
  };
  if (Json v = prendre("app_nom"); v.is_string()) etat.app_nom = v.get<std::string>();
  if (Json v = prendre("app_version"); v.is_string()) etat.app_version = v.get<std::string>();
  if (Json v = prendre("identifiant_paquet"); v.is_string()) etat.identifiant_paquet = v.get<std::string>();
  if (Json v = prendre("structure"); v.is_object()) etat.structure = std::move(v);
  if (Json v = prendre("comptes"); v.is_array() && !etat.comptes_modifies) {
    etat.comptes.assign(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    for (Json& session : etat.sessions) {
      const std::string compte_id = texte_membre(session, "compte_id");
      const auto compte = std::find_if(etat.comptes.begin(), etat.comptes.end(),
                                       [&](const Json& c) { return membre(c, "id") == compte_id; });
      if (compte == etat.comptes.end() || !est_actif(*compte)) session["revoquee"] = true;
    }
  }
  if (Json v = prendre("invitations"); v.is_array() && !etat.invitations_modifiees) {
    etat.invitations.assign(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
  }
  if (Json v = prendre("tables"); v.is_object()) {
    std::map<std::string, Json> tables;
    for (auto& [nom, contenu] : v.items()) tables[nom] = std::move(contenu);
    // Accepted changes stay visible until the host has taken them.
    for (const Json& m : etat.mutations) poser_mutation(tables, m);
    etat.tables = std::move(tables);
  }
  if (Json v = prendre("tombstones"); v.is_array()) {
    etat.tombstones.assign(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
  }
  etat.cache_instantane = {};
  ++etat.revision;
}

Json etat_json(const WifiState& etat, bool actif, std::int64_t maintenant) {
  Json corps = Json::object();
  corps["actif"] = actif;
  corps["ip"] = etat.ip;
  corps["port"] = etat.port;
  corps["url_base"] = actif ? "http://" + etat.ip + ":" + std::to_string(etat.port) : std::string();
  corps["sessions"] = sessions_actives(etat, maintenant);
  corps["revision"] = etat.revision;
  return corps;
}

Json tirer_mutations(WifiState& etat, std::int64_t maintenant) {
  Json corps = Json::object();
  corps["mutations"] = liste(etat.mutations);
  const bool tirees = !etat.mutations.empty();
  etat.mutations.clear();
  // The file keeps the queue until the host has it: saved without it, so
  // that a restart does not hand the same changes over twice.
  if (tirees) enregistrer_etat(etat);
  corps["comptes_maj"] = etat.comptes_modifies ? liste(etat.comptes) : Json();
  etat.comptes_modifies = false;
  corps["invitations_maj"] = etat.invitations_modifiees ? liste(etat.invitations) : Json();
  etat.invitations_modifiees = false;
  corps["sessions"] = sessions_actives(etat, maintenant);
  corps["revision"] = etat.revision;
  return corps;
}

}  // namespace okapix::lan
