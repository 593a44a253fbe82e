// Who may come in, and how the server's own changes to accounts and
// invitations meet the owner's lists: sign-in throttling by account and
// address, request budgets, first-access credentials and invitation statuses
// laid over each snapshot until the host has them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/lan/api.hpp"
#include "host/lan/etat_fichier.hpp"
#include "host/lan/sessions.hpp"
#include "host/tests/lan_fixture.hpp"

namespace {

using namespace okapix::lan;
using namespace okapix::tests::lan;

const Json PIN_FAUX = Json::parse(R"({"identifiant":"bakary","pin_hash_hex":"faux","mot_de_passe_hash_hex":"mdp2"})");
const Json PIN_BON = Json::parse(R"({"identifiant":"bakary","pin_hash_hex":"pin2","mot_de_passe_hash_hex":"mdp2"})");
const Json INCONNU = Json::parse(R"({"identifiant":"personne","pin_hash_hex":"x","mot_de_passe_hash_hex":"y"})");

std::string attente(const char* quoi, int secondes) {
  return std::string("Trop de tentatives") + quoi + " : réessayez dans " + std::to_string(secondes) + " secondes.";
}

ReponseApi rejoindre(WifiState& etat, const std::string& code, std::int64_t t, const std::string& adresse = ADRESSE) {
  return appeler(etat, Route::Rejoindre, Json{{"code", code}}, "", t, adresse);
}

ReponseApi sel(WifiState& etat, std::int64_t t, const std::string& adresse = ADRESSE) {
  return appeler_brut(etat, Route::Salt, "", "", t, "identifiant=bakary", adresse);
}

// ---- sign-in throttling ----------------------------------------------------------

TEST(LanLimitationConnexion, CinqEchecsBloquentTrenteSecondesPuisLeDelaiDouble) {
  EtatExemple e;
  std::int64_t t = T0;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(appeler(e.etat, Route::Login, PIN_FAUX, "", t).statut, 401) << i;
  // Locked, even with the right PIN.
  ReponseApi r = appeler(e.etat, Route::Login, PIN_BON, "", t);
  EXPECT_EQ(r.statut, 429);
  EXPECT_EQ(r.corps, Json({{"ok", false}, {"erreur", attente(" de connexion", 30)}}));
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", t + 29'001).corps["erreur"], attente(" de connexion", 1));
  EXPECT_TRUE(e.etat.sessions.empty());

  // Each failure after a lock doubles it: 60 s, 120 s, ... up to 15 minutes.
  std::int64_t delai = 30'000;
  for (const std::int64_t attendu : {60'000, 120'000, 240'000, 480'000, 900'000, 900'000}) {
    t += delai;
    EXPECT_EQ(appeler(e.etat, Route::Login, PIN_FAUX, "", t).statut, 401);
    r = appeler(e.etat, Route::Login, PIN_BON, "", t);
    EXPECT_EQ(r.statut, 429);
    EXPECT_EQ(r.corps["erreur"], attente(" de connexion", static_cast<int>(attendu / 1000)));
    delai = attendu;
  }
  // Once the lock is over, a success resets the count.
  t += delai;
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", t).statut, 200);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(appeler(e.etat, Route::Login, PIN_FAUX, "", t).statut, 401);
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", t).statut, 200);
}

// A lock holds one account from one address: the collaborator's own phone, and
// the other accounts, stay free.
TEST(LanLimitationConnexion, VerrouParCompteEtParAdresse) {
  EtatExemple e;
  const Json mdp_faux = Json::parse(R"({"identifiant":"bakary","pin_hash_hex":"pin2","mot_de_passe_hash_hex":"x"})");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(appeler(e.etat, Route::Login, mdp_faux, "", T0, "10.0.0.66").statut, 401);
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", T0, "10.0.0.66").statut, 429);
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", T0, "10.0.0.7").statut, 200);
  const Json awa = Json::parse(R"({"identifiant":"awa.diop","pin_hash_hex":"pin1","mot_de_passe_hash_hex":"mdp1"})");
  EXPECT_EQ(appeler(e.etat, Route::Login, awa, "", T0, "10.0.0.66").statut, 200);
  // Refusals other than a wrong PIN or password do not count.
  const Json premier_incomplet =
      Json::parse(R"({"identifiant":"nouveau","pin_hash_hex":"pin5","mot_de_passe_hash_hex":"mdp5"})");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(appeler(e.etat, Route::Login, premier_incomplet).statut, 400);
  const Json proprio = Json::parse(R"({"identifiant":"proprio","pin_hash_hex":"faux","mot_de_passe_hash_hex":"x"})");
  for (int i = 0; i < 25; ++i) EXPECT_EQ(appeler(e.etat, Route::Login, proprio).statut, 403);
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON).statut, 200);
}

