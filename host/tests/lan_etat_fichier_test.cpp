// "wifi_state.json": where it lives, what it holds, how it is written, and
// what a restarted server takes back from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "host/base/chemin.hpp"
#include "host/lan/etat_fichier.hpp"
#include "host/lan/sessions.hpp"
#include "host/tests/lan_client.hpp"
#include "host/tests/lan_fixture.hpp"

namespace {

using namespace okapix::lan;
using namespace okapix::tests::lan;

std::string lire(const std::filesystem::path& chemin) { return lire_fichier(chemin); }

// A new process's state for the same folder: what a restart starts from.
WifiState redemarrer(const EtatExemple& avant, std::int64_t t) {
  WifiState etat;
  etat.dossier_donnees = avant.etat.dossier_donnees;
  appliquer_snapshot(etat, snapshot_exemple());
  charger_etat(etat, t);
  return etat;
}

TEST(LanFichierEtat, CheminSousLeDossierNettoyeDuPaquet) {
  WifiState etat;
  etat.dossier_donnees = "/donnees";
  EXPECT_EQ(chemin_etat(etat), std::filesystem::path("/donnees/OKAPIX/com.okapix.app/wifi_state.json"));
  etat.identifiant_paquet = "com.okapix.folkora";
  EXPECT_EQ(chemin_etat(etat), std::filesystem::path("/donnees/OKAPIX/com.okapix.folkora/wifi_state.json"));
  etat.identifiant_paquet = "../../etc";
  EXPECT_EQ(chemin_etat(etat), std::filesystem::path("/donnees/OKAPIX/com.okapix.app/wifi_state.json"));
  etat.identifiant_paquet = "a/b";
  EXPECT_EQ(chemin_etat(etat), std::filesystem::path("/donnees/OKAPIX/a_b/wifi_state.json"));
}

TEST(LanFichierEtat, EcritApresConnexionMutationEtRevocationSeulement) {
  EtatExemple e;
  const auto chemin = *chemin_etat(e.etat);
  EXPECT_FALSE(std::filesystem::exists(chemin));

  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  ASSERT_TRUE(std::filesystem::exists(chemin));
  Json contenu = Json::parse(lire(chemin));
  EXPECT_EQ(contenu.size(), 6u);
  EXPECT_EQ(contenu["mutations"], Json::array());
  EXPECT_EQ(contenu["comptes_maj"], Json::array());
  EXPECT_EQ(contenu["invitations_maj"], Json::array());
  EXPECT_EQ(contenu["sessions"][0]["token_sha256"], empreinte_jeton(jeton));
  // The token itself is never written.
  EXPECT_EQ(lire(chemin).find(jeton), std::string::npos);
  EXPECT_EQ(contenu["applied_op_uuids"], Json::array());
  EXPECT_EQ(contenu["revision"], 2);

  // Activity alone, reads, pulls and snapshots leave it as it was.
  const std::string ecrit = lire(chemin);
  ASSERT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton, T0 + 1000).statut, 200);
  appeler(e.etat, Route::Info, Json());
  tirer_mutations(e.etat, T0);
  appliquer_snapshot(e.etat, snapshot_exemple());
  EXPECT_EQ(lire(chemin), ecrit);

  ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "n"}}, 0), jeton, T0 + 2000).statut, 200);
  contenu = Json::parse(lire(chemin));
  EXPECT_EQ(contenu["applied_op_uuids"], Json::array({"u1"}));
  EXPECT_EQ(contenu["revision"], 4);
  EXPECT_EQ(contenu["sessions"][0]["derniere_activite_ms"], T0 + 2000);

  ASSERT_EQ(appeler(e.etat, Route::Mutate, suppression("d1", "n"), jeton, T0 + 3000).statut, 200);
  EXPECT_EQ(Json::parse(lire(chemin))["applied_op_uuids"], Json::array({"u1", "d1"}));

  revoquer_session(e.etat, jeton);
  EXPECT_EQ(Json::parse(lire(chemin))["sessions"][0]["revoquee"], true);

  // The file holds session tokens: owner-only (on Windows it takes the access
  // rules of the user's folder), and no temporary file left beside it.
  if (droits_posix()) {
    EXPECT_EQ(std::filesystem::status(chemin).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(chemin.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A write that fails leaves the old file whole, says why (the owner's card
// shows it), and the next write that succeeds clears the error.
TEST(LanFichierEtat, EcritureImpossibleSignaleeEtAncienFichierEntier) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  const auto chemin = *chemin_etat(e.etat);
  const std::string avant = lire(chemin);
  EXPECT_EQ(e.etat.erreur_etat, "");
  // The temporary file cannot be created.
  std::filesystem::path bouchon = chemin;
  bouchon += ".tmp-" + std::to_string(identifiant_processus());
  std::filesystem::create_directory(bouchon);
  const ReponseApi r = appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "n1"}}, 0), jeton);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(lire(chemin), avant);
  const std::string erreur = "Écriture de l'état Wi-Fi impossible : " + raison_fichier_sur_dossier();
  EXPECT_EQ(e.etat.erreur_etat, erreur);
  EXPECT_EQ(etat_json(e.etat, true, T0)["erreur_etat"], erreur);
  EXPECT_EQ(tirer_mutations(e.etat, T0)["erreur_etat"], erreur);
  const auto resultat = enregistrer_etat(e.etat);
  ASSERT_TRUE(resultat.est_erreur());
  EXPECT_EQ(resultat.valeur(), erreur);

  std::filesystem::remove(bouchon);
  EXPECT_TRUE(enregistrer_etat(e.etat).est_rien());
  EXPECT_EQ(e.etat.erreur_etat, "");
  EXPECT_EQ(Json::parse(lire(chemin))["applied_op_uuids"], Json::array({"u1"}));
}

