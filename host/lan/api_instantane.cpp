// Snapshot and pull: the host's publish, the collaborators' read of
// everything, the status object and the host's pull.
#include "host/lan/api_interne.hpp"

#include <map>
#include <optional>
#include <set>

#include "host/lan/etat_fichier.hpp"

namespace okapix::lan {

using namespace interne;

namespace {

const http::MorceauPartage& virgule() {
  static const http::MorceauPartage texte = std::make_shared<const http::Morceau>(",");
  return texte;
}

const http::MorceauPartage& fin_liste() {
  static const http::MorceauPartage texte = std::make_shared<const http::Morceau>("]");
  return texte;
}

http::MorceauPartage morceau(std::string texte) { return std::make_shared<const http::Morceau>(std::move(texte)); }

std::string texte_fin(const WifiState& etat) {
  return R"(},"tombstones":)" + texte_json(liste(etat.tombstones)) + '}';
}

std::size_t nombre_blocs(const Json& liste, std::size_t par_bloc) { return (liste.size() + par_bloc - 1) / par_bloc; }

// Records [k * par_bloc, (k + 1) * par_bloc) as they stand in the list's text:
// joined by commas, with the comma before them unless they start the list.
std::string texte_bloc(const Json& liste, std::size_t k, std::size_t par_bloc) {
  const std::size_t debut = k * par_bloc;
  const std::size_t fin = std::min(liste.size(), debut + par_bloc);
  std::string texte;
  for (std::size_t i = debut; i < fin; ++i) {
    if (i > 0) texte += ',';
    texte += texte_json(liste[i]);
  }
  return texte;
}

// Writes what is missing of a register's text, then adds its pieces to the answer.
void ajouter_registre(WifiState::TexteRegistre& texte, const std::string& nom, const Json& contenu,
                      std::size_t par_bloc, std::vector<http::MorceauPartage>& morceaux) {
  if (!contenu.is_array()) {
    if (!texte.tete || texte.liste) texte = {morceau(texte_json(Json(nom)) + ':' + texte_json(contenu)), false, {}};
    morceaux.push_back(texte.tete);
    return;
  }
  if (!texte.tete || !texte.liste) texte = {morceau(texte_json(Json(nom)) + ":["), true, {}};
  morceaux.push_back(texte.tete);
  texte.blocs.resize(nombre_blocs(contenu, par_bloc));
  for (std::size_t k = 0; k < texte.blocs.size(); ++k) {
    if (!texte.blocs[k]) texte.blocs[k] = morceau(texte_bloc(contenu, k, par_bloc));
    morceaux.push_back(texte.blocs[k]);
  }
  morceaux.push_back(fin_liste());
}

// A publish replaces a register with `contenu`: the blocks already written
// whose text comes out the same keep their piece, and so the compressed form
// the answers share; the others are written now. Writing costs far less than
// compressing, and a publish usually gives back what the collaborators'
// changes already made of the register.
void reprendre_blocs(WifiState::TexteRegistre& texte, const Json& contenu, std::size_t par_bloc) {
  if (!texte.liste || !contenu.is_array()) {
    texte = {};
    return;
  }
  std::vector<http::MorceauPartage> blocs(nombre_blocs(contenu, par_bloc));
  for (std::size_t k = 0; k < std::min(blocs.size(), texte.blocs.size()); ++k) {
    if (!texte.blocs[k]) continue;
    std::string nouveau = texte_bloc(contenu, k, par_bloc);
    blocs[k] = nouveau == texte.blocs[k]->texte() ? std::move(texte.blocs[k]) : morceau(std::move(nouveau));
  }
  texte.blocs = std::move(blocs);
}

// The tombstones' text after a publish: kept when it comes out the same.
void reprendre_fin(WifiState& etat) {
  auto& fin = etat.cache_instantane.fin;
  if (!fin) return;
  std::string texte = texte_fin(etat);
  if (texte != fin->texte()) fin = morceau(std::move(texte));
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
    ajouter_registre(cache.tables[nom], nom, enregistrements, etat.fiches_par_bloc, reponse.morceaux);
  }
  if (!cache.fin) cache.fin = morceau(texte_fin(etat));
  reponse.morceaux.push_back(cache.fin);
  reponse.etiquette = '"' + std::to_string(etat.revision) + '-' + empreinte_jeton(etat.epoque + compte).substr(0, 16) + '"';
  return reponse;
}

}  // namespace interne

