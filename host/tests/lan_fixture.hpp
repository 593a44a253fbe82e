/*
 * Builds one sample host snapshot, with eight accounts, eight invitations and two tables, and
 * wraps it in EtatExemple, which applies it to a WifiState whose data folder is a fresh temporary
 * one. The call helpers turn a route, a body, a token and a time into a Requete and pass it
 * straight to traiter_api, so tests reach the API without a socket. connecter logs in through that
 * same path and returns the token that later calls pass as jeton. upsert and suppression build
 * single operation objects with a type, a table and an op_uuid. T0 is the default time throughout,
 * so invitation expiries are measured against the same clock the calls use.
 */
#pragma once
// A small troupe as the host publishes it, and shortcuts to call the LAN API
// over a WifiState. Every state writes its state file into its own temporary
// folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/lan/api.hpp"
#include "host/lan/etat_fichier.hpp"
#include "host/lan/runtime.hpp"
#include "host/tests/temp_dir.hpp"

namespace okapix::tests::lan {

using okapix::lan::Json;
using okapix::lan::ReponseApi;
using okapix::lan::Route;

// Fixed time in milliseconds, used as the default "now" for the snapshot, the state load and every
// call; the invitations' expiries are counted from it.
inline constexpr std::int64_t T0 = 1'700'000'000'000;

// Reads the whole file as raw bytes; binary mode keeps line endings exactly as stored, and a file
// that cannot be opened yields an empty string.
inline std::string lire_fichier(const std::filesystem::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  // The extra parentheses around the first iterator stop this line from being read as a function
  // declaration.
  return std::string((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
}

// Builds one account object; pin and mdp are stored as given under the hash keys, which are the
// same keys connecter sends back.
inline Json compte(const char* id, const char* identifiant, const char* role, bool actif, const char* pin,
                   const char* mdp, bool premier_acces = false, const char* sel = "s0") {
  Json c = Json::object();
  c["id"] = id;
  c["identifiant"] = identifiant;
  // Only "Proprio" and "nouveau" get a distinct full name; every other account's full name is its
  // identifiant.
  c["nom_complet"] = std::string(identifiant) == "Proprio"   ? "Propriétaire"
                     : std::string(identifiant) == "nouveau" ? "Nouveau Venu"
                                                              : identifiant;
  // A null role leaves the key out rather than storing null, which is how account 6 ends up
  // without a role.
  if (role != nullptr) c["role"] = role;
  c["actif"] = actif;
  // Every account shares the salt "s0" unless given another; only Awa.Diop ("s1") and nouveau
  // ("s5") differ.
  c["sel_hex"] = sel;
  c["pin_hash_hex"] = pin;
  c["mot_de_passe_hash_hex"] = mdp;
  c["premier_acces"] = premier_acces;
  return c;
}

// expire is an absolute time in milliseconds; a null collaborateur_id or identifiant leaves that
// key out, so invitation 5 names its account only by "ANCIEN" and invitations 1, 2, 6 and 7 only
// by id.
inline Json invitation(const char* code, const char* statut, std::int64_t expire, const char* collaborateur_id,
                       const char* identifiant) {
  Json i = Json::object();
  i["code"] = code;
  i["statut"] = statut;
  i["expire_le_ms"] = expire;
  if (collaborateur_id != nullptr) i["collaborateur_id"] = collaborateur_id;
  if (identifiant != nullptr) i["identifiant"] = identifiant;
  return i;
}

// Where the fixture's requests come from, unless a test names another address.
inline constexpr const char* ADRESSE = "192.168.1.50";

// Accounts: 0 owner, 1 manager, 2 operator, 3 reader, 4 deactivated, 5 first
// access, 6 without a role, 7 without a password. Invitations (15 minutes
// from `t`): 0 open, 1 consumed, 2 cancelled, 3 expired, 4 for a missing
// account, 5 for the deactivated one, 6 for the owner, 7 for the account
// without a password.
inline Json snapshot_exemple(std::int64_t t = T0) {
  Json s = Json::object();
  s["app_nom"] = "OKAPIX Folkora Pro";
  s["app_version"] = "2.1.0";
  s["identifiant_paquet"] = "com.okapix.folkora";
  s["structure"] = Json{{"nomOrganisme", "Troupe Lokolé"}, {"devise", "XOF"}};
  s["comptes"] = Json::array({
      compte("c-prop", "Proprio", "proprietaire", true, "pin0", "mdp0"),
      compte("c-gest", "Awa.Diop", "gestionnaire", true, "pin1", "mdp1", false, "s1"),
      compte("c-oper", "bakary", "operateur", true, "pin2", "mdp2"),
      compte("c-lect", "lecteur", "lecteur", true, "pin3", "mdp3"),
      compte("c-ancien", "ancien", "operateur", false, "pin4", "mdp4"),
      compte("c-nouveau", "nouveau", "operateur", true, "pin5", "mdp5", true, "s5"),
      compte("c-sans-role", "sansrole", nullptr, true, "pin6", "mdp6"),
      compte("c-sans-mdp", "sansmdp", "operateur", true, "pin7", ""),
  });
  // All expiries are t + 900'000 except invitation 3, which ended one millisecond before t.
  s["invitations"] = Json::array({
      invitation("111111", "active", t + 900'000, "c-nouveau", "nouveau"),
      invitation("222222", "consommee", t + 900'000, "c-oper", nullptr),
      invitation("333333", "annulee", t + 900'000, "c-oper", nullptr),
      invitation("444444", "active", t - 1, "c-oper", "bakary"),
      invitation("555555", "active", t + 900'000, "c-absent", "absent"),
      invitation("666666", "active", t + 900'000, nullptr, "ANCIEN"),
      invitation("777777", "active", t + 900'000, "c-prop", nullptr),
      invitation("888888", "active", t + 900'000, "c-sans-mdp", nullptr),
  });
  s["tables"] = Json::object();
  // The single artist row carries version_enregistrement 3; the repertoire row has no version
  // field.
  s["tables"]["module1_artistes"] = Json::array(
      {Json{{"id", "r3"}, {"nom", "Awa"}, {"version_enregistrement", 3}, {"cree_le", "2025-01-01T00:00:00.000Z"}}});
  s["tables"]["module2_repertoire"] = Json::array({Json{{"id", "r4"}, {"titre", "Ndombolo"}}});
  // The tombstone list starts empty.
  s["tombstones"] = Json::array();
  return s;
}

// dossier is constructed before etat and destroyed after it, so dossier.chemin() is ready in the
// constructor body and the folder object outlives the state.
struct EtatExemple {
  DossierTemporaire dossier;
  okapix::lan::WifiState etat;
  EtatExemple() {
    // Set first, so the state file load below works in this test's own folder.
    etat.dossier_donnees = dossier.chemin();
    // As a start does: the snapshot, then the state file (none yet).
    okapix::lan::appliquer_snapshot(etat, snapshot_exemple());
    okapix::lan::charger_etat(etat, T0);
  }
};

// Every request goes out as POST whatever the route, from ADRESSE unless another address is given;
// longueur_contenu is the body's byte count, and requete carries a raw query string unchanged.
inline ReponseApi appeler_brut(okapix::lan::WifiState& etat, Route route, const std::string& corps,
                               const std::string& jeton = "", std::int64_t t = T0, const std::string& requete = "",
                               const std::string& adresse = ADRESSE) {
  okapix::lan::Requete r;
  r.methode = "POST";
  r.adresse_source = adresse;
  r.requete = requete;
  r.jeton = jeton;
  r.corps = corps;
  r.longueur_contenu = corps.size();
  ReponseApi reponse = okapix::lan::traiter_api(etat, route, r, t);
  // Answers sent pre-serialised are checked as the client reads them.
  if (!reponse.morceaux.empty()) reponse.corps = Json::parse(reponse.serialiser());
  return reponse;
}

inline ReponseApi appeler(okapix::lan::WifiState& etat, Route route, const Json& corps, const std::string& jeton = "",
                          std::int64_t t = T0, const std::string& adresse = ADRESSE) {
  // A null Json sends an empty body rather than the text "null", and no query string is sent.
  return appeler_brut(etat, route, corps.is_null() ? std::string() : corps.dump(), jeton, t, "", adresse);
}

// A non-200 answer records a failure without stopping the test; the returned token is then empty,
// so later calls go out without one.
inline std::string connecter(okapix::lan::WifiState& etat, const std::string& identifiant, const std::string& pin,
                             const std::string& mdp, std::int64_t t = T0) {
  const ReponseApi r = appeler(
      etat, Route::Login, Json{{"identifiant", identifiant}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", mdp}}, "", t);
  EXPECT_EQ(r.statut, 200) << r.corps.dump();
  return r.corps.value("token", std::string());
}

// Pass a discarded Json as base_version to leave that key out; the table defaults to the artists
// and cree_le is always the fixed text "ignored".
inline Json upsert(const std::string& op, const Json& record, const Json& base_version,
                   const std::string& table = "module1_artistes") {
  Json m = Json::object();
  m["type"] = "upsert";
  m["table"] = table;
  m["op_uuid"] = op;
  m["record"] = record;
  if (!base_version.is_discarded()) m["base_version"] = base_version;
  m["cree_le"] = "ignored";
  return m;
}

// A delete names only the row id, with no base version.
inline Json suppression(const std::string& op, const std::string& id, const std::string& table = "module1_artistes") {
  return Json{{"type", "delete"}, {"table", table}, {"op_uuid", op}, {"id", id}};
}

}  // namespace okapix::tests::lan