// The data folder lies under a regular file: nothing can be created there
// (whoever runs the tests, root included).
TEST(LanFichierEtat, DossierImpossibleACreer) {
  EtatExemple e;
  const auto fichier = e.dossier.chemin() / "un_fichier";
  std::ofstream(fichier) << "x";
  e.etat.dossier_donnees = fichier / "sous";
  const auto resultat = enregistrer_etat(e.etat);
  ASSERT_TRUE(resultat.est_erreur());
  EXPECT_TRUE(resultat.valeur().starts_with("Écriture de l'état Wi-Fi impossible : ")) << resultat.valeur();
  EXPECT_GT(resultat.valeur().size(), std::string("Écriture de l'état Wi-Fi impossible : ").size());
  EXPECT_EQ(e.etat.erreur_etat, resultat.valeur());
  // The sign-in still succeeds; the error is there for the owner to see.
  const ReponseApi r = appeler(e.etat, Route::Login, Json::parse(R"({"identifiant":"bakary","pin_hash_hex":"pin2",
      "mot_de_passe_hash_hex":"mdp2"})"));
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(e.etat.erreur_etat, resultat.valeur());
}

// Confirmed changes are gone from memory even when the write fails; the next
// write that succeeds drops them from the file too, so a restart does not
// hand them over again.
TEST(LanFichierEtat, ConfirmeesNeReviennentPasApresUneEcritureManquee) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  for (const char* op : {"u1", "u2"}) {
    ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert(op, Json{{"id", std::string("n-") + op}}, 0), jeton).statut, 200);
  }
  const auto chemin = *chemin_etat(e.etat);
  std::filesystem::path bouchon = chemin;
  bouchon += ".tmp-" + std::to_string(identifiant_processus());
  std::filesystem::create_directory(bouchon);
  const Json reponse = confirmer_mutations(e.etat, {"u1"});
  EXPECT_EQ(reponse["restantes"], 1);
  EXPECT_EQ(reponse["erreur_etat"], "Écriture de l'état Wi-Fi impossible : " + raison_fichier_sur_dossier());
  EXPECT_EQ(tirer_mutations(e.etat, T0)["mutations"].size(), 1u);
  EXPECT_EQ(Json::parse(lire(chemin))["mutations"].size(), 2u);  // the file could not follow yet
  // A second start in this process reads that file: what was confirmed stays gone.
  appliquer_snapshot(e.etat, snapshot_exemple());
  charger_etat(e.etat, T0);
  EXPECT_EQ(tirer_mutations(e.etat, T0)["mutations"].size(), 1u);

  std::filesystem::remove(bouchon);
  EXPECT_EQ(confirmer_mutations(e.etat, {}), Json::parse(R"({"ok":true,"restantes":1,"erreur_etat":""})"));
  const WifiState apres = redemarrer(e, T0 + 1000);
  ASSERT_EQ(apres.mutations.size(), 1u);
  EXPECT_EQ(apres.mutations[0]["op_uuid"], "u2");
}

