#include "host/lan/api.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>

#include "host/lan/etat_fichier.hpp"
#include "host/lan/sessions.hpp"
#include "host/lan/texte.hpp"

namespace okapix::lan {

namespace {

// Request bodies nested deeper than this are not read: deep values would cost
// recursion when compared or written out.
constexpr int PROFONDEUR_MAX_CORPS = 64;
constexpr std::size_t OPERATIONS_RETENUES = 1000;
constexpr std::size_t LONGUEUR_MAX_APPAREIL = 80;

ReponseApi refus(int statut, std::string_view message) {
  Json corps = Json::object();
  corps["ok"] = false;
  corps["erreur"] = message;
  return {statut, std::move(corps), {}};
}

const Json& membre(const Json& objet, std::string_view cle) {
  static const Json absent;
  if (!objet.is_object()) return absent;
  const auto it = objet.find(cle);
  return it == objet.end() ? absent : *it;
}

bool est_actif(const Json& compte) { return membre(compte, "actif") == true; }

std::string texte_ou(const Json& objet, std::string_view cle, std::string_view defaut) {
  const Json& valeur = membre(objet, cle);
  return valeur.is_string() ? valeur.get<std::string>() : std::string(defaut);
}

bool texte_non_vide(const Json& objet, std::string_view cle) {
  const Json& valeur = membre(objet, cle);
  return valeur.is_string() && !valeur.get_ref<const std::string&>().empty();
}

Json* trouver_compte(WifiState& etat, const std::string& identifiant_bas) {
  for (Json& compte : etat.comptes) {
    if (minuscules(texte_membre(compte, "identifiant")) == identifiant_bas) return &compte;
  }
  return nullptr;
}

// Members shared by the salt and the invitation answers.
void ajouter_acces(Json& corps, const Json& compte) {
  corps["sel_hex"] = texte_membre(compte, "sel_hex");
  corps["a_mot_de_passe"] = texte_non_vide(compte, "mot_de_passe_hash_hex");
  corps["premier_acces"] = membre(compte, "premier_acces") == true;
}

Json liste(const std::vector<Json>& elements) {
  Json tableau = Json::array();
  for (const Json& e : elements) tableau.push_back(e);
  return tableau;
}

Json sessions_actives(const WifiState& etat, std::int64_t maintenant) {
  Json tableau = Json::array();
  for (const Json& s : etat.sessions) {
    if (session_active(s, maintenant)) tableau.push_back(s);
  }
  return tableau;
}

bool meme_id(const Json& element, const std::string& id) { return membre(element, "id") == id; }

// A queued or accepted upsert laid over a table: replaces the record with the
// same id, or goes at the end.
void poser_enregistrement(Json& table, const Json& enregistrement) {
  if (!table.is_array()) table = Json::array();
  const std::string id = texte_membre(enregistrement, "id");
  for (Json& element : table) {
    if (meme_id(element, id)) {
      element = enregistrement;
      return;
    }
  }
  table.push_back(enregistrement);
}

void retirer_enregistrements(Json& table, const std::string& id) {
  if (!table.is_array()) return;
  Json reste = Json::array();
  for (Json& element : table) {
    if (!meme_id(element, id)) reste.push_back(std::move(element));
  }
  table = std::move(reste);
}

void retirer_tombstones(WifiState& etat, const std::string& table, const std::string& id) {
  std::erase_if(etat.tombstones, [&](const Json& t) { return membre(t, "table") == table && meme_id(t, id); });
}

int profondeur_max(std::string_view texte) {
  int profondeur = 0;
  int maximum = 0;
  bool dans_texte = false;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const char c = texte[i];
    if (dans_texte) {
      if (c == '\\') ++i;
      else if (c == '"') dans_texte = false;
    } else if (c == '"') {
      dans_texte = true;
    } else if (c == '{' || c == '[') {
      maximum = std::max(maximum, ++profondeur);
    } else if (c == '}' || c == ']') {
      --profondeur;
    }
  }
  return maximum;
}

// ---- endpoints ---------------------------------------------------------------

ReponseApi info(const WifiState& etat) {
  Json corps = Json::object();
  corps["mode_principal"] = true;
  corps["app_nom"] = etat.app_nom;
  corps["app_version"] = etat.app_version;
  corps["structure_nom"] = texte_ou(etat.structure, "nomOrganisme", "Mon Entreprise");
  corps["revision"] = etat.revision;
  return {200, std::move(corps), {}};
}

ReponseApi sel(WifiState& etat, const Requete& requete) {
  const std::string identifiant =
      minuscules(rogner(parametre_requete(requete.requete, "identifiant").value_or(std::string())));
  const Json* compte = trouver_compte(etat, identifiant);
  if (compte == nullptr) return refus(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  if (!est_actif(*compte)) return refus(403, "Ce compte a été révoqué par le Propriétaire.");
  Json corps = Json::object();
  corps["ok"] = true;
  ajouter_acces(corps, *compte);
  return {200, std::move(corps), {}};
}

ReponseApi rejoindre(WifiState& etat, const Json& corps_requete, std::int64_t maintenant) {
  const std::string code(rogner(texte_membre(corps_requete, "code")));
  const auto invitation = std::find_if(etat.invitations.begin(), etat.invitations.end(),
                                       [&](const Json& i) { return membre(i, "code") == code; });
  if (invitation == etat.invitations.end()) return refus(404, "Code d'invitation introuvable sur l'appareil maître.");
  const Json& statut = membre(*invitation, "statut");
  if (statut == "consommee") return refus(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return refus(400, "Cette invitation a été annulée.");
  const auto expire = entier(membre(*invitation, "expire_le_ms"));
  if (expire && *expire > 0 && *expire < maintenant) {
    (*invitation)["statut"] = "expiree";
    etat.invitations_modifiees = true;
    return refus(400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  const std::string collaborateur_id = texte_membre(*invitation, "collaborateur_id");
  const std::string identifiant = minuscules(texte_membre(*invitation, "identifiant"));
  const auto compte = std::find_if(etat.comptes.begin(), etat.comptes.end(), [&](const Json& c) {
    return (!collaborateur_id.empty() && membre(c, "id") == collaborateur_id) ||
           (!identifiant.empty() && minuscules(texte_membre(c, "identifiant")) == identifiant);
  });
  if (compte == etat.comptes.end()) return refus(404, "Compte collaborateur associé introuvable.");
  if (!est_actif(*compte)) return refus(403, "Ce compte collaborateur a été révoqué.");
  (*invitation)["statut"] = "reservee";
  etat.invitations_modifiees = true;
  Json corps = Json::object();
  corps["ok"] = true;
  corps["identifiant"] = texte_membre(*compte, "identifiant");
  corps["nom_complet"] = texte_membre(*compte, "nom_complet");
  corps["role"] = texte_ou(*compte, "role", "operateur");
  corps["premier_acces"] = membre(*compte, "premier_acces") == true;
  corps["a_mot_de_passe"] = texte_non_vide(*compte, "mot_de_passe_hash_hex");
  corps["sel_hex"] = texte_membre(*compte, "sel_hex");
  return {200, std::move(corps), {}};
}

ReponseApi connexion(WifiState& etat, const Json& corps_requete, std::int64_t maintenant) {
  const std::string identifiant = minuscules(rogner(texte_membre(corps_requete, "identifiant")));
  const std::string pin = texte_membre(corps_requete, "pin_hash_hex");
  const std::string mot_de_passe = texte_membre(corps_requete, "mot_de_passe_hash_hex");
  const std::string code_invite(rogner(texte_membre(corps_requete, "code_invite")));
  const std::string nouveau_sel = texte_membre(corps_requete, "nouveau_sel_hex");
  const std::string nouveau_pin = texte_membre(corps_requete, "nouveau_pin_hash_hex");
  const std::string nouveau_mdp = texte_membre(corps_requete, "nouveau_mdp_hash_hex");
  const Json& appareil_brut = membre(corps_requete, "device_label");
  const std::string appareil = appareil_brut.is_string()
                                   ? premiers_caracteres(appareil_brut.get_ref<const std::string&>(), LONGUEUR_MAX_APPAREIL)
                                   : std::string("Appareil collaborateur");

  Json* compte = trouver_compte(etat, identifiant);
  if (compte == nullptr) return refus(401, "Identifiant introuvable sur l'appareil maître.");
  if (!est_actif(*compte)) return refus(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");

  const std::string id_compte = texte_membre(*compte, "id");
  const std::string cle_tentatives = id_compte.empty() ? "identifiant:" + identifiant : id_compte;
  if (const auto secondes = secondes_blocage(etat, cle_tentatives, maintenant)) {
    return refus(429, "Trop de tentatives de connexion : réessayez dans " + std::to_string(*secondes) + " secondes.");
  }
  if (!egal_temps_constant(pin, texte_membre(*compte, "pin_hash_hex"))) {
    noter_echec_connexion(etat, cle_tentatives, maintenant);
    return refus(401, "Code PIN incorrect.");
  }
  const std::string mdp_attendu = texte_membre(*compte, "mot_de_passe_hash_hex");
  if (!mdp_attendu.empty() && !egal_temps_constant(mot_de_passe, mdp_attendu)) {
    noter_echec_connexion(etat, cle_tentatives, maintenant);
    return refus(401, "Mot de passe incorrect.");
  }
  if (membre(*compte, "premier_acces") == true) {
    if (nouveau_sel.empty() || nouveau_pin.empty() || nouveau_mdp.empty()) {
      return refus(400,
                   "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et "
                   "votre nouveau PIN à 6 chiffres.");
    }
    (*compte)["sel_hex"] = nouveau_sel;
    (*compte)["pin_hash_hex"] = nouveau_pin;
    (*compte)["mot_de_passe_hash_hex"] = nouveau_mdp;
    (*compte)["premier_acces"] = false;
    etat.comptes_modifies = true;
  }
  if (!code_invite.empty()) {
    bool consommee = false;
    for (Json& invitation : etat.invitations) {
      if (membre(invitation, "code") == code_invite) {
        invitation["statut"] = "consommee";
        consommee = true;
      }
    }
    if (consommee) etat.invitations_modifiees = true;
  }
  noter_connexion_reussie(etat, cle_tentatives);

  Json session = Json::object();
  session["token"] = generer_jeton();
  session["compte_id"] = id_compte;
  session["identifiant"] = texte_membre(*compte, "identifiant");
  session["nom_complet"] = texte_membre(*compte, "nom_complet");
  session["role"] = texte_ou(*compte, "role", "operateur");
  session["device_label"] = appareil;
  session["cree_le_ms"] = maintenant;
  session["derniere_activite_ms"] = maintenant;
  session["expire_le_ms"] = maintenant + DUREE_SESSION_MS;
  session["revoquee"] = false;
  const std::string jeton = session["token"];
  etat.sessions.push_back(std::move(session));
  enregistrer_etat(etat);

  Json corps = Json::object();
  corps["ok"] = true;
  corps["token"] = jeton;
  corps["compte"] = compte_public(*compte);
  corps["structure"] = etat.structure;
  corps["revision"] = etat.revision;
  return {200, std::move(corps), {}};
}

std::string texte_json(const Json& valeur) { return valeur.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The table map as one JSON object, by name, written without copying it.
std::string tables_en_texte(const WifiState& etat) {
  std::string texte = "{";
  for (const auto& [nom, liste] : etat.tables) {
    if (texte.size() > 1) texte += ',';
    texte += texte_json(Json(nom));
    texte += ':';
    texte += texte_json(liste);
  }
  texte += '}';
  return texte;
}

// The collaborators' read of everything: the registers are serialised once
// per revision, not once per request.
ReponseApi instantane(WifiState& etat, const Requete& requete, std::int64_t maintenant) {
  auto resultat = authentifier_session(etat, requete.jeton, maintenant);
  if (const auto* r = std::get_if<Refus>(&resultat)) return refus(r->statut, r->message);
  const auto& acceptee = std::get<SessionAcceptee>(resultat);
  auto& cache = etat.cache_instantane;
  if (cache.revision != etat.revision || !cache.tables || !cache.tombstones) {
    cache.tables = std::make_shared<const std::string>(tables_en_texte(etat));
    cache.tombstones = std::make_shared<const std::string>(texte_json(liste(etat.tombstones)));
    cache.revision = etat.revision;
  }
  std::string debut = R"({"ok":true,"revision":)" + std::to_string(etat.revision);
  debut += R"(,"structure":)" + texte_json(etat.structure);
  debut += R"(,"compte":)" + texte_json(compte_public(acceptee.compte));
  debut += R"(,"tables":)";
  ReponseApi reponse;
  reponse.morceaux = {std::make_shared<const std::string>(std::move(debut)), cache.tables,
                      std::make_shared<const std::string>(R"(,"tombstones":)"), cache.tombstones,
                      std::make_shared<const std::string>("}")};
  return reponse;
}

void retenir_operation(WifiState& etat, const std::string& op_uuid, bool borner) {
  etat.applied_op_uuids.push_back(op_uuid);
  while (borner && etat.applied_op_uuids.size() > OPERATIONS_RETENUES) etat.applied_op_uuids.pop_front();
}

ReponseApi mise_a_jour(WifiState& etat, const Json& corps_requete, const std::string& table,
                       const std::string& op_uuid, const std::string& utilisateur, bool force,
                       std::int64_t maintenant) {
  const Json& envoye = membre(corps_requete, "record");
  if (!envoye.is_object()) return refus(400, "Enregistrement manquant.");
  const std::string id = texte_membre(envoye, "id");
  if (id.empty()) return refus(400, "Identifiant d'enregistrement manquant.");
  const std::string maintenant_iso = horodatage_iso(maintenant);

  // The collaborator's base version, -1 when not given as a whole number >= 0.
  const std::int64_t base = entier(membre(corps_requete, "base_version")).value_or(-1);
  const bool a_base = base >= 0;
  Json& liste_table = etat.tables[table];
  // A table that is not a list (never published so) is started afresh.
  if (!liste_table.is_array()) liste_table = Json::array();
  const auto existant = std::find_if(liste_table.begin(), liste_table.end(),
                                     [&](const Json& e) { return meme_id(e, id); });

  std::int64_t nouvelle_version = 1;
  std::string cree_le = maintenant_iso;
  if (existant != liste_table.end()) {
    const auto version = entier(membre(*existant, "version_enregistrement"));
    const std::int64_t stockee = version && *version >= 0 ? *version : 1;
    if (a_base && !force && base < stockee) {
      Json corps = Json::object();
      corps["ok"] = false;
      corps["conflict"] = true;
      corps["erreur"] = "Conflit de version : cette fiche a été modifiée ailleurs.";
      corps["current"] = *existant;
      corps["revision"] = etat.revision;
      return {409, std::move(corps), {}};
    }
    nouvelle_version = (a_base && base > stockee ? base : stockee) + 1;
    cree_le = texte_ou(*existant, "cree_le", maintenant_iso);
  }

  Json enregistrement = envoye;
  enregistrement["version_enregistrement"] = nouvelle_version;
  enregistrement["op_uuid"] = op_uuid;
  enregistrement["cree_le"] = cree_le;
  enregistrement["modifie_le"] = maintenant_iso;
  enregistrement["est_formation"] = false;
  if (existant != liste_table.end()) *existant = enregistrement;
  else liste_table.push_back(enregistrement);

  retirer_tombstones(etat, table, id);
  retenir_operation(etat, op_uuid, true);
  Json file = Json::object();
  file["op_uuid"] = op_uuid;
  file["type"] = "upsert";
  file["table"] = table;
  file["record"] = enregistrement;
  file["utilisateur"] = utilisateur;
  etat.mutations.push_back(std::move(file));
  ++etat.revision;
  enregistrer_etat(etat);

  Json corps = Json::object();
  corps["ok"] = true;
  corps["record"] = std::move(enregistrement);
  corps["revision"] = etat.revision;
  return {200, std::move(corps), {}};
}

ReponseApi suppression(WifiState& etat, const Json& corps_requete, const std::string& table,
                       const std::string& op_uuid, const std::string& utilisateur, std::int64_t maintenant) {
  const std::string id = texte_membre(corps_requete, "id");
  if (id.empty()) return refus(400, "Identifiant à supprimer manquant.");
  if (const auto it = etat.tables.find(table); it != etat.tables.end()) retirer_enregistrements(it->second, id);
  retirer_tombstones(etat, table, id);
  Json tombstone = Json::object();
  tombstone["table"] = table;
  tombstone["id"] = id;
  tombstone["deleted_at"] = horodatage_iso(maintenant);
  tombstone["deleted_by"] = utilisateur;
  etat.tombstones.push_back(std::move(tombstone));
  retenir_operation(etat, op_uuid, false);
  Json file = Json::object();
  file["op_uuid"] = op_uuid;
  file["type"] = "delete";
  file["table"] = table;
  file["id"] = id;
  file["utilisateur"] = utilisateur;
  etat.mutations.push_back(std::move(file));
  ++etat.revision;
  enregistrer_etat(etat);

  Json corps = Json::object();
  corps["ok"] = true;
  corps["revision"] = etat.revision;
  return {200, std::move(corps), {}};
}

ReponseApi mutation(WifiState& etat, const Requete& requete, const Json& corps_requete, std::int64_t maintenant) {
  auto resultat = authentifier_session(etat, requete.jeton, maintenant);
  if (const auto* r = std::get_if<Refus>(&resultat)) return refus(r->statut, r->message);
  const Json& compte = std::get<SessionAcceptee>(resultat).compte;
  const std::string role_brut = texte_ou(compte, "role", "lecteur");
  const std::string role = role_brut.empty() ? "lecteur" : role_brut;
  const std::string utilisateur = texte_ou(compte, "identifiant", "collab");
  const std::string type = texte_membre(corps_requete, "type");
  const std::string table = texte_membre(corps_requete, "table");
  const std::string op_uuid = texte_membre(corps_requete, "op_uuid");
  const bool force = membre(corps_requete, "force") == true;

  if (role == "lecteur") return refus(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (type == "delete" && role == "operateur") {
    return refus(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  }
  if (table.empty() || op_uuid.empty()) return refus(400, "Paramètres de mutation incomplets (table/op_uuid).");
  if (std::find(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end(), op_uuid) != etat.applied_op_uuids.end()) {
    Json corps = Json::object();
    corps["ok"] = true;
    corps["idempotent"] = true;
    corps["revision"] = etat.revision;
    return {200, std::move(corps), {}};
  }
  if (type == "upsert") return mise_a_jour(etat, corps_requete, table, op_uuid, utilisateur, force, maintenant);
  if (type == "delete") return suppression(etat, corps_requete, table, op_uuid, utilisateur, maintenant);
  return refus(400, "Type de mutation inconnu.");
}

ReponseApi deconnexion(WifiState& etat, const Requete& requete) {
  revoquer_session(etat, requete.jeton);
  Json corps = Json::object();
  corps["ok"] = true;
  return {200, std::move(corps), {}};
}

}  // namespace

std::int64_t maintenant_ms() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return std::max<std::int64_t>(0, ms);
}

std::string horodatage_iso(std::int64_t ms) {
  ms = std::max<std::int64_t>(0, ms);
  const std::time_t secondes = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&secondes, &utc);
  char texte[96];
  std::snprintf(texte, sizeof texte, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return texte;
}

std::optional<std::int64_t> entier(const Json& valeur) {
  if (valeur.is_number_integer() && !valeur.is_number_unsigned()) return valeur.get<std::int64_t>();
  if (valeur.is_number_unsigned()) {
    const auto n = valeur.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (valeur.is_number_float()) {
    const double d = valeur.get<double>();
    // Within +/- 2^63, where the conversion is defined.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::string texte_membre(const Json& objet, std::string_view cle) { return texte_ou(objet, cle, ""); }

std::string ReponseApi::serialiser() const {
  if (morceaux.empty()) return texte_json(corps);
  std::string texte;
  for (const auto& morceau : morceaux) texte += *morceau;
  return texte;
}

Json lire_corps(std::string_view corps) {
  if (profondeur_max(corps) > PROFONDEUR_MAX_CORPS) return Json::object();
  Json valeur = Json::parse(corps, nullptr, false);
  return valeur.is_object() ? valeur : Json::object();
}

Json compte_public(const Json& compte) {
  Json copie = compte;
  if (copie.is_object()) {
    copie.erase("sel_hex");
    copie.erase("pin_hash_hex");
    copie.erase("mot_de_passe_hash_hex");
  }
  return copie;
}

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
    for (const Json& m : etat.mutations) {
      const std::string table = texte_membre(m, "table");
      const std::string type = texte_membre(m, "type");
      if (type == "upsert") {
        poser_enregistrement(tables[table], membre(m, "record"));
      } else if (type == "delete") {
        if (const auto it = tables.find(table); it != tables.end()) retirer_enregistrements(it->second, texte_membre(m, "id"));
      }
    }
    etat.tables = std::move(tables);
  }
  if (Json v = prendre("tombstones"); v.is_array()) {
    etat.tombstones.assign(std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
  }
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
  etat.mutations.clear();
  corps["comptes_maj"] = etat.comptes_modifies ? liste(etat.comptes) : Json();
  etat.comptes_modifies = false;
  corps["invitations_maj"] = etat.invitations_modifiees ? liste(etat.invitations) : Json();
  etat.invitations_modifiees = false;
  corps["sessions"] = sessions_actives(etat, maintenant);
  corps["revision"] = etat.revision;
  return corps;
}

void revoquer_session(WifiState& etat, std::string_view jeton) {
  for (Json& session : etat.sessions) {
    if (egal_temps_constant(texte_membre(session, "token"), jeton)) session["revoquee"] = true;
  }
  enregistrer_etat(etat);
}

ReponseApi traiter_api(WifiState& etat, Route route, const Requete& requete, std::int64_t maintenant) {
  switch (route) {
    case Route::Info: return info(etat);
    case Route::Salt: return sel(etat, requete);
    case Route::Rejoindre: return rejoindre(etat, lire_corps(requete.corps), maintenant);
    case Route::Login: return connexion(etat, lire_corps(requete.corps), maintenant);
    case Route::Snapshot: return instantane(etat, requete, maintenant);
    case Route::Mutate: return mutation(etat, requete, lire_corps(requete.corps), maintenant);
    case Route::Logout: return deconnexion(etat, requete);
    default: return refus(404, "Not Found");
  }
}

}  // namespace okapix::lan