namespace interne {

int rang_statut(const Json& statut) {
  if (statut == "reservee") return 1;
  if (statut == "expiree" || statut == "consommee" || statut == "annulee") return 2;
  return 0;
}

bool changer_statut_invitation(WifiState& etat, Json& invitation, std::string_view statut) {
  invitation["statut"] = statut;
  const Json code = membre(invitation, "code");
  const auto change = std::find_if(etat.invitations_maj.begin(), etat.invitations_maj.end(),
                                   [&](const Json& c) { return membre(c, "code") == code; });
  if (change == etat.invitations_maj.end()) {
    Json nouveau = Json::object();
    nouveau["code"] = code;
    nouveau["statut"] = statut;
    etat.invitations_maj.push_back(std::move(nouveau));
    return true;
  }
  if (membre(*change, "statut") == statut || rang_statut(membre(*change, "statut")) > rang_statut(Json(statut))) {
    return false;
  }
  (*change)["statut"] = statut;
  return true;
}

void changer_acces(WifiState& etat, Json& compte, const std::string& sel, const std::string& pin,
                   const std::string& mot_de_passe) {
  Json change = Json::object();
  change["id"] = membre(compte, "id");
  change["sel_hex"] = sel;
  change["pin_hash_hex"] = pin;
  change["mot_de_passe_hash_hex"] = mot_de_passe;
  change["premier_acces"] = false;
  change["sel_hex_precedent"] = texte_membre(compte, "sel_hex");
  std::erase_if(etat.comptes_maj, [&](const Json& c) { return membre(c, "id") == change["id"]; });
  etat.comptes_maj.push_back(std::move(change));
  compte["sel_hex"] = sel;
  compte["pin_hash_hex"] = pin;
  compte["mot_de_passe_hash_hex"] = mot_de_passe;
  compte["premier_acces"] = false;
}

bool poser_changes(WifiState& etat) {
  const std::size_t avant = etat.comptes_maj.size() + etat.invitations_maj.size();
  // Credentials: laid over while the host's account still has the salt they
  // replaced. The new salt there means the host took them; any other salt,
  // or no such account, means the owner decided otherwise.
  std::erase_if(etat.comptes_maj, [&](const Json& change) {
    const auto compte = std::find_if(etat.comptes.begin(), etat.comptes.end(),
                                     [&](const Json& c) { return membre(c, "id") == membre(change, "id"); });
    if (compte == etat.comptes.end()) return true;
    const std::string sel_hote = texte_membre(*compte, "sel_hex");
    const bool pris = sel_hote == texte_membre(change, "sel_hex") &&
                      membre(*compte, "pin_hash_hex") == membre(change, "pin_hash_hex") &&
                      membre(*compte, "mot_de_passe_hash_hex") == membre(change, "mot_de_passe_hash_hex");
    if (pris || sel_hote != texte_membre(change, "sel_hex_precedent")) return true;
    for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "premier_acces"}) {
      (*compte)[cle] = membre(change, cle);
    }
    return false;
  });
  // Statuses: only forward, over every invitation of that code still behind.
  std::erase_if(etat.invitations_maj, [&](const Json& change) {
    const int rang = rang_statut(membre(change, "statut"));
    bool en_retard = false;
    for (Json& invitation : etat.invitations) {
      if (membre(invitation, "code") != membre(change, "code") || rang_statut(membre(invitation, "statut")) >= rang) {
        continue;
      }
      invitation["statut"] = membre(change, "statut");
      en_retard = true;
    }
    return !en_retard;
  });
  return etat.comptes_maj.size() + etat.invitations_maj.size() != avant;
}

}  // namespace interne

