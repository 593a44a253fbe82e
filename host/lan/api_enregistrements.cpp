// Records: a collaborator's upsert or delete, with roles, versions and
// repeated operations.
#include "host/lan/api_interne.hpp"

#include <array>
#include <limits>
#include <optional>
#include <string_view>

#include "host/lan/etat_fichier.hpp"

namespace okapix::lan {

using namespace interne;

namespace {

constexpr std::size_t OPERATIONS_RETENUES = 1000;
// A record's JSON text beyond this is refused: the registers live in memory,
// in every snapshot answer and in the host's database.
constexpr std::size_t TAILLE_MAX_FICHE = 256 * 1024;
// Members the store owns: what the browser sends for them is not taken.
constexpr std::array<std::string_view, 6> MEMBRES_DU_STOCKAGE{"est_exemple", "version_enregistrement", "op_uuid",
                                                              "cree_le",     "modifie_le",             "est_formation"};

// An applied operation is remembered (so a repeat is recognised), queued for
// the host as {op_uuid, type, table, <cle>, utilisateur[, version_base]} and
// saved under a new revision. The caller has dropped the texts it changed.
void consigner(WifiState& etat, const std::string& op_uuid, const char* type, const std::string& table,
               const char* cle, Json valeur, const std::string& utilisateur, bool borner,
               std::optional<std::int64_t> version_base = std::nullopt) {
  etat.applied_op_uuids.push_back(op_uuid);
  while (borner && etat.applied_op_uuids.size() > OPERATIONS_RETENUES) etat.applied_op_uuids.pop_front();
  Json file = Json::object();
  file["op_uuid"] = op_uuid;
  file["type"] = type;
  file["table"] = table;
  file[cle] = std::move(valeur);
  file["utilisateur"] = utilisateur;
  if (version_base) file["version_base"] = *version_base;
  etat.mutations.push_back(std::move(file));
  ++etat.revision;
  enregistrer_etat(etat);
}

ReponseApi mise_a_jour(WifiState& etat, const Json& corps_requete, const std::string& table,
                       const std::string& op_uuid, const std::string& utilisateur, bool force,
                       std::int64_t maintenant) {
  const Json& envoye = membre(corps_requete, "record");
  if (!envoye.is_object()) return refus(400, "Enregistrement manquant.");
  const std::string id = texte_membre(envoye, "id");
  if (id.empty()) return refus(400, "Identifiant d'enregistrement manquant.");
  if (texte_json(envoye).size() > TAILLE_MAX_FICHE) return refus(413, "Fiche trop volumineuse (256 Kio au plus).");
  const std::string maintenant_iso = horodatage_iso(maintenant);

  // The collaborator's base version, -1 when not given as a whole number >= 0.
  const std::int64_t base = entier(membre(corps_requete, "base_version")).value_or(-1);
  const bool a_base = base >= 0;
  Json& liste_table = etat.tables[table];
  // A table that is not a list (never published so) is started afresh.
  const bool nouvelle_liste = !liste_table.is_array();
  if (nouvelle_liste) liste_table = Json::array();
  const auto existant = std::find_if(liste_table.begin(), liste_table.end(),
                                     [&](const Json& e) { return meme_id(e, id); });

  std::int64_t nouvelle_version = 1;
  std::int64_t stockee = 0;  // the server's version the change was accepted on, 0 for a new record
  std::string cree_le = maintenant_iso;
  Json est_exemple = false;
  if (existant != liste_table.end()) {
    const auto version = entier(membre(*existant, "version_enregistrement"));
    stockee = version && *version >= 0 ? *version : 1;
    if (a_base && !force && base < stockee) {
      Json corps = Json::object();
      corps["ok"] = false;
      corps["conflict"] = true;
      corps["erreur"] = "Conflit de version : cette fiche a été modifiée ailleurs.";
      corps["current"] = *existant;
      corps["revision"] = etat.revision;
      return {409, std::move(corps)};
    }
    const std::int64_t precedente = a_base && base > stockee ? base : stockee;
    // The next version must stay a 64-bit number: a base (or a stored version)
    // at the limit is refused rather than wrapped round.
    if (precedente == std::numeric_limits<std::int64_t>::max()) {
      return refus(400, "Numéro de version hors limites : base_version est trop grand.");
    }
    nouvelle_version = precedente + 1;
    cree_le = texte_ou(*existant, "cree_le", maintenant_iso);
    if (const Json& exemple = membre(*existant, "est_exemple"); !exemple.is_null()) est_exemple = exemple;
  }

  Json enregistrement = Json::object();
  for (const auto& [cle, valeur] : envoye.items()) {
    if (std::find(MEMBRES_DU_STOCKAGE.begin(), MEMBRES_DU_STOCKAGE.end(), cle) == MEMBRES_DU_STOCKAGE.end()) {
      enregistrement[cle] = valeur;
    }
  }
  enregistrement["est_exemple"] = std::move(est_exemple);
  enregistrement["version_enregistrement"] = nouvelle_version;
  enregistrement["op_uuid"] = op_uuid;
  enregistrement["cree_le"] = cree_le;
  enregistrement["modifie_le"] = maintenant_iso;
  enregistrement["est_formation"] = false;
  const auto index = static_cast<std::size_t>(existant - liste_table.begin());
  if (existant != liste_table.end()) *existant = enregistrement;
  else liste_table.push_back(enregistrement);
  if (nouvelle_liste) oublier_textes(etat, table);
  else oublier_fiche(etat, table, index);

  retirer_tombstones(etat, table, id);
  consigner(etat, op_uuid, "upsert", table, "record", enregistrement, utilisateur, true, stockee);

  Json corps = Json::object();
  corps["ok"] = true;
  corps["record"] = std::move(enregistrement);
  corps["revision"] = etat.revision;
  return {200, std::move(corps)};
}

ReponseApi suppression(WifiState& etat, const Json& corps_requete, const std::string& table,
                       const std::string& op_uuid, const std::string& utilisateur, std::int64_t maintenant) {
  const std::string id = texte_membre(corps_requete, "id");
  if (id.empty()) return refus(400, "Identifiant à supprimer manquant.");
  if (const auto it = etat.tables.find(table); it != etat.tables.end()) {
    if (const auto index = retirer_enregistrements(it->second, id)) oublier_fiches_depuis(etat, table, *index);
  }
  retirer_tombstones(etat, table, id);
  Json tombstone = Json::object();
  tombstone["table"] = table;
  tombstone["id"] = id;
  tombstone["deleted_at"] = horodatage_iso(maintenant);
  tombstone["deleted_by"] = utilisateur;
  etat.tombstones.push_back(std::move(tombstone));
  etat.cache_instantane.fin.reset();
  consigner(etat, op_uuid, "delete", table, "id", id, utilisateur, false);

  Json corps = Json::object();
  corps["ok"] = true;
  corps["revision"] = etat.revision;
  return {200, std::move(corps)};
}

}  // namespace

namespace interne {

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
    return {200, std::move(corps)};
  }
  // Only the registers the host publishes: anything else would wait in the
  // queue for a table the host does not have.
  if (!etat.tables_publiees.contains(table)) return refus(400, "Table inconnue sur l'appareil maître.");
  if (type == "upsert") return mise_a_jour(etat, corps_requete, table, op_uuid, utilisateur, force, maintenant);
  if (type == "delete") return suppression(etat, corps_requete, table, op_uuid, utilisateur, maintenant);
  return refus(400, "Type de mutation inconnu.");
}

}  // namespace interne

}  // namespace okapix::lan