TEST(LanFichierEtat, RedemarrageReprendSessionsOperationsEtRevision) {
  EtatExemple e;
  const std::string actif = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  const std::string revoque = connecter(e.etat, "bakary", "pin2", "mdp2");
  ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "n"}}, 0), actif).statut, 200);
  for (int i = 0; i < 5; ++i) appliquer_snapshot(e.etat, snapshot_exemple());
  ASSERT_EQ(appeler(e.etat, Route::Logout, Json(), revoque).statut, 200);  // saves revision 8

  const WifiState apres = redemarrer(e, T0 + 1000);
  ASSERT_EQ(apres.sessions.size(), 1u);  // the revoked one is dropped
  EXPECT_EQ(apres.sessions[0]["token_sha256"], empreinte_jeton(actif));
  EXPECT_EQ(apres.applied_op_uuids, std::deque<std::string>{"u1"});
  EXPECT_EQ(apres.revision, 9u);  // 8 saved, then one for the unpulled change taken back

  // The repeated operation stays idempotent across the restart.
  WifiState relance = redemarrer(e, T0 + 1000);
  EXPECT_EQ(appeler(relance, Route::Mutate, upsert("u1", Json{{"id", "n"}}, 0), actif, T0 + 1000).corps["idempotent"],
            true);
}

// A data folder named with letters beyond ASCII, given by the host or found
// through LOCALAPPDATA (under a user's name on Windows): the file is written
// in that very folder and read back by the restart.
TEST(LanFichierEtat, DossierAuxLettresAccentuees) {
  const char* ancien = std::getenv("LOCALAPPDATA");
  const std::optional<std::string> sauve = ancien ? std::optional<std::string>(ancien) : std::nullopt;
  for (const bool par_variable : {false, true}) {
    okapix::tests::DossierTemporaire racine;
    const std::filesystem::path dossier = racine.chemin() / okapix::host::chemin_texte("Répertoire é Œ Ŋ 東");
    const auto demarrer = [&] {
      WifiState etat;
      if (par_variable) setenv("LOCALAPPDATA", okapix::host::texte_chemin(dossier).c_str(), 1);
      else etat.dossier_donnees = dossier;
      appliquer_snapshot(etat, snapshot_exemple());
      charger_etat(etat, T0);
      return etat;
    };
    WifiState etat = demarrer();
    const std::string jeton = connecter(etat, "awa.diop", "pin1", "mdp1");
    const auto attendu = dossier / "OKAPIX" / etat.identifiant_paquet / "wifi_state.json";
    EXPECT_EQ(chemin_etat(etat), attendu) << par_variable;
    EXPECT_EQ(etat.erreur_etat, "") << par_variable;
    EXPECT_TRUE(std::filesystem::exists(attendu)) << par_variable;
    // Nothing under another spelling of the name beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(racine.chemin()), std::filesystem::directory_iterator()),
              1)
        << par_variable;
    const WifiState apres = demarrer();
    ASSERT_EQ(apres.sessions.size(), 1u) << par_variable;
    EXPECT_EQ(apres.sessions[0]["token_sha256"], empreinte_jeton(jeton));
  }
  if (sauve) setenv("LOCALAPPDATA", sauve->c_str(), 1);
  else unsetenv("LOCALAPPDATA");
}