namespace {

// The owner's lists always win; the server's own changes are laid over them
// only where the owner has not decided otherwise. Sessions whose account is
// gone or no longer active end.
void prendre_listes(WifiState& etat, Json comptes, Json invitations) {
  bool listes = false;
  if (comptes.is_array()) {
    etat.comptes.assign(std::make_move_iterator(comptes.begin()), std::make_move_iterator(comptes.end()));
    listes = true;
  }
  if (invitations.is_array()) {
    etat.invitations.assign(std::make_move_iterator(invitations.begin()), std::make_move_iterator(invitations.end()));
    listes = true;
  }
  // Dropped changes leave the state file too: it holds credentials.
  if (listes && poser_changes(etat)) enregistrer_etat(etat);
  for (Json& session : etat.sessions) {
    const std::string compte_id = texte_membre(session, "compte_id");
    const auto compte = std::find_if(etat.comptes.begin(), etat.comptes.end(),
                                     [&](const Json& c) { return membre(c, "id") == compte_id; });
    if (compte == etat.comptes.end() || !est_actif(*compte)) session["revoquee"] = true;
  }
}

// The member when present, moved out of the snapshot (null otherwise).
Json prendre(Json& snapshot, std::string_view cle) {
  const auto it = snapshot.find(cle);
  return it == snapshot.end() ? Json() : std::move(*it);
}

void prendre_entete(WifiState& etat, Json& snapshot) {
  if (Json v = prendre(snapshot, "app_nom"); v.is_string()) etat.app_nom = v.get<std::string>();
  if (Json v = prendre(snapshot, "app_version"); v.is_string()) etat.app_version = v.get<std::string>();
  if (Json v = prendre(snapshot, "identifiant_paquet"); v.is_string()) etat.identifiant_paquet = v.get<std::string>();
  if (Json v = prendre(snapshot, "structure"); v.is_object()) etat.structure = std::move(v);
}

// Why a partial snapshot cannot be taken, or nothing when it can.
std::optional<std::string> refus_partiel(const WifiState& etat, const Json& partiel) {
  const std::string prefixe = "Instantané partiel refusé : ";
  if (!partiel.is_object()) return prefixe + "un objet JSON est attendu.";
  for (const auto& [cle, valeur] : partiel.items()) {
    if (cle == "app_nom" || cle == "app_version" || cle == "identifiant_paquet") {
      if (!valeur.is_string()) return prefixe + "« " + cle + " » doit être un texte.";
    } else if (cle == "structure") {
      if (!valeur.is_object()) return prefixe + "« structure » doit être un objet.";
    } else if (cle == "comptes" || cle == "invitations" || cle == "tombstones") {
      if (!valeur.is_array()) return prefixe + "« " + cle + " » doit être une liste.";
    } else if (cle == "tables") {
      if (!valeur.is_object()) return prefixe + "« tables » doit être un objet.";
      for (const auto& [nom, contenu] : valeur.items()) {
        if (!etat.tables_publiees.contains(nom)) return prefixe + "le registre « " + nom + " » n’a jamais été publié.";
        if (!contenu.is_array()) return prefixe + "le registre « " + nom + " » doit être une liste.";
      }
    } else {
      return prefixe + "membre « " + cle + " » inconnu.";
    }
  }
  return std::nullopt;
}

}  // namespace