// One address trying many accounts, or identifiers that do not exist, runs
// out of its failure budget: 20 failures, then one every 30 s.
TEST(LanLimitationConnexion, BudgetDEchecsParAdresseTousComptesConfondus) {
  EtatExemple e;
  const std::string adresse = "10.0.0.66";
  // Four failures per account stay below any account's lock.
  for (const char* identifiant : {"bakary", "awa.diop", "nouveau", "lecteur"}) {
    for (int i = 0; i < 4; ++i) {
      const Json essai{{"identifiant", identifiant}, {"pin_hash_hex", "faux"}, {"mot_de_passe_hash_hex", "x"}};
      EXPECT_EQ(appeler(e.etat, Route::Login, essai, "", T0, adresse).statut, 401) << identifiant << i;
    }
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(appeler(e.etat, Route::Login, INCONNU, "", T0, adresse).statut, 401) << i;
  const ReponseApi r = appeler(e.etat, Route::Login, Json::parse(R"({"identifiant":"sansrole","pin_hash_hex":"pin6",
      "mot_de_passe_hash_hex":"mdp6"})"), "", T0, adresse);
  EXPECT_EQ(r.statut, 429);
  EXPECT_EQ(r.corps["erreur"], attente(" de connexion", 30));
  EXPECT_TRUE(e.etat.sessions.empty());
  // Another address is not held back.
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", T0, "10.0.0.7").statut, 200);
}

TEST(LanLimitationConnexion, BudgetDEchecsParAdresseExact) {
  EtatExemple e;
  const std::string adresse = "10.0.0.66";
  for (int i = 0; i < 20; ++i) EXPECT_EQ(appeler(e.etat, Route::Login, INCONNU, "", T0, adresse).statut, 401) << i;
  ReponseApi r = appeler(e.etat, Route::Login, PIN_BON, "", T0, adresse);
  EXPECT_EQ(r.statut, 429);
  EXPECT_EQ(r.corps["erreur"], attente(" de connexion", 30));
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", T0 + 29'999, adresse).statut, 429);
  // One more try every 30 s: spent on a failure, it holds the address again.
  EXPECT_EQ(appeler(e.etat, Route::Login, INCONNU, "", T0 + 30'000, adresse).statut, 401);
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", T0 + 30'000, adresse).statut, 429);
  EXPECT_EQ(appeler(e.etat, Route::Login, PIN_BON, "", T0 + 60'000, adresse).statut, 200);
}

// ---- request budgets of the salt and the invitations --------------------------------

struct CasBudget {
  const char* nom;
  std::function<ReponseApi(WifiState&, std::int64_t, const std::string&)> appel;
  int rafale;
  std::int64_t intervalle_ms;
  int statut;
  const char* quoi;
};

class LanBudgetParAdresse : public ::testing::TestWithParam<CasBudget> {};

TEST_P(LanBudgetParAdresse, RafalePuisUnParIntervalle) {
  const CasBudget& cas = GetParam();
  EtatExemple e;
  const std::string adresse = "10.0.0.66";
  for (int i = 0; i < cas.rafale; ++i) EXPECT_EQ(cas.appel(e.etat, T0, adresse).statut, cas.statut) << i;
  ReponseApi r = cas.appel(e.etat, T0, adresse);
  EXPECT_EQ(r.statut, 429);
  EXPECT_EQ(r.corps, Json({{"ok", false}, {"erreur", attente(cas.quoi, static_cast<int>(cas.intervalle_ms / 1000))}}));
  EXPECT_EQ(cas.appel(e.etat, T0, "10.0.0.7").statut, cas.statut);
  EXPECT_EQ(cas.appel(e.etat, T0 + cas.intervalle_ms - 1, adresse).statut, 429);
  EXPECT_EQ(cas.appel(e.etat, T0 + cas.intervalle_ms, adresse).statut, cas.statut);
  EXPECT_EQ(cas.appel(e.etat, T0 + cas.intervalle_ms, adresse).statut, 429);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LanBudgetParAdresse,
    ::testing::Values(
        CasBudget{"sel", [](WifiState& etat, std::int64_t t, const std::string& a) { return sel(etat, t, a); }, 20,
                  3'000, 200, " de connexion"},
        CasBudget{"invitation",
                  [](WifiState& etat, std::int64_t t, const std::string& a) { return rejoindre(etat, "111111", t, a); },
                  10, 6'000, 200, " d'invitation"},
        CasBudget{"invitation_consommee",
                  [](WifiState& etat, std::int64_t t, const std::string& a) { return rejoindre(etat, "222222", t, a); },
                  10, 6'000, 400, " d'invitation"}),
    [](const auto& info) { return std::string(info.param.nom); });

// Wrong codes from every device together: 30, then one every 10 s. Once the
// budget is spent no code is looked up, the right one included, and nothing
// changes; an invitation lives 15 minutes, in which at most 120 wrong codes
// of the million can be tried.
TEST(LanLimitationInvitations, CodesInconnusBudgetCommunATousLesAppareils) {
  EtatExemple e;
  int adresse = 0;
  const auto autre_adresse = [&] {
    ++adresse;
    return "10.1." + std::to_string(adresse / 250) + "." + std::to_string(adresse % 250);
  };
  for (int i = 0; i < 30; ++i) EXPECT_EQ(rejoindre(e.etat, std::to_string(100000 + i), T0, autre_adresse()).statut, 404);
  const Json invitations = Json(e.etat.invitations);
  ReponseApi r = rejoindre(e.etat, "111111", T0, autre_adresse());
  EXPECT_EQ(r.statut, 429);
  EXPECT_EQ(r.corps["erreur"], attente(" d'invitation", 10));
  EXPECT_EQ(rejoindre(e.etat, "444444", T0 + 9'999, autre_adresse()).statut, 429);
  EXPECT_EQ(Json(e.etat.invitations), invitations);
  EXPECT_TRUE(e.etat.invitations_maj.empty());
  // Right codes do not spend the budget.
  EXPECT_EQ(rejoindre(e.etat, "111111", T0 + 10'000, autre_adresse()).statut, 200);
  EXPECT_EQ(rejoindre(e.etat, "111111", T0 + 10'000, autre_adresse()).statut, 200);
  EXPECT_EQ(rejoindre(e.etat, "999999", T0 + 10'000, autre_adresse()).statut, 404);
  EXPECT_EQ(rejoindre(e.etat, "111111", T0 + 10'000, autre_adresse()).statut, 429);
}

TEST(LanLimitationInvitations, QuinzeMinutesDeCodesDeTousLesAppareils) {
  EtatExemple e;
  int inconnus = 0;
  int essais = 0;
  // Five devices a second, each with its own address, for 15 minutes.
  for (std::int64_t ms = 0; ms < 900'000; ms += 200) {
    const std::string adresse = "10.2." + std::to_string(essais % 200) + "." + std::to_string(essais / 200 % 250);
    const ReponseApi r = rejoindre(e.etat, std::to_string(100000 + essais), T0 + ms, adresse);
    ++essais;
    if (r.statut == 404) ++inconnus;
    else ASSERT_EQ(r.statut, 429) << r.corps.dump();
  }
  EXPECT_GT(inconnus, 0);
  EXPECT_LE(inconnus, 120);
}

// ---- what a refused attempt leaves ----------------------------------------------

TEST(LanLimitationInvitations, TentativeRefuseeNeChangeAucuneInvitation) {
  EtatExemple e;
  const Json connexion_avec_code = Json::parse(R"({"identifiant":"nouveau","pin_hash_hex":"pin5","mot_de_passe_hash_hex":"mdp5",
      "code_invite":"111111","nouveau_sel_hex":"s55","nouveau_pin_hash_hex":"p55","nouveau_mdp_hash_hex":"m55"})");
  Json pin_faux = connexion_avec_code;
  pin_faux["pin_hash_hex"] = "faux";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(appeler(e.etat, Route::Login, pin_faux).statut, 401);
  // Locked: the right credentials with the code change nothing either.
  EXPECT_EQ(appeler(e.etat, Route::Login, connexion_avec_code).statut, 429);
  // Out of budget for invitations: an opening changes nothing.
  for (int i = 0; i < 10; ++i) rejoindre(e.etat, "999999", T0);
  EXPECT_EQ(rejoindre(e.etat, "111111", T0).statut, 429);
  EXPECT_EQ(rejoindre(e.etat, "444444", T0).statut, 429);
  EXPECT_EQ(e.etat.invitations[0]["statut"], "active");
  EXPECT_EQ(e.etat.invitations[3]["statut"], "active");
  EXPECT_EQ(e.etat.comptes[5]["pin_hash_hex"], "pin5");
  EXPECT_TRUE(e.etat.invitations_maj.empty());
  EXPECT_TRUE(e.etat.comptes_maj.empty());
  // The same from another device goes through.
  EXPECT_EQ(appeler(e.etat, Route::Login, connexion_avec_code, "", T0, "10.0.0.7").statut, 200);
  EXPECT_EQ(e.etat.invitations[0]["statut"], "consommee");
}

// ---- first-access credentials --------------------------------------------------------

const Json PREMIER_ACCES = Json::parse(R"({"identifiant":"nouveau","pin_hash_hex":"pin5","mot_de_passe_hash_hex":"mdp5",
    "nouveau_sel_hex":"s55","nouveau_pin_hash_hex":"p55","nouveau_mdp_hash_hex":"m55"})");

Json connexion(const char* pin, const char* mdp) {
  return Json{{"identifiant", "nouveau"}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", mdp}};
}

const Json CHANGE_ACCES = Json::parse(R"({"id":"c-nouveau","sel_hex":"s55","pin_hash_hex":"p55",
    "mot_de_passe_hash_hex":"m55","premier_acces":false,"sel_hex_precedent":"s5"})");

TEST(LanPremierAcces, NouveauxIdentifiantsRemontentAChaqueTirage) {
  EtatExemple e;
  const ReponseApi r = appeler(e.etat, Route::Login, PREMIER_ACCES);
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps["compte"]["premier_acces"], false);
  EXPECT_FALSE(r.corps["compte"].contains("sel_hex"));
  const Json& stocke = e.etat.comptes[5];
  EXPECT_EQ(stocke["sel_hex"], "s55");
  EXPECT_EQ(stocke["pin_hash_hex"], "p55");
  EXPECT_EQ(stocke["mot_de_passe_hash_hex"], "m55");
  EXPECT_EQ(stocke["premier_acces"], false);
  for (int tirage = 0; tirage < 2; ++tirage) {
    const Json t = tirer_mutations(e.etat, T0);
    EXPECT_EQ(t["comptes_maj"], Json::array({CHANGE_ACCES})) << tirage;
    EXPECT_TRUE(t["invitations_maj"].is_null());
  }
  // The old credentials no longer sign in; the new ones do.
  EXPECT_EQ(appeler(e.etat, Route::Login, connexion("pin5", "mdp5")).statut, 401);
  EXPECT_EQ(appeler(e.etat, Route::Login, connexion("p55", "m55")).statut, 200);
}

struct CasPublication {
  const char* nom;
  // What the host's published account looks like (nothing: no such account).
  std::function<void(Json& snapshot)> hote;
  bool gardee;  // the server still lays its change over
  Json connexion_acceptee;
  Json connexion_refusee;
  int statut_refus;
};

class LanPremierAccesPublication : public ::testing::TestWithParam<CasPublication> {};

// After a first access the host publishes again: its list always wins, and the
// change is laid over it only while the host's account still has the salt it replaced.
TEST_P(LanPremierAccesPublication, LaListeDeLHoteDecide) {
  const CasPublication& cas = GetParam();
  EtatExemple e;
  ASSERT_EQ(appeler(e.etat, Route::Login, PREMIER_ACCES).statut, 200);
  const auto chemin = *chemin_etat(e.etat);
  Json snapshot = snapshot_exemple();
  cas.hote(snapshot);
  appliquer_snapshot(e.etat, snapshot);
  EXPECT_EQ(Json(e.etat.comptes_maj), cas.gardee ? Json::array({CHANGE_ACCES}) : Json::array());
  EXPECT_EQ(tirer_mutations(e.etat, T0)["comptes_maj"], cas.gardee ? Json::array({CHANGE_ACCES}) : Json());
  // The state file follows: a dropped change leaves it at once.
  EXPECT_EQ(Json::parse(lire_fichier(chemin))["comptes_maj"], Json(e.etat.comptes_maj));
  if (!cas.connexion_acceptee.is_null()) {
    EXPECT_EQ(appeler(e.etat, Route::Login, cas.connexion_acceptee).statut, 200);
  }
  EXPECT_EQ(appeler(e.etat, Route::Login, cas.connexion_refusee).statut, cas.statut_refus);
}

Json& compte_nouveau(Json& snapshot) { return snapshot["comptes"][5]; }

INSTANTIATE_TEST_SUITE_P(
    Cas, LanPremierAccesPublication,
    ::testing::Values(
        // The host has not pulled yet: a publish does not undo the change.
        CasPublication{"hote_pas_encore_a_jour", [](Json&) {}, true, connexion("p55", "m55"), connexion("pin5", "mdp5"),
                       401},
        // The host took it.
        CasPublication{"hote_a_jour",
                       [](Json& s) {
                         Json& c = compte_nouveau(s);
                         c["sel_hex"] = "s55";
                         c["pin_hash_hex"] = "p55";
                         c["mot_de_passe_hash_hex"] = "m55";
                         c["premier_acces"] = false;
                       },
                       false, connexion("p55", "m55"), connexion("pin5", "mdp5"), 401},
        // The owner reset the account meanwhile: the owner's decision stands.
        CasPublication{"compte_reinitialise",
                       [](Json& s) {
                         Json& c = compte_nouveau(s);
                         c["sel_hex"] = "s-reinit";
                         c["pin_hash_hex"] = "p-reinit";
                         c["mot_de_passe_hash_hex"] = "m-reinit";
                         c["premier_acces"] = false;
                       },
                       false, connexion("p-reinit", "m-reinit"), connexion("p55", "m55"), 401},
        CasPublication{"compte_supprime", [](Json& s) { s["comptes"].erase(5); }, false, Json(),
                       connexion("p55", "m55"), 401}),
    [](const auto& info) { return std::string(info.param.nom); });

// A revocation published right after a first access applies at once, and
// stays through the next pulls and publishes.
TEST(LanPremierAcces, RevocationJusteApresResteRevoquee) {
  EtatExemple e;
  const ReponseApi r = appeler(e.etat, Route::Login, PREMIER_ACCES);
  ASSERT_EQ(r.statut, 200);
  const std::string jeton = r.corps["token"];
  Json snapshot = snapshot_exemple();
  compte_nouveau(snapshot)["actif"] = false;  // the owner revokes, not knowing the new credentials yet
  appliquer_snapshot(e.etat, snapshot);
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton).corps["erreur"], "Session révoquée par le Propriétaire.");
  EXPECT_EQ(appeler(e.etat, Route::Login, connexion("p55", "m55")).statut, 403);

  // The host takes the credentials and publishes them, still inactive.
  const Json tirage = tirer_mutations(e.etat, T0);
  ASSERT_EQ(tirage["comptes_maj"], Json::array({CHANGE_ACCES}));
  for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "premier_acces"}) {
    compte_nouveau(snapshot)[cle] = tirage["comptes_maj"][0][cle];
  }
  appliquer_snapshot(e.etat, snapshot);
  EXPECT_TRUE(tirer_mutations(e.etat, T0)["comptes_maj"].is_null());
  EXPECT_EQ(appeler(e.etat, Route::Login, connexion("p55", "m55")).statut, 403);
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton).statut, 401);
  EXPECT_TRUE(etat_json(e.etat, true, T0)["sessions"].empty());
}

// The owner's invitations appear while the server's changes wait.
TEST(LanPremierAcces, InvitationCreeeSurLHotePendantLAttente) {
  EtatExemple e;
  Json avec_code = PREMIER_ACCES;
  avec_code["code_invite"] = "111111";
  ASSERT_EQ(appeler(e.etat, Route::Login, avec_code).statut, 200);
  Json snapshot = snapshot_exemple();
  snapshot["invitations"].push_back(invitation("999999", "active", T0 + 900'000, "c-oper", nullptr));
  appliquer_snapshot(e.etat, snapshot);
  EXPECT_EQ(rejoindre(e.etat, "999999", T0).statut, 200);
  // The server's own change is still laid over the host's list.
  EXPECT_EQ(e.etat.invitations[0]["statut"], "consommee");
  EXPECT_EQ(rejoindre(e.etat, "111111", T0).corps["erreur"], "Cette invitation a déjà été utilisée.");
}

// ---- invitation statuses --------------------------------------------------------------

struct CasStatut {
  const char* nom;
  const char* du_serveur;   // the status the server set on invitation 0
  Json de_l_hote;           // its status in the host's next list; null: the host no longer has it
  const char* visible;      // the status the server then works with ("" when gone)
  bool gardee;
};

class LanStatutsInvitation : public ::testing::TestWithParam<CasStatut> {};

// The server's statuses only move forward over the host's:
// active < reservee < expiree, consommee, annulee.
TEST_P(LanStatutsInvitation, SeulementEnAvant) {
  const CasStatut& cas = GetParam();
  EtatExemple e;
  if (std::string(cas.du_serveur) == "reservee") {
    ASSERT_EQ(rejoindre(e.etat, "111111", T0).statut, 200);
  } else {
    Json avec_code = PREMIER_ACCES;
    avec_code["code_invite"] = "111111";
    ASSERT_EQ(appeler(e.etat, Route::Login, avec_code).statut, 200);
  }
  Json snapshot = snapshot_exemple();
  if (cas.de_l_hote.is_null()) snapshot["invitations"].erase(0);
  else snapshot["invitations"][0]["statut"] = cas.de_l_hote;
  appliquer_snapshot(e.etat, snapshot);
  const Json change{{"code", "111111"}, {"statut", cas.du_serveur}};
  EXPECT_EQ(Json(e.etat.invitations_maj), cas.gardee ? Json::array({change}) : Json::array());
  EXPECT_EQ(tirer_mutations(e.etat, T0)["invitations_maj"], cas.gardee ? Json::array({change}) : Json());
  const std::string visible = e.etat.invitations[0]["code"] == "111111" ? e.etat.invitations[0].value("statut", "") : "";
  EXPECT_EQ(visible, cas.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LanStatutsInvitation,
    ::testing::Values(CasStatut{"reservee_sur_active", "reservee", "active", "reservee", true},
                      CasStatut{"reservee_prise", "reservee", "reservee", "reservee", false},
                      CasStatut{"reservee_puis_annulee", "reservee", "annulee", "annulee", false},
                      CasStatut{"consommee_sur_reservee", "consommee", "reservee", "consommee", true},
                      CasStatut{"consommee_sur_statut_inconnu", "consommee", "bizarre", "consommee", true},
                      CasStatut{"consommee_prise", "consommee", "consommee", "consommee", false},
                      CasStatut{"consommee_puis_annulee", "consommee", "annulee", "annulee", false},
                      CasStatut{"invitation_retiree", "consommee", nullptr, "", false}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(LanStatutsInvitation, ConsommeeNeRedevientPasReservee) {
  EtatExemple e;
  Json avec_code = PREMIER_ACCES;
  avec_code["code_invite"] = "111111";
  ASSERT_EQ(appeler(e.etat, Route::Login, avec_code).statut, 200);
  // The host's list still says "active": the change is laid over it, and the
  // invitation stays used.
  appliquer_snapshot(e.etat, snapshot_exemple());
  EXPECT_EQ(rejoindre(e.etat, "111111", T0).corps["erreur"], "Cette invitation a déjà été utilisée.");
  EXPECT_EQ(Json(e.etat.invitations_maj), Json::parse(R"([{"code":"111111","statut":"consommee"}])"));
}

}  // namespace