// An answer `ok: true` promises that the change reaches the host: the queue
// not yet pulled survives a sudden end of the program, is shown to the
// collaborators again, and is handed over once only.
TEST(LanFichierEtat, FileNonTireeSurvitAUnArretBrutal) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "n1"}, {"nom", "Nouveau"}}, 0), jeton).statut, 200);
  ASSERT_EQ(appeler(e.etat, Route::Mutate, suppression("d1", "r3"), jeton).statut, 200);
  const Json file = Json(e.etat.mutations);
  const std::uint64_t revision_avant = e.etat.revision;

  WifiState apres = redemarrer(e, T0 + 1000);
  EXPECT_EQ(Json(apres.mutations), file);
  EXPECT_GT(apres.revision, revision_avant);
  const ReponseApi lecture = appeler(apres, Route::Snapshot, Json(), jeton, T0 + 1000);
  ASSERT_EQ(lecture.statut, 200);
  EXPECT_EQ(lecture.corps["tables"]["module1_artistes"], Json::array({file[0]["record"]}));
  // A change sent again after the cut answer is recognised, not applied twice.
  EXPECT_EQ(appeler(apres, Route::Mutate, upsert("u1", Json{{"id", "n1"}}, 0), jeton, T0 + 1000).corps["idempotent"],
            true);
  // A second start in the same process reads the file again: no second copy.
  charger_etat(apres, T0 + 1000);
  EXPECT_EQ(apres.mutations.size(), 2u);

  // Pulled only, they stay; confirmed, they leave the file and a later
  // restart does not hand them over again.
  EXPECT_EQ(tirer_mutations(apres, T0 + 1000)["mutations"], file);
  EXPECT_EQ(Json(redemarrer(e, T0 + 2000).mutations), file);
  confirmer_mutations(apres, {"u1", "d1"});
  EXPECT_TRUE(redemarrer(e, T0 + 2000).mutations.empty());
}

// The server's changes to accounts and invitations outlive a sudden end: a
// collaborator who chose new credentials keeps them, whatever the host's
// unchanged list says, until the host has taken them.
TEST(LanFichierEtat, PremierAccesEtStatutsSurviventAUnArretBrutal) {
  EtatExemple e;
  ASSERT_EQ(appeler(e.etat, Route::Rejoindre, Json::parse(R"({"code":"111111"})")).statut, 200);
  ASSERT_EQ(appeler(e.etat, Route::Login, Json::parse(R"({"identifiant":"nouveau","pin_hash_hex":"pin5",
      "mot_de_passe_hash_hex":"mdp5","nouveau_sel_hex":"s55","nouveau_pin_hash_hex":"p55",
      "nouveau_mdp_hash_hex":"m55"})")).statut, 200);
  ASSERT_EQ(appeler(e.etat, Route::Rejoindre, Json::parse(R"({"code":"444444"})")).statut, 400);
  const Json comptes_maj = tirer_mutations(e.etat, T0)["comptes_maj"];
  const Json invitations_maj = tirer_mutations(e.etat, T0)["invitations_maj"];
  ASSERT_EQ(invitations_maj.size(), 2u);

  // The host never pulled; it starts the server again with its old lists.
  WifiState apres = redemarrer(e, T0 + 1000);
  const Json tirage = tirer_mutations(apres, T0 + 1000);
  EXPECT_EQ(tirage["comptes_maj"], comptes_maj);
  EXPECT_EQ(tirage["invitations_maj"], invitations_maj);
  const auto connexion = [&](const char* pin, const char* mdp) {
    return appeler(apres, Route::Login, Json{{"identifiant", "nouveau"}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", mdp}},
                   "", T0 + 1000)
        .statut;
  };
  EXPECT_EQ(connexion("p55", "m55"), 200);
  EXPECT_EQ(connexion("pin5", "mdp5"), 401);
  EXPECT_EQ(apres.invitations[0]["statut"], "reservee");
  EXPECT_EQ(apres.invitations[3]["statut"], "expiree");

  // Once the host has published them, a restart lays nothing over its lists.
  Json snapshot = snapshot_exemple();
  for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "premier_acces"}) {
    snapshot["comptes"][5][cle] = comptes_maj[0][cle];
  }
  snapshot["invitations"][0]["statut"] = "reservee";
  snapshot["invitations"][3]["statut"] = "expiree";
  appliquer_snapshot(apres, snapshot);
  EXPECT_TRUE(apres.comptes_maj.empty());
  EXPECT_TRUE(apres.invitations_maj.empty());
  const WifiState encore = redemarrer(e, T0 + 2000);
  EXPECT_TRUE(encore.comptes_maj.empty());
  EXPECT_TRUE(encore.invitations_maj.empty());
  EXPECT_EQ(encore.comptes[5]["pin_hash_hex"], "pin5");  // the old list given to the restart, as is
}