void appliquer_snapshot(WifiState& etat, Json snapshot) {
  if (!snapshot.is_object()) snapshot = Json::object();
  prendre_entete(etat, snapshot);
  prendre_listes(etat, prendre(snapshot, "comptes"), prendre(snapshot, "invitations"));
  if (Json v = prendre(snapshot, "tables"); v.is_object()) {
    std::map<std::string, Json> tables;
    etat.tables_publiees.clear();
    for (auto& [nom, contenu] : v.items()) {
      etat.tables_publiees.insert(nom);
      tables[nom] = std::move(contenu);
    }
    // Accepted changes stay visible until the host has confirmed them.
    for (const Json& m : etat.mutations) poser_mutation(tables, m);
    auto& textes = etat.cache_instantane.tables;
    std::erase_if(textes, [&](const auto& texte) { return !tables.contains(texte.first); });
    for (auto& [nom, texte] : textes) reprendre_blocs(texte, tables.at(nom), etat.fiches_par_bloc);
    etat.tables = std::move(tables);
  }
  if (Json v = prendre(snapshot, "tombstones"); v.is_array()) {
    etat.tombstones.assign(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    etat.tombstones_publies = etat.tombstones;
  }
  reprendre_fin(etat);
  ++etat.revision;
}

std::optional<std::string> appliquer_snapshot_partiel(WifiState& etat, Json partiel) {
  if (auto refus = refus_partiel(etat, partiel)) return refus;
  prendre_entete(etat, partiel);
  Json comptes = prendre(partiel, "comptes");
  Json invitations = prendre(partiel, "invitations");
  prendre_listes(etat, std::move(comptes), std::move(invitations));
  if (Json v = prendre(partiel, "tables"); v.is_object()) {
    std::map<std::string, Json> tables;
    for (auto& [nom, contenu] : v.items()) tables[nom] = std::move(contenu);
    // Accepted changes stay visible until the host has confirmed them.
    for (const Json& m : etat.mutations) {
      if (tables.contains(texte_membre(m, "table"))) poser_mutation(tables, m);
    }
    for (auto& [nom, contenu] : tables) {
      auto& textes = etat.cache_instantane.tables;
      if (const auto texte = textes.find(nom); texte != textes.end()) {
        reprendre_blocs(texte->second, contenu, etat.fiches_par_bloc);
      }
      etat.tables[nom] = std::move(contenu);
    }
  }
  if (Json v = prendre(partiel, "tombstones"); v.is_array()) {
    etat.tombstones_publies.assign(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    etat.tombstones = etat.tombstones_publies;
  } else if (etat.tombstones != etat.tombstones_publies) {
    etat.tombstones = etat.tombstones_publies;
  }
  reprendre_fin(etat);
  ++etat.revision;
  return std::nullopt;
}

Json etat_json(const WifiState& etat, bool actif, std::int64_t maintenant) {
  Json corps = Json::object();
  corps["actif"] = actif;
  corps["ip"] = etat.ip;
  corps["port"] = etat.port;
  corps["url_base"] = actif ? "http://" + etat.ip + ":" + std::to_string(etat.port) : std::string();
  corps["sessions"] = sessions_actives(etat, maintenant);
  corps["revision"] = etat.revision;
  corps["erreur_etat"] = etat.erreur_etat;
  return corps;
}

Json tirer_mutations(const WifiState& etat, std::int64_t maintenant) {
  // The queue stays (here and in the state file) until the host confirms
  // what it has settled: a pull whose answer is lost loses nothing.
  Json corps = Json::object();
  corps["mutations"] = liste(etat.mutations);
  corps["comptes_maj"] = etat.comptes_maj.empty() ? Json() : liste(etat.comptes_maj);
  corps["invitations_maj"] = etat.invitations_maj.empty() ? Json() : liste(etat.invitations_maj);
  corps["sessions"] = sessions_actives(etat, maintenant);
  corps["revision"] = etat.revision;
  corps["erreur_etat"] = etat.erreur_etat;
  return corps;
}

std::optional<std::vector<std::string>> lire_confirmation(std::string_view texte) {
  const Json valeur = Json::parse(texte, nullptr, false);
  if (!valeur.is_array()) return std::nullopt;
  std::vector<std::string> ops;
  ops.reserve(valeur.size());
  for (const Json& op : valeur) {
    if (!op.is_string()) return std::nullopt;
    ops.push_back(op.get<std::string>());
  }
  return ops;
}

Json confirmer_mutations(WifiState& etat, const std::vector<std::string>& op_uuids) {
  const std::set<std::string> confirmees(op_uuids.begin(), op_uuids.end());
  std::erase_if(etat.mutations, [&](const Json& m) { return confirmees.contains(texte_membre(m, "op_uuid")); });
  // Gone from memory whatever the write does: a later write drops them from the file too.
  enregistrer_etat(etat);
  Json corps = Json::object();
  corps["ok"] = true;
  corps["restantes"] = etat.mutations.size();
  corps["erreur_etat"] = etat.erreur_etat;
  return corps;
}

}  // namespace okapix::lan