// What a file may hold that the server never wrote is left out, member by member.
TEST(LanFichierEtat, ChangementsIllisiblesIgnores) {
  WifiState etat;
  appliquer_snapshot(etat, snapshot_exemple());
  const std::string texte = R"({
    "comptes_maj":[
      5, {"id":"c-oper"}, {"id":"","sel_hex":"a","pin_hash_hex":"b","mot_de_passe_hash_hex":"c","sel_hex_precedent":"s0"},
      {"id":"c-oper","sel_hex":"a","pin_hash_hex":"b","mot_de_passe_hash_hex":"","sel_hex_precedent":"s0"},
      {"id":"c-oper","sel_hex":"a","pin_hash_hex":"b","mot_de_passe_hash_hex":"c","sel_hex_precedent":3},
      {"id":"c-oper","sel_hex":"a","pin_hash_hex":"b","mot_de_passe_hash_hex":"c","sel_hex_precedent":"s0",
       "premier_acces":true,"role":"gestionnaire"}],
    "invitations_maj":[{"code":"111111","statut":"active"},{"code":"222222"},{"code":"","statut":"reservee"},
                       {"code":"111111","statut":"bizarre"},{"code":"111111","statut":"reservee"}],
    "mutations":[{"op_uuid":"a","type":"upsert","table":"module1_artistes","record":{"nom":"sans id"}},
                 {"op_uuid":"b","type":"delete","table":"module1_artistes"},
                 {"op_uuid":"","type":"delete","table":"module1_artistes","id":"r3"},
                 {"op_uuid":"c","type":"patch","table":"module1_artistes","id":"r3"},
                 {"op_uuid":"d","type":"upsert","table":"module1_artistes","record":{"id":"n1"}}]})";
  charger_etat_texte(etat, texte, T0);
  EXPECT_EQ(Json(etat.comptes_maj), Json::parse(R"([{"id":"c-oper","sel_hex":"a","pin_hash_hex":"b",
      "mot_de_passe_hash_hex":"c","premier_acces":false,"sel_hex_precedent":"s0"}])"));
  EXPECT_EQ(etat.comptes[2]["pin_hash_hex"], "b");
  EXPECT_EQ(etat.comptes[2]["role"], "operateur");
  EXPECT_EQ(Json(etat.invitations_maj), Json::parse(R"([{"code":"111111","statut":"reservee"}])"));
  EXPECT_EQ(etat.invitations[0]["statut"], "reservee");
  ASSERT_EQ(etat.mutations.size(), 1u);
  EXPECT_EQ(etat.mutations[0]["op_uuid"], "d");
  EXPECT_EQ(etat.tables["module1_artistes"].size(), 2u);
}

// The snapshot answer is sent from texts kept per register: after every kind
// of change it must read as the state written out afresh, plain or gzip.
TEST(LanInstantaneTextes, EgauxAUneEcritureNeuveApresChaqueChangement) {
  EtatExemple e;
  // A first register published empty, and one published as no list at all.
  Json snapshot = snapshot_exemple();
  snapshot["tables"]["aaa_premier"] = Json::array();
  snapshot["tables"]["module9_nouveau"] = Json::object();
  appliquer_snapshot(e.etat, snapshot);
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  const auto appliquer = [&](const Json& mutation) {
    const ReponseApi r = appeler(e.etat, Route::Mutate, mutation, jeton);
    EXPECT_EQ(r.statut, 200) << r.corps.dump();
  };
  const std::vector<std::pair<const char*, std::function<void()>>> etapes = {
      {"depart", [] {}},
      {"table_existante", [&] { appliquer(upsert("u1", Json{{"id", "r3"}, {"nom", "Awa D."}}, 3)); }},
      {"table_pas_une_liste", [&] { appliquer(upsert("u2", Json{{"id", "x"}}, 0, "module9_nouveau")); }},
      {"premiere_vide", [&] { appliquer(upsert("u3", Json{{"id", "y"}}, 0, "aaa_premier")); }},
      {"suppression", [&] { appliquer(suppression("d1", "r4", "module2_repertoire")); }},
      {"retour", [&] { appliquer(upsert("u4", Json{{"id", "r4"}}, 0, "module2_repertoire")); }},
      {"publication", [&] { appliquer_snapshot(e.etat, snapshot_exemple()); }},
  };
  for (const auto& [nom, etape] : etapes) {
    etape();
    okapix::lan::Requete requete;
    requete.jeton = jeton;
    const ReponseApi r = traiter_api(e.etat, Route::Snapshot, requete, T0);
    ASSERT_EQ(r.statut, 200) << nom;
    Json tables = Json::object();
    for (const auto& [table, enregistrements] : e.etat.tables) tables[table] = enregistrements;
    const Json attendu{{"ok", true},
                       {"revision", e.etat.revision},
                       {"structure", e.etat.structure},
                       {"compte", compte_public(e.etat.comptes[1])},
                       {"tables", tables},
                       {"tombstones", Json(e.etat.tombstones)}};
    const std::string texte = r.serialiser();
    EXPECT_EQ(Json::parse(texte), attendu) << nom;
    std::vector<const okapix::http::Deflate*> deflates;
    for (const auto& morceau : r.morceaux) deflates.push_back(&morceau->deflate());
    EXPECT_EQ(gunzip(okapix::http::assembler_gzip(deflates)), texte) << nom;
  }
}

struct CasRedemarrage {
  const char* nom;
  std::int64_t activite_sauvee;  // relative to T0
  std::int64_t redemarrage;      // relative to T0
  int statut;
  const char* erreur;
};

class LanRedemarrage : public ::testing::TestWithParam<CasRedemarrage> {};

TEST_P(LanRedemarrage, SessionAccepteeSelonLActiviteSauvee) {
  const CasRedemarrage& cas = GetParam();
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2", T0);
  // A mutation saves the activity; later reads update it only in memory.
  ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "n"}}, 0), jeton, T0 + cas.activite_sauvee).statut,
            200);
  ASSERT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton, T0 + cas.redemarrage - 1).statut, 200);

  WifiState apres = redemarrer(e, T0 + cas.redemarrage);
  const ReponseApi r = appeler(apres, Route::Snapshot, Json(), jeton, T0 + cas.redemarrage);
  EXPECT_EQ(r.statut, cas.statut);
  if (cas.statut != 200) {
    EXPECT_EQ(r.corps["erreur"], cas.erreur);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LanRedemarrage,
    ::testing::Values(CasRedemarrage{"activite_recente", 0, 240'000, 200, ""},
                      CasRedemarrage{"activite_sauvee_trop_ancienne", 0, 300'001, 401,
                                     "Session expirée après 5 minutes d'inactivité."},
                      CasRedemarrage{"activite_sauvee_par_une_mutation", 200'000, 480'000, 200, ""}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(LanFichierEtat, FichierAbsentIllisibleOuEtrangeNeChangeRien) {
  EtatExemple e;
  e.etat.revision = 10;
  charger_etat(e.etat, T0);  // absent
  EXPECT_EQ(e.etat.revision, 10u);

  const auto chemin = *chemin_etat(e.etat);
  std::filesystem::create_directories(chemin.parent_path());
  for (const char* contenu : {"{tronqu", "[]", "null"}) {
    std::ofstream(chemin) << contenu;
    charger_etat(e.etat, T0);
    EXPECT_EQ(e.etat.revision, 10u) << contenu;
  }
  std::ofstream(chemin) << R"({"sessions":[1,{"token_sha256":"a","expire_le_ms":"x"},{"token_sha256":"b","expire_le_ms":)" << T0 + 5
                        << R"(,"revoquee":false},{"token_sha256":"c","expire_le_ms":)" << T0
                        << R"(},{"token_sha256":"d","revoquee":true,"expire_le_ms":)" << T0 + 5
                        << R"(}],"applied_op_uuids":["a",2,null,"b"],"revision":3})";
  charger_etat(e.etat, T0);
  ASSERT_EQ(e.etat.sessions.size(), 1u);
  EXPECT_EQ(e.etat.sessions[0]["token_sha256"], "b");
  EXPECT_EQ(e.etat.applied_op_uuids, (std::deque<std::string>{"a", "b"}));
  EXPECT_EQ(e.etat.revision, 10u);  // never lowered
}

// A file written before tokens were kept as digests: its sessions are dropped
// (those collaborators sign in again), everything else in it is kept, and the
// old token no longer opens anything.
TEST(LanFichierEtat, AncienneFormeSansEmpreintePerdSesSessionsSeulement) {
  EtatExemple e;
  e.etat.revision = 2;
  const auto chemin = *chemin_etat(e.etat);
  std::filesystem::create_directories(chemin.parent_path());
  const std::string ancien = std::string(64, 'a');
  std::ofstream(chemin) << R"({"sessions":[{"token":")" << ancien << R"(","compte_id":"c-gest","identifiant":"Awa.Diop",)"
                        << R"("cree_le_ms":)" << T0 << R"(,"derniere_activite_ms":)" << T0 << R"(,"expire_le_ms":)"
                        << T0 + 86'400'000 << R"(,"revoquee":false}],"applied_op_uuids":["u1","u2"],"revision":9})";
  charger_etat(e.etat, T0 + 1000);
  EXPECT_TRUE(e.etat.sessions.empty());
  EXPECT_EQ(e.etat.applied_op_uuids, (std::deque<std::string>{"u1", "u2"}));
  EXPECT_EQ(e.etat.revision, 9u);
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), ancien, T0 + 1000).statut, 401);
}

// The owner revokes by the handle the status lists; a collaborator cannot
// sign out (or in) with that handle, only with the token.
TEST(LanSessionsEmpreintes, PoigneeDuProprietaireEtJetonDuCollaborateur) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  const std::string poignee = etat_json(e.etat, true, T0)["sessions"][0]["token"];
  EXPECT_EQ(poignee, empreinte_jeton(jeton));
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), poignee, T0).statut, 401);
  ASSERT_EQ(appeler(e.etat, Route::Logout, Json(), poignee, T0).statut, 200);
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton, T0).statut, 200);
  revoquer_session(e.etat, poignee);
  const ReponseApi refus = appeler(e.etat, Route::Snapshot, Json(), jeton, T0);
  EXPECT_EQ(refus.statut, 401);
  EXPECT_EQ(refus.corps["erreur"], "Session révoquée par le Propriétaire.");
}

}  // namespace

