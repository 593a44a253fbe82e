// The LAN API's rules over WifiState: sign-in, invitations, sessions,
// mutations, snapshot, pull and revocation.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/lan/api.hpp"
#include "host/lan/sessions.hpp"
#include "host/tests/gunzip.hpp"
#include "host/tests/lan_fixture.hpp"

namespace {

using namespace okapix::lan;
using namespace okapix::tests::lan;

// ---- refusals without a session ------------------------------------------------

struct CasRefus {
  // Case name; the lambda at the end of the instantiation turns it into the generated test's
  // suffix, so each name must be unique and usable as a gtest identifier.
  const char* nom;
  Route route;
  // Query text handed to appeler_brut; only the Salt cases read it, as the identifiant parameter.
  const char* requete;
  // Raw body text rather than Json, so a body that does not parse ("{pas du json") can be sent as
  // it is.
  const char* corps;
  int statut;
  // Spliced unescaped into the expected JSON body, so it must hold no double quote or backslash.
  const char* erreur;
  const char* invitation_expiree = nullptr;  // the code a refusal marks "expiree", if any
};

// Each CasRefus runs against a fresh EtatExemple and calls its route with an empty token, so no
// session can exist.
class LanRefusSansSession : public ::testing::TestWithParam<CasRefus> {};

// Beyond status and message, the test demands that a refusal changes nothing: same revision, no
// session, no account change, and the invitations exactly as before, except for the one a refusal
// marks expired.
TEST_P(LanRefusSansSession, RepondLeStatutEtLeMessage) {
  const CasRefus& cas = GetParam();
  EtatExemple e;
  // Taken as a Json copy before the call, so the comparison at the end is against the list as it
  // was, not the list the call may have edited.
  const Json avant_invitations = Json(e.etat.invitations);
  const auto revision = e.etat.revision;
  // Empty token, clock at T0; the query text is the last argument and only the Salt route uses it.
  const ReponseApi r = appeler_brut(e.etat, cas.route, cas.corps, "", T0, cas.requete);
  EXPECT_EQ(r.statut, cas.statut);
  // The expected body is exactly {"ok":false,"erreur":...}: any extra member in the answer fails
  // the comparison.
  EXPECT_EQ(r.corps, Json::parse(std::string(R"({"ok":false,"erreur":")") + cas.erreur + "\"}"));
  EXPECT_EQ(e.etat.revision, revision);
  EXPECT_TRUE(e.etat.sessions.empty());
  EXPECT_TRUE(e.etat.comptes_maj.empty());
  // Expected invitations are derived from the copy: only the entry whose code equals
  // invitation_expiree flips to "expiree", and invitations_maj must then hold that single {code,
  // statut} change; with no such code it must stay an empty array.
  Json invitations_attendues = avant_invitations;
  Json changes_attendus = Json::array();
  if (cas.invitation_expiree != nullptr) {
    for (Json& i : invitations_attendues) {
      if (i["code"] == cas.invitation_expiree) i["statut"] = "expiree";
    }
    changes_attendus.push_back({{"code", cas.invitation_expiree}, {"statut", "expiree"}});
  }
  EXPECT_EQ(Json(e.etat.invitations), invitations_attendues);
  EXPECT_EQ(Json(e.etat.invitations_maj), changes_attendus);
}

// Shared message for both kinds of account the Wi-Fi routes turn away: the owner account and an
// account with no password set.
const char* const SANS_WIFI =
    "Le compte Propriétaire ne se connecte pas par le Wi-Fi : créez un compte Gestionnaire pour utiliser "
    "l'application sur un téléphone.";

// Codes name invitations of the sample state. Codes are trimmed (" 333333 " still finds its
// invitation, "  " becomes empty and is not found), and a numeric 111111 does not match the text
// code "111111" even though that invitation is open. The two sign-ins naming code 111111 fail
// before the invitation is touched, which the base test checks by demanding an unchanged list. A
// first-access sign-in without all three new values is refused with 400.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanRefusSansSession,
    ::testing::Values(
        CasRefus{"sel_inconnu", Route::Salt, "identifiant=personne", "", 404,
                 "Identifiant collaborateur introuvable sur l'appareil maître."},
        CasRefus{"sel_sans_identifiant", Route::Salt, "", "", 404,
                 "Identifiant collaborateur introuvable sur l'appareil maître."},
        CasRefus{"sel_compte_inactif", Route::Salt, "identifiant=ancien", "", 403,
                 "Ce compte a été révoqué par le Propriétaire."},
        CasRefus{"sel_proprietaire", Route::Salt, "identifiant=proprio", "", 403, SANS_WIFI},
        CasRefus{"sel_sans_mot_de_passe", Route::Salt, "identifiant=SansMdp", "", 403, SANS_WIFI},
        CasRefus{"invitation_inconnue", Route::Rejoindre, "", R"({"code":"999999"})", 404,
                 "Code d'invitation introuvable sur l'appareil maître."},
        CasRefus{"invitation_code_nombre", Route::Rejoindre, "", R"({"code":111111})", 404,
                 "Code d'invitation introuvable sur l'appareil maître."},
        CasRefus{"invitation_consommee", Route::Rejoindre, "", R"({"code":"222222"})", 400,
                 "Cette invitation a déjà été utilisée."},
        CasRefus{"invitation_annulee", Route::Rejoindre, "", R"({"code":" 333333 "})", 400,
                 "Cette invitation a été annulée."},
        CasRefus{"invitation_expiree", Route::Rejoindre, "", R"({"code":"444444"})", 400,
                 "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.", "444444"},
        CasRefus{"invitation_code_vide", Route::Rejoindre, "", R"({"code":"  "})", 404,
                 "Code d'invitation introuvable sur l'appareil maître."},
        CasRefus{"invitation_sans_compte", Route::Rejoindre, "", R"({"code":"555555"})", 404,
                 "Compte collaborateur associé introuvable."},
        CasRefus{"invitation_compte_inactif", Route::Rejoindre, "", R"({"code":"666666"})", 403,
                 "Ce compte collaborateur a été révoqué."},
        CasRefus{"invitation_proprietaire", Route::Rejoindre, "", R"({"code":"777777"})", 403, SANS_WIFI},
        CasRefus{"invitation_sans_mot_de_passe", Route::Rejoindre, "", R"({"code":"888888"})", 403, SANS_WIFI},
        CasRefus{"connexion_inconnue", Route::Login, "", R"({"identifiant":"personne","pin_hash_hex":"x"})", 401,
                 "Identifiant introuvable sur l'appareil maître."},
        CasRefus{"connexion_corps_illisible", Route::Login, "", "{pas du json", 401,
                 "Identifiant introuvable sur l'appareil maître."},
        CasRefus{"connexion_compte_inactif", Route::Login, "", R"({"identifiant":"ancien","pin_hash_hex":"pin4"})", 403,
                 "Ce compte collaborateur a été révoqué par le Propriétaire."},
        CasRefus{"connexion_mauvais_pin", Route::Login, "", R"({"identifiant":"bakary","pin_hash_hex":"faux"})", 401,
                 "Code PIN incorrect."},
        CasRefus{"connexion_pin_vide", Route::Login, "", R"({"identifiant":"bakary","pin_hash_hex":""})", 401,
                 "Code PIN incorrect."},
        CasRefus{"connexion_pin_non_texte", Route::Login, "", R"({"identifiant":"bakary","pin_hash_hex":1})", 401,
                 "Code PIN incorrect."},
        CasRefus{"connexion_proprietaire", Route::Login, "",
                 R"({"identifiant":"proprio","pin_hash_hex":"pin0","mot_de_passe_hash_hex":"mdp0"})", 403, SANS_WIFI},
        CasRefus{"connexion_sans_mot_de_passe", Route::Login, "",
                 R"({"identifiant":"sansmdp","pin_hash_hex":"pin7","mot_de_passe_hash_hex":""})", 403, SANS_WIFI},
        // A failed sign-in that names an invitation leaves the invitation as it was.
        CasRefus{"connexion_pin_faux_avec_invitation", Route::Login, "",
                 R"({"identifiant":"nouveau","pin_hash_hex":"faux","mot_de_passe_hash_hex":"mdp5","code_invite":"111111",
                     "nouveau_sel_hex":"a","nouveau_pin_hash_hex":"b","nouveau_mdp_hash_hex":"c"})",
                 401, "Code PIN incorrect."},
        CasRefus{"premier_acces_incomplet_avec_invitation", Route::Login, "",
                 R"({"identifiant":"nouveau","pin_hash_hex":"pin5","mot_de_passe_hash_hex":"mdp5","code_invite":"111111"})",
                 400,
                 "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre "
                 "nouveau PIN à 6 chiffres."},
        CasRefus{"connexion_mot_de_passe_vide", Route::Login, "",
                 R"({"identifiant":"awa.diop","pin_hash_hex":"pin1","mot_de_passe_hash_hex":""})", 401,
                 "Mot de passe incorrect."},
        CasRefus{"connexion_mauvais_mot_de_passe", Route::Login, "",
                 R"({"identifiant":"awa.diop","pin_hash_hex":"pin1","mot_de_passe_hash_hex":"mdp2"})", 401,
                 "Mot de passe incorrect."},
        CasRefus{"premier_acces_sans_nouvelles_valeurs", Route::Login, "",
                 R"({"identifiant":"nouveau","pin_hash_hex":"pin5","mot_de_passe_hash_hex":"mdp5",
                     "nouveau_sel_hex":"s55","nouveau_pin_hash_hex":"p55"})",
                 400,
                 "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre "
                 "nouveau PIN à 6 chiffres."},
        CasRefus{"instantane_sans_jeton", Route::Snapshot, "", "", 401, "Jeton de session manquant."},
        CasRefus{"mutation_sans_jeton", Route::Mutate, "", R"({"type":"upsert"})", 401, "Jeton de session manquant."}),
    [](const auto& info) { return std::string(info.param.nom); });

// A well-formed token (64 characters) that matches no stored session is refused with 401 on both
// routes that need one.
TEST(LanApi, SessionInconnueRefusee) {
  EtatExemple e;
  for (const Route route : {Route::Snapshot, Route::Mutate}) {
    const ReponseApi r = appeler(e.etat, route, Json::object(), std::string(64, 'a'));
    EXPECT_EQ(r.statut, 401);
    EXPECT_EQ(r.corps["erreur"], "Session inconnue ou expirée.");
  }
}

// ---- info, salt, invitations, sign-in --------------------------------------------

TEST(LanApi, InfoDonneLeNomDeLaStructureOuLeDefaut) {
  // The Info route needs no session; its answer carries the app name and version, the structure
  // name and the current revision, 2 in the sample state.
  EtatExemple e;
  const ReponseApi r = appeler(e.etat, Route::Info, Json::object());
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, Json::parse(R"({"mode_principal":true,"app_nom":"OKAPIX Folkora Pro","app_version":"2.1.0",
                                    "structure_nom":"Troupe Lokolé","revision":2})"));
  // nomOrganisme given as a number is not converted: structure_nom falls back to the default text.
  e.etat.structure = Json::parse(R"({"nomOrganisme":12})");
  EXPECT_EQ(appeler(e.etat, Route::Info, Json::object()).corps["structure_nom"], "Mon Entreprise");
}

TEST(LanApi, IdentifiantAvecMajusculesEtEspacesTrouveLeCompte) {
  EtatExemple e;
  // In the query, %20 and + both decode to a space, so the identifier arrives as "  AWA.Diop " and
  // still finds the account after trimming and case folding; the answer gives the stored salt and
  // premier_acces false for an account past its first access.
  const ReponseApi sel = appeler_brut(e.etat, Route::Salt, "", "", T0, "identifiant=%20%20AWA.Diop+");
  EXPECT_EQ(sel.statut, 200);
  EXPECT_EQ(sel.corps, Json::parse(R"({"ok":true,"sel_hex":"s1","a_mot_de_passe":true,"premier_acces":false})"));
  // The same lookup for the account still on its first access reports premier_acces true.
  const ReponseApi sel_nouveau = appeler_brut(e.etat, Route::Salt, "", "", T0, "identifiant=Nouveau");
  EXPECT_EQ(sel_nouveau.corps, Json::parse(R"({"ok":true,"sel_hex":"s5","a_mot_de_passe":true,"premier_acces":true})"));

  // Sign-in applies the same trimming and case folding to the identifiant in the JSON body.
  const ReponseApi connexion = appeler(
      e.etat, Route::Login, Json::parse(R"({"identifiant":"  AWA.DIOP ","pin_hash_hex":"pin1","mot_de_passe_hash_hex":"mdp1"})"));
  EXPECT_EQ(connexion.statut, 200);
  EXPECT_EQ(connexion.corps["compte"]["id"], "c-gest");
}

TEST(LanApi, IdentifiantEnMinusculesUnicode) {
  EtatExemple e;
  // Case folding reaches past ASCII: the capital É in the request and the stored spelling fold to
  // the same text, so the lookup finds the account.
  e.etat.comptes.push_back(compte("c-e", "Élodie", "operateur", true, "pin9", "mdp9"));
  const ReponseApi r = appeler(e.etat, Route::Login,
                               Json::parse(R"({"identifiant":"ÉLODIE","pin_hash_hex":"pin9","mot_de_passe_hash_hex":"mdp9"})"));
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps["compte"]["id"], "c-e");
}

TEST(LanApi, ConnexionCreeUneSessionEtRepondLeComptePublic) {
  EtatExemple e;
  // 79 ASCII letters plus two "é" make 81 characters but 83 bytes; the stored label keeps 80
  // characters (the 79 letters and one "é"), so the cut counts characters and does not split the
  // two-byte "é".
  const std::string long_label = std::string(79, 'x') + "éé";  // 81 characters
  const Json awa{{"identifiant", "awa.diop"}, {"pin_hash_hex", "pin1"}, {"mot_de_passe_hash_hex", "mdp1"}};
  Json demande = awa;
  demande["device_label"] = long_label;
  const ReponseApi r = appeler(e.etat, Route::Login, demande);
  ASSERT_EQ(r.statut, 200);
  // The token is 64 lowercase hexadecimal digits; the next two checks pin both the length and the
  // alphabet.
  const std::string jeton = r.corps["token"];
  EXPECT_EQ(jeton.size(), 64u);
  EXPECT_EQ(jeton.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The public account carries no PIN or password hash, and premier_acces is false for this
  // account.
  EXPECT_EQ(r.corps["compte"], Json::parse(R"({"id":"c-gest","identifiant":"Awa.Diop","nom_complet":"Awa.Diop",
                                              "role":"gestionnaire","actif":true,"premier_acces":false})"));
  EXPECT_EQ(r.corps["structure"], e.etat.structure);
  EXPECT_EQ(r.corps["revision"], 2);
  ASSERT_EQ(e.etat.sessions.size(), 1u);
  // The stored session holds the token's fingerprint from empreinte_jeton, never the token itself;
  // activity starts at creation and the session ends 86,400,000 ms (24 hours) after T0.
  Json attendue = Json::object();
  attendue["token_sha256"] = empreinte_jeton(jeton);
  attendue["compte_id"] = "c-gest";
  attendue["identifiant"] = "Awa.Diop";
  attendue["nom_complet"] = "Awa.Diop";
  attendue["role"] = "gestionnaire";
  attendue["device_label"] = std::string(79, 'x') + "é";
  attendue["cree_le_ms"] = T0;
  attendue["derniere_activite_ms"] = T0;
  attendue["expire_le_ms"] = T0 + 86'400'000;
  attendue["revoquee"] = false;
  EXPECT_EQ(e.etat.sessions[0], attendue);

  // Without a label, or with one that is not a text.
  demande["device_label"] = 5;
  appeler(e.etat, Route::Login, demande);
  EXPECT_EQ(e.etat.sessions[1]["device_label"], "Appareil collaborateur");
  EXPECT_NE(e.etat.sessions[1]["token_sha256"], empreinte_jeton(jeton));
}

TEST(LanApi, InvitationOuverteDeuxFoisPuisConsommeeALaConnexion) {
  EtatExemple e;
  // Opening the same code twice answers the same public account data both times and leaves the
  // invitation "reservee"; invitations_maj ends with one entry, not two, so a repeat open adds no
  // duplicate change.
  for (int fois = 0; fois < 2; ++fois) {
    const ReponseApi r = appeler(e.etat, Route::Rejoindre, Json::parse(R"({"code":" 111111 ","device_label":"tel"})"));
    ASSERT_EQ(r.statut, 200) << fois;
    EXPECT_EQ(r.corps, Json::parse(R"({"ok":true,"identifiant":"nouveau","nom_complet":"Nouveau Venu","role":"operateur",
                                      "premier_acces":true,"a_mot_de_passe":true,"sel_hex":"s5"})"));
    EXPECT_EQ(e.etat.invitations[0]["statut"], "reservee");
  }
  EXPECT_EQ(Json(e.etat.invitations_maj), Json::parse(R"([{"code":"111111","statut":"reservee"}])"));
  // Sign-in with the first-access values and the invitation code (trimmed like everywhere else)
  // consumes the invitation.
  const ReponseApi connexion = appeler(e.etat, Route::Login, Json::parse(R"({"identifiant":"nouveau","pin_hash_hex":"pin5",
      "mot_de_passe_hash_hex":"mdp5","nouveau_sel_hex":"a","nouveau_pin_hash_hex":"b","nouveau_mdp_hash_hex":"c",
      "code_invite":" 111111 "})"));
  ASSERT_EQ(connexion.statut, 200);
  EXPECT_EQ(e.etat.invitations[0]["statut"], "consommee");
  const ReponseApi encore = appeler(e.etat, Route::Rejoindre, Json::parse(R"({"code":"111111"})"));
  EXPECT_EQ(encore.statut, 400);
  EXPECT_EQ(encore.corps["erreur"], "Cette invitation a déjà été utilisée.");
  // The pull reports only the latest status for the code, "consommee", in place of the earlier
  // "reservee".
  EXPECT_EQ(tirer_mutations(e.etat, T0)["invitations_maj"], Json::parse(R"([{"code":"111111","statut":"consommee"}])"));
}

TEST(LanApi, InvitationExpireeRemonteAuTirage) {
  EtatExemple e;
  // The refusal itself marks the invitation; invitations[3] is the one with code 444444 in the
  // sample state.
  EXPECT_EQ(appeler(e.etat, Route::Rejoindre, Json::parse(R"({"code":"444444"})")).statut, 400);
  EXPECT_EQ(e.etat.invitations[3]["statut"], "expiree");
  // Handed over at every pull until the host's list shows it.
  for (int tirage = 0; tirage < 2; ++tirage) {
    EXPECT_EQ(tirer_mutations(e.etat, T0)["invitations_maj"], Json::parse(R"([{"code":"444444","statut":"expiree"}])"));
  }
}

struct CasEcheance {
  const char* nom;
  // ABSENT-style sentinel: when discarded, the test erases expire_le_ms from the invitation
  // instead of setting it.
  Json expire_le_ms;  // discarded: member absent
  // 200 when the invitation opens, 400 when it is refused as expired.
  int statut;
};

class LanEcheanceInvitation : public ::testing::TestWithParam<CasEcheance> {};

// Only a whole number of milliseconds still ahead opens an invitation; any
// other value makes it expired, for good: a code without a limit could be
// guessed at leisure.
TEST_P(LanEcheanceInvitation, SeulUnTempsLisibleEtAVenirOuvre) {
  const CasEcheance& cas = GetParam();
  EtatExemple e;
  // A reference into the state, so the status check below reads what the call wrote into this very
  // invitation.
  Json& invitation = e.etat.invitations[0];
  if (cas.expire_le_ms.is_discarded()) invitation.erase("expire_le_ms");
  else invitation["expire_le_ms"] = cas.expire_le_ms;
  const ReponseApi r = appeler(e.etat, Route::Rejoindre, Json::parse(R"({"code":"111111"})"));
  EXPECT_EQ(r.statut, cas.statut);
  // Opening marks the invitation "reservee"; any refusal here marks it "expiree".
  EXPECT_EQ(invitation["statut"], cas.statut == 200 ? "reservee" : "expiree");
  if (cas.statut != 200) {
    EXPECT_EQ(r.corps["erreur"], "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
}

// T0 itself still opens, so the limit counts as reached only once the clock is past it; T0 + 1000
// as a double opens because it is a whole number; 1.5e12 + 0.5 has a fraction and is refused, as
// are zero, a negative value, null, a text and no value at all.
INSTANTIATE_TEST_SUITE_P(Cas, LanEcheanceInvitation,
                         ::testing::Values(CasEcheance{"a_venir", T0 + 1, 200},
                                           CasEcheance{"a_venir_flottant_entier", static_cast<double>(T0 + 1000), 200},
                                           CasEcheance{"maintenant", T0, 200},
                                           CasEcheance{"passee", T0 - 1, 400},
                                           CasEcheance{"absente", Json(Json::value_t::discarded), 400},
                                           CasEcheance{"texte", "demain", 400},
                                           CasEcheance{"nulle", nullptr, 400},
                                           CasEcheance{"zero", 0, 400},
                                           CasEcheance{"negative", -5, 400},
                                           CasEcheance{"fractionnaire", 1.5e12 + 0.5, 400}),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(LanApi, InvitationMarqueeExpireeMaisNonEchueSeRouvre) {
  EtatExemple e;
  // Only the stored time decides: a status of "expiree" left by an earlier check does not block a
  // code whose limit is still ahead.
  e.etat.invitations[0]["statut"] = "expiree";  // marked by an earlier check, but its time has not run out
  EXPECT_EQ(appeler(e.etat, Route::Rejoindre, Json::parse(R"({"code":"111111"})")).statut, 200);
}

// ---- sessions --------------------------------------------------------------------

struct CasActivite {
  const char* nom;
  // Session object as stored, built with session_a so single members can be left out.
  Json session;
  // Expected result of session_active at T0.
  bool active;
};

class LanSessionActive : public ::testing::TestWithParam<CasActivite> {};

TEST_P(LanSessionActive, SelonRevocationExpirationEtInactivite) {
  // session_active takes the session object and the current time in ms.
  EXPECT_EQ(session_active(GetParam().session, T0), GetParam().active);
}

// Builds a session object; an argument that is a discarded Json leaves its member out, which is
// how the "absent" cases are written. The "token" member is the same in every case.
Json session_a(Json revoquee, Json expire, Json derniere) {
  Json s = Json::object();
  s["token"] = "t";
  if (!revoquee.is_discarded()) s["revoquee"] = revoquee;
  if (!expire.is_discarded()) s["expire_le_ms"] = expire;
  if (!derniere.is_discarded()) s["derniere_activite_ms"] = derniere;
  return s;
}

// Discarded Json used throughout the file to mean "leave this member out"; callers test it with
// is_discarded().
const Json ABSENT = Json(Json::value_t::discarded);

// Read together: only a boolean true revokes (1 does not); the expiry must be a whole number
// strictly after now (T0 itself fails); inactivity of exactly 300,000 ms is still active while
// 300,001 is not; missing activity fails, activity in the future passes; a value that is not an
// object is never active.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanSessionActive,
    ::testing::Values(CasActivite{"fraiche", session_a(false, T0 + 1000, T0), true},
                      CasActivite{"revoquee", session_a(true, T0 + 1000, T0), false},
                      CasActivite{"revoquee_non_booleen", session_a(1, T0 + 1000, T0), true},
                      CasActivite{"expire_maintenant", session_a(false, T0, T0), false},
                      CasActivite{"expire_non_entier", session_a(false, "demain", T0), false},
                      CasActivite{"expire_absent", session_a(false, ABSENT, T0), false},
                      CasActivite{"inactive_cinq_minutes_pile", session_a(false, T0 + 1000, T0 - 300'000), true},
                      CasActivite{"inactive_au_dela", session_a(false, T0 + 1000, T0 - 300'001), false},
                      CasActivite{"activite_absente", session_a(false, T0 + 1000, ABSENT), false},
                      CasActivite{"activite_future", session_a(false, T0 + 1000, T0 + 999'999), true},
                      CasActivite{"pas_un_objet", Json::array(), false}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(LanSessions, InactiviteDeCinqMinutesPuisRevoquee) {
  EtatExemple e;
  // connecter signs the account in at T0 and returns the token the later calls use.
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2");
  // A call exactly 300,000 ms after sign-in still passes and moves derniere_activite_ms to that
  // instant, so the five-minute window restarts from there.
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton, T0 + 300'000).statut, 200);
  EXPECT_EQ(e.etat.sessions[0]["derniere_activite_ms"], T0 + 300'000);
  // 600,001 ms after T0 is 300,001 ms after the last activity: one millisecond past the window.
  const std::int64_t plus_tard = T0 + 600'001;
  ReponseApi r = appeler(e.etat, Route::Snapshot, Json(), jeton, plus_tard);
  EXPECT_EQ(r.statut, 401);
  EXPECT_EQ(r.corps["erreur"], "Session expirée après 5 minutes d'inactivité.");
  // The inactivity refusal marked the session revoked, so the next call is refused as revoked
  // instead of inactive.
  r = appeler(e.etat, Route::Mutate, Json(), jeton, plus_tard);
  EXPECT_EQ(r.statut, 401);
  EXPECT_EQ(r.corps["erreur"], "Session révoquée par le Propriétaire.");
}

TEST(LanSessions, VingtQuatreHeuresAuPlus) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2");
  // One millisecond past 86,400,000 ms (24 hours); activity is set to the same instant so the
  // inactivity rule cannot be what refuses the call.
  const std::int64_t apres = T0 + 86'400'001;
  e.etat.sessions[0]["derniere_activite_ms"] = apres;
  const ReponseApi r = appeler(e.etat, Route::Snapshot, Json(), jeton, apres);
  EXPECT_EQ(r.statut, 401);
  EXPECT_EQ(r.corps["erreur"], "Session expirée (durée maximale de 24 heures atteinte).");
  EXPECT_EQ(e.etat.sessions[0]["revoquee"], true);
}

TEST(LanSessions, CompteDisparuOuDesactiveSansNouvelInstantane) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2");
  // comptes[2] is the account the session belongs to; a copy is kept so it can be put back at the
  // same index.
  const Json sauvegarde = e.etat.comptes[2];
  // With the account gone the call is refused, but the session is not revoked.
  e.etat.comptes.erase(e.etat.comptes.begin() + 2);
  ReponseApi r = appeler(e.etat, Route::Snapshot, Json(), jeton);
  EXPECT_EQ(r.corps["erreur"], "Compte collaborateur introuvable.");
  EXPECT_EQ(e.etat.sessions[0]["revoquee"], false);

  // Put back but inactive: this time the refusal revokes the session for good.
  e.etat.comptes.insert(e.etat.comptes.begin() + 2, sauvegarde);
  e.etat.comptes[2]["actif"] = false;
  r = appeler(e.etat, Route::Snapshot, Json(), jeton);
  EXPECT_EQ(r.statut, 401);
  EXPECT_EQ(r.corps["erreur"], "Ce compte a été révoqué par le Propriétaire.");
  EXPECT_EQ(e.etat.sessions[0]["revoquee"], true);
}

TEST(LanSessions, CompteDesactiveDansUnInstantaneRevoqueSesSessions) {
  EtatExemple e;
  const std::string jeton_oper = connecter(e.etat, "bakary", "pin2", "mdp2");
  const std::string jeton_gest = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // snapshot_exemple with the session account's entry (comptes[2]) turned inactive: applying it
  // revokes that account's session (sessions[0]) and leaves the other account's session working.
  Json snapshot = snapshot_exemple();
  snapshot["comptes"][2]["actif"] = false;
  appliquer_snapshot(e.etat, snapshot);
  EXPECT_EQ(e.etat.sessions[0]["revoquee"], true);
  EXPECT_EQ(e.etat.sessions[1]["revoquee"], false);
  const ReponseApi r = appeler(e.etat, Route::Snapshot, Json(), jeton_oper);
  EXPECT_EQ(r.corps["erreur"], "Session révoquée par le Propriétaire.");
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton_gest).statut, 200);
  // A revoked session never comes back, even when the account is active again.
  appliquer_snapshot(e.etat, snapshot_exemple());
  EXPECT_EQ(e.etat.sessions[0]["revoquee"], true);
}

TEST(LanSessions, DeconnexionEtRevocationParLeProprietaire) {
  EtatExemple e;
  const std::string a = connecter(e.etat, "bakary", "pin2", "mdp2");
  const std::string b = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // Logout answers {"ok":true} and revokes the session; the next call with that token is refused
  // as revoked.
  EXPECT_EQ(appeler(e.etat, Route::Logout, Json(), a).corps, Json({{"ok", true}}));
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), a).corps["erreur"], "Session révoquée par le Propriétaire.");
  // Logout answers ok even for a token that matches no session or for no token at all.
  EXPECT_EQ(appeler(e.etat, Route::Logout, Json(), std::string(64, 'f')).corps, Json({{"ok", true}}));
  EXPECT_EQ(appeler(e.etat, Route::Logout, Json(), "").corps, Json({{"ok", true}}));

  // revoquer_session takes the token itself; once both sessions are revoked, the pull's session
  // list is empty.
  revoquer_session(e.etat, b);
  EXPECT_EQ(appeler(e.etat, Route::Mutate, Json(), b).corps["erreur"], "Session révoquée par le Propriétaire.");
  EXPECT_TRUE(tirer_mutations(e.etat, T0)["sessions"].empty());
}

TEST(LanSessions, JetonsDuSystemeAleatoires) {
  // generer_jeton is expected to give 64 lowercase hex digits, and two calls give different
  // tokens.
  const std::string a = generer_jeton();
  const std::string b = generer_jeton();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

// ---- mutations -------------------------------------------------------------------

struct CasMutationRefusee {
  const char* nom;
  const char* identifiant;
  const char* pin;
  const char* mdp;
  // A std::string rather than a const char* so one case can build a 256 KiB body at run time.
  std::string corps;
  int statut;
  const char* erreur;
};

class LanMutationRefusee : public ::testing::TestWithParam<CasMutationRefusee> {};

// Each refused mutation must leave everything as it was: tables, revision, the mutation queue, the
// tombstones and the list of applied operations.
TEST_P(LanMutationRefusee, NeChangeRien) {
  const CasMutationRefusee& cas = GetParam();
  EtatExemple e;
  // The case names the account to sign in with, so role rules are exercised with real sessions.
  const std::string jeton = connecter(e.etat, cas.identifiant, cas.pin, cas.mdp);
  const auto tables = e.etat.tables;
  const auto revision = e.etat.revision;
  const ReponseApi r = appeler_brut(e.etat, Route::Mutate, cas.corps, jeton);
  EXPECT_EQ(r.statut, cas.statut);
  EXPECT_EQ(r.corps["ok"], false);
  EXPECT_EQ(r.corps["erreur"], cas.erreur);
  EXPECT_EQ(e.etat.tables, tables);
  EXPECT_EQ(e.etat.revision, revision);
  EXPECT_TRUE(e.etat.mutations.empty());
  EXPECT_TRUE(e.etat.tombstones.empty());
  EXPECT_TRUE(e.etat.applied_op_uuids.empty());
}

// The cases show an order of checks: a read-only role is refused first, even with an unknown type,
// and an account without a role counts as read-only; an empty op_uuid or an unreadable body counts
// as missing parameters; an unpublished table is refused before the type is looked at; "comptes"
// is not a register even though the state holds accounts; a record id must be a text; version
// conflicts and out-of-range bases come last.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanMutationRefusee,
    ::testing::Values(
        CasMutationRefusee{"lecteur_ecrit", "lecteur", "pin3", "mdp3",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1","record":{"id":"n1"}})", 403,
                           "Rôle Lecteur : accès strictement en lecture seule."},
        CasMutationRefusee{"lecteur_supprime", "lecteur", "pin3", "mdp3",
                           R"({"type":"delete","table":"module1_artistes","op_uuid":"o1","id":"r3"})", 403,
                           "Rôle Lecteur : accès strictement en lecture seule."},
        CasMutationRefusee{"lecteur_type_inconnu", "lecteur", "pin3", "mdp3", R"({"type":"x"})", 403,
                           "Rôle Lecteur : accès strictement en lecture seule."},
        CasMutationRefusee{"sans_role", "sansrole", "pin6", "mdp6",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1","record":{"id":"n1"}})", 403,
                           "Rôle Lecteur : accès strictement en lecture seule."},
        CasMutationRefusee{"operateur_supprime", "bakary", "pin2", "mdp2",
                           R"({"type":"delete","table":"module1_artistes","op_uuid":"o1","id":"r3"})", 403,
                           "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire."},
        CasMutationRefusee{"table_manquante", "awa.diop", "pin1", "mdp1",
                           R"({"type":"upsert","op_uuid":"o1","record":{"id":"n1"}})", 400,
                           "Paramètres de mutation incomplets (table/op_uuid)."},
        CasMutationRefusee{"operation_manquante", "awa.diop", "pin1", "mdp1",
                           R"({"type":"upsert","table":"t","op_uuid":"","record":{"id":"n1"}})", 400,
                           "Paramètres de mutation incomplets (table/op_uuid)."},
        CasMutationRefusee{"corps_illisible", "awa.diop", "pin1", "mdp1", "[1,2", 400,
                           "Paramètres de mutation incomplets (table/op_uuid)."},
        CasMutationRefusee{"type_inconnu", "awa.diop", "pin1", "mdp1",
                           R"({"type":"patch","table":"module1_artistes","op_uuid":"o1"})", 400,
                           "Type de mutation inconnu."},
        CasMutationRefusee{"table_non_publiee", "bakary", "pin2", "mdp2",
                           R"({"type":"upsert","table":"module9_inconnu","op_uuid":"o1","record":{"id":"n1"}})", 400,
                           "Table inconnue sur l'appareil maître."},
        CasMutationRefusee{"suppression_table_non_publiee", "awa.diop", "pin1", "mdp1",
                           R"({"type":"delete","table":"comptes","op_uuid":"o1","id":"c-prop"})", 400,
                           "Table inconnue sur l'appareil maître."},
        CasMutationRefusee{"table_non_publiee_type_inconnu", "awa.diop", "pin1", "mdp1",
                           R"({"type":"patch","table":"t","op_uuid":"o1"})", 400,
                           "Table inconnue sur l'appareil maître."},
        CasMutationRefusee{"enregistrement_absent", "bakary", "pin2", "mdp2",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1","record":[1]})", 400,
                           "Enregistrement manquant."},
        CasMutationRefusee{"enregistrement_sans_id", "bakary", "pin2", "mdp2",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1","record":{"nom":"x"}})", 400,
                           "Identifiant d'enregistrement manquant."},
        CasMutationRefusee{"enregistrement_id_nombre", "bakary", "pin2", "mdp2",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1","record":{"id":7}})", 400,
                           "Identifiant d'enregistrement manquant."},
        // 256 KiB of record JSON is the most: {"id":"n1","notes":""} is 22 bytes; one byte too many here.
        CasMutationRefusee{"fiche_trop_volumineuse", "bakary", "pin2", "mdp2",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1","record":{"id":"n1","notes":")" +
                               std::string(256 * 1024 - 21, 'x') + R"("}})",
                           413, "Fiche trop volumineuse (256 Kio au plus)."},
        CasMutationRefusee{"suppression_sans_id", "awa.diop", "pin1", "mdp1",
                           R"({"type":"delete","table":"module1_artistes","op_uuid":"o1","id":""})", 400,
                           "Identifiant à supprimer manquant."},
        CasMutationRefusee{"version_plus_ancienne", "bakary", "pin2", "mdp2",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1","base_version":2,
                               "record":{"id":"r3","nom":"Autre"}})",
                           409, "Conflit de version : cette fiche a été modifiée ailleurs."},
        CasMutationRefusee{"base_a_la_limite", "bakary", "pin2", "mdp2",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1",
                               "base_version":9223372036854775807,"record":{"id":"r3","nom":"Autre"}})",
                           400, "Numéro de version hors limites : base_version est trop grand."},
        CasMutationRefusee{"base_a_la_limite_forcee", "awa.diop", "pin1", "mdp1",
                           R"({"type":"upsert","table":"module1_artistes","op_uuid":"o1","force":true,
                               "base_version":9223372036854775807,"record":{"id":"r3","nom":"Autre"}})",
                           400, "Numéro de version hors limites : base_version est trop grand."}),
    [](const auto& info) { return std::string(info.param.nom); });

// A stored version already at the limit cannot be followed either, whatever the base.
TEST(LanMutations, VersionStockeeALaLimiteRefusee) {
  // Three bases against a stored version already at 2^63 - 1: none (null stands for ABSENT), an
  // ordinary 5 and the limit itself; force is set so a conflict cannot be what refuses it, since
  // the stored version has no successor.
  for (const Json& base : {Json(), Json(5), Json(9223372036854775807LL)}) {
    EtatExemple e;
    e.etat.tables["module1_artistes"][0]["version_enregistrement"] = 9223372036854775807LL;
    const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
    // Tables copied before the call so the test can demand they are unchanged after the refusal.
    const auto tables = e.etat.tables;
    Json corps = upsert("o-lim", Json{{"id", "r3"}, {"nom", "Autre"}}, base.is_null() ? ABSENT : base);
    corps["force"] = true;
    const ReponseApi r = appeler(e.etat, Route::Mutate, corps, jeton);
    EXPECT_EQ(r.statut, 400) << base;
    EXPECT_EQ(r.corps["erreur"], "Numéro de version hors limites : base_version est trop grand.") << base;
    EXPECT_EQ(e.etat.tables, tables) << base;
    EXPECT_TRUE(e.etat.mutations.empty()) << base;
  }
}

// The operator account's base 2 is older than the stored version 3 of r3.
TEST(LanMutations, ConflitRendLaFicheActuelle) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2");
  const ReponseApi r = appeler(e.etat, Route::Mutate, upsert("o1", Json{{"id", "r3"}, {"nom", "Autre"}}, 2), jeton);
  EXPECT_EQ(r.statut, 409);
  // The conflict answer carries conflict true, the stored record as it stands (unchanged by the
  // request) and the unchanged revision 2.
  Json attendu = Json::object();
  attendu["ok"] = false;
  attendu["conflict"] = true;
  attendu["erreur"] = "Conflit de version : cette fiche a été modifiée ailleurs.";
  attendu["current"] = e.etat.tables["module1_artistes"][0];
  attendu["revision"] = 2;
  EXPECT_EQ(r.corps, attendu);
  EXPECT_EQ(r.corps["current"]["nom"], "Awa");
}

struct CasVersion {
  const char* nom;
  Json base_version;
  bool force;
  // Version the stored record must get; r3 is stored with version 3 in the sample state.
  std::int64_t attendue;
};

class LanVersions : public ::testing::TestWithParam<CasVersion> {};

TEST_P(LanVersions, VersionSuivanteEtFicheStockee) {
  const CasVersion& cas = GetParam();
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // The record asks for est_formation true; the stored result has it false, so this member is set
  // by the server, not taken from the request.
  Json corps = upsert("op-v", Json{{"id", "r3"}, {"nom", "Awa Modifiée"}, {"est_formation", true}}, cas.base_version);
  if (cas.force) corps["force"] = true;
  const std::int64_t t = T0 + 42;
  const ReponseApi r = appeler(e.etat, Route::Mutate, corps, jeton, t);
  ASSERT_EQ(r.statut, 200) << r.corps.dump();
  // Expected record: the fields sent, est_exemple and cree_le from the stored copy, the computed
  // version, the request's op_uuid, modifie_le from the call time t, est_formation false.
  Json stocke = Json::parse(R"({"id":"r3","nom":"Awa Modifiée","est_exemple":false})");
  stocke["version_enregistrement"] = cas.attendue;
  stocke["op_uuid"] = "op-v";
  stocke["cree_le"] = "2025-01-01T00:00:00.000Z";
  stocke["modifie_le"] = horodatage_iso(t);
  stocke["est_formation"] = false;
  // The answer carries the stored record and the revision moved from 2 to 3.
  EXPECT_EQ(r.corps, Json({{"ok", true}, {"record", stocke}, {"revision", 3}}));
  EXPECT_EQ(e.etat.tables["module1_artistes"], Json::array({stocke}));
  ASSERT_EQ(e.etat.mutations.size(), 1u);
  // The host learns the version of the server's copy the change was made on.
  EXPECT_EQ(e.etat.mutations[0], Json({{"op_uuid", "op-v"}, {"type", "upsert"}, {"table", "module1_artistes"},
                                       {"record", stocke}, {"utilisateur", "Awa.Diop"}, {"version_base", 3}}));
  // The applied operation is appended to applied_op_uuids, which later repeats are checked
  // against.
  EXPECT_EQ(e.etat.applied_op_uuids.back(), "op-v");
  EXPECT_EQ(e.etat.revision, 3u);
}

// With r3 stored at version 3: a usable base gives max(base, 3) + 1, so 3 gives 4 and 7 gives 8;
// an older base 2 passes only when forced, giving 4; -1, "1" and 2.5 are ignored (4); 3.0 counts
// as 3; 2^63 - 2 gives 2^63 - 1, the last version accepted.
INSTANTIATE_TEST_SUITE_P(Cas, LanVersions,
                         ::testing::Values(CasVersion{"meme_base", 3, false, 4},
                                           CasVersion{"base_ancienne_forcee", 2, true, 4},
                                           CasVersion{"base_plus_recente", 7, false, 8},
                                           CasVersion{"sans_base", ABSENT, false, 4},
                                           CasVersion{"base_negative_ignoree", -1, false, 4},
                                           CasVersion{"base_texte_ignoree", "1", false, 4},
                                           CasVersion{"base_flottante_entiere", 3.0, false, 4},
                                           CasVersion{"base_flottante_ignoree", 2.5, false, 4},
                                           CasVersion{"base_juste_sous_la_limite", 9223372036854775806LL, false,
                                                      9223372036854775807LL}),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(LanMutations, NouvelleFicheEnVersionUnCreeeMaintenant) {
  EtatExemple e;
  // A fixed instant used both for sign-in and for the mutation, so the expected ISO texts of
  // cree_le and modifie_le are both the text of t.
  const std::int64_t t = 1740816309042;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2", t);
  const ReponseApi r = appeler(e.etat, Route::Mutate, upsert("o-n", Json{{"id", "n1"}, {"nom", "Nouvelle"}}, 0,
                                                              "module2_repertoire"), jeton, t);
  ASSERT_EQ(r.statut, 200);
  // A record with no stored copy starts at version 1 and is created and modified at the same
  // instant.
  EXPECT_EQ(r.corps["record"]["version_enregistrement"], 1);
  EXPECT_EQ(r.corps["record"]["cree_le"], "2025-03-01T08:05:09.042Z");
  EXPECT_EQ(r.corps["record"]["modifie_le"], "2025-03-01T08:05:09.042Z");
  // Appended after the existing records of its table; the server had no copy: base 0.
  EXPECT_EQ(e.etat.tables["module2_repertoire"][1]["id"], "n1");
  // The host is told base 0 when the server had no copy.
  EXPECT_EQ(e.etat.mutations.back()["version_base"], 0);
  // A table the host published empty takes records too.
  Json snapshot = snapshot_exemple();
  // An empty register published by the host still counts as published, so it accepts the new
  // record below.
  snapshot["tables"]["module5_caisse"] = Json::array();
  appliquer_snapshot(e.etat, snapshot);
  EXPECT_EQ(appeler(e.etat, Route::Mutate, upsert("o-c", Json{{"id", "c1"}}, 0, "module5_caisse"), jeton, t).statut, 200);
  EXPECT_EQ(e.etat.tables["module5_caisse"][0]["id"], "c1");
}

// A stored copy whose version is not a whole number counts as version 1, for
// the next version and for the base the host is told.
TEST(LanMutations, VersionStockeeIllisibleCompteUn) {
  EtatExemple e;
  // A stored version that is a text, not a whole number.
  e.etat.tables["module1_artistes"][0]["version_enregistrement"] = "trois";
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // No base is sent, so the stored copy's version, read as 1, is the only input: 1 + 1 gives
  // version 2, and the host is told base 1.
  const ReponseApi r = appeler(e.etat, Route::Mutate, upsert("o1", Json{{"id", "r3"}}, ABSENT), jeton);
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps["record"]["version_enregistrement"], 2);
  EXPECT_EQ(e.etat.mutations.back()["version_base"], 1);
}

struct CasMembresStockage {
  const char* nom;
  const char* id;
  Json exemple_stocke;  // est_exemple of the server's copy; discarded: no such member, or no copy
  // est_exemple the stored record must end with.
  Json exemple_attendu;
};

class LanMembresStockage : public ::testing::TestWithParam<CasMembresStockage> {};

// Members the store owns are never taken from the browser: the stored copy's
// sample flag stays, the server sets the others.
TEST_P(LanMembresStockage, IgnoresALaMiseAJour) {
  const CasMembresStockage& cas = GetParam();
  EtatExemple e;
  // Sets est_exemple on r3's stored copy, or leaves the sample's record as it is when the case is
  // discarded.
  if (!cas.exemple_stocke.is_discarded()) e.etat.tables["module1_artistes"][0]["est_exemple"] = cas.exemple_stocke;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2");
  const std::int64_t t = T0 + 7;
  // The request sets every member the store owns to values that must not survive: the sample flag,
  // version, op_uuid, both timestamps and est_formation.
  const Json envoye{{"id", cas.id},         {"est_exemple", true},         {"version_enregistrement", 99},
                    {"op_uuid", "autre"},   {"cree_le", "1999-01-01"},     {"modifie_le", "2099-01-01"},
                    {"est_formation", true}, {"nom", "Saisi"}};
  const ReponseApi r = appeler(e.etat, Route::Mutate, upsert("op-m", envoye, ABSENT), jeton, t);
  ASSERT_EQ(r.statut, 200) << r.corps.dump();
  // r3 is the only id with a stored copy; any other id creates a new record.
  const bool nouvelle = std::string(cas.id) != "r3";
  Json attendu{{"id", cas.id}, {"nom", "Saisi"}};
  attendu["est_exemple"] = cas.exemple_attendu;
  // r3's stored version 3 becomes 4; a new record starts at 1; cree_le is kept from the stored
  // copy or set to the call time for a new record.
  attendu["version_enregistrement"] = nouvelle ? 1 : 4;
  attendu["op_uuid"] = "op-m";
  attendu["cree_le"] = nouvelle ? horodatage_iso(t) : "2025-01-01T00:00:00.000Z";
  attendu["modifie_le"] = horodatage_iso(t);
  attendu["est_formation"] = false;
  EXPECT_EQ(r.corps["record"], attendu);
  // The queued mutation for the host holds the same record as the answer.
  EXPECT_EQ(e.etat.mutations.back()["record"], attendu);
}

// A new record, and a stored copy with no flag, both end with est_exemple false; a stored true or
// false is kept.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanMembresStockage,
    ::testing::Values(CasMembresStockage{"nouvelle_fiche", "n1", Json(Json::value_t::discarded), false},
                      CasMembresStockage{"fiche_d_exemple", "r3", true, true},
                      CasMembresStockage{"fiche_ordinaire", "r3", false, false},
                      CasMembresStockage{"fiche_sans_marque", "r3", Json(Json::value_t::discarded), false}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(LanMutations, FicheDeTailleMaximaleAcceptee) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2");
  // {"id":"n1","notes":""} is 22 bytes, so 262,144 - 22 letters make a dump of exactly 256 KiB;
  // the assertion confirms the count, and the upsert is accepted, so the limit itself is allowed.
  const Json fiche{{"id", "n1"}, {"notes", std::string(256 * 1024 - 22, 'x')}};
  ASSERT_EQ(fiche.dump().size(), 256u * 1024u);
  EXPECT_EQ(appeler(e.etat, Route::Mutate, upsert("o1", fiche, 0), jeton).statut, 200);
}

TEST(LanMutations, OperationRepeteeIdempotente) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2");
  // Base 3 matches r3's stored version, so the first call is applied.
  const Json corps = upsert("op-1", Json{{"id", "r3"}, {"nom", "Une fois"}}, 3);
  ASSERT_EQ(appeler(e.etat, Route::Mutate, corps, jeton).statut, 200);
  const Json tables = Json(e.etat.tables);
  for (int i = 0; i < 2; ++i) {
    // Repeats answer {"ok":true,"idempotent":true,"revision":3}: no new revision, no second queue
    // entry, tables as after the first call.
    const ReponseApi r = appeler(e.etat, Route::Mutate, corps, jeton);
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps, Json({{"ok", true}, {"idempotent", true}, {"revision", 3}}));
  }
  EXPECT_EQ(e.etat.mutations.size(), 1u);
  EXPECT_EQ(Json(e.etat.tables), tables);
  // Still recognised after the host has confirmed the change.
  confirmer_mutations(e.etat, {"op-1"});
  EXPECT_EQ(appeler(e.etat, Route::Mutate, corps, jeton).corps["idempotent"], true);
  EXPECT_TRUE(e.etat.mutations.empty());
}

TEST(LanMutations, SuppressionEtTombstone) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  const std::int64_t t = T0 + 5;
  // A delete removes the record, writes one tombstone (table, id, ISO time of the call, the
  // deleting account's identifiant) and queues a delete carrying no record or version_base.
  ReponseApi r = appeler(e.etat, Route::Mutate, suppression("d1", "r3"), jeton, t);
  EXPECT_EQ(r.corps, Json({{"ok", true}, {"revision", 3}}));
  EXPECT_TRUE(e.etat.tables["module1_artistes"].empty());
  const Json tombstone = {{"table", "module1_artistes"}, {"id", "r3"}, {"deleted_at", horodatage_iso(t)},
                          {"deleted_by", "Awa.Diop"}};
  EXPECT_EQ(Json(e.etat.tombstones), Json::array({tombstone}));
  EXPECT_EQ(e.etat.mutations.back(), Json({{"op_uuid", "d1"}, {"type", "delete"}, {"table", "module1_artistes"},
                                           {"id", "r3"}, {"utilisateur", "Awa.Diop"}}));

  // Deleting a missing record is no error; one tombstone per record.
  r = appeler(e.etat, Route::Mutate, suppression("d2", "r3"), jeton, t);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(e.etat.tombstones.size(), 1u);
  r = appeler(e.etat, Route::Mutate, suppression("d3", "zz", "module2_repertoire"), jeton, t);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(e.etat.tombstones.size(), 2u);
  EXPECT_EQ(e.etat.tables["module2_repertoire"].size(), 1u);
}

TEST(LanMutations, SuppressionPuisMiseAJourNeLaissePasDeTombstone) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // Deleting r3 and then upserting it again: the upsert removes the tombstone.
  ASSERT_EQ(appeler(e.etat, Route::Mutate, suppression("d1", "r3"), jeton).statut, 200);
  ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "r3"}, {"nom", "Revenue"}}, 3), jeton).statut, 200);
  EXPECT_TRUE(e.etat.tombstones.empty());
  // Although the request sends base 3, the record has no stored copy any more, so it restarts at
  // version 1 and the host is told base 0; revision 2 becomes 4 after the two changes.
  EXPECT_EQ(e.etat.tables["module1_artistes"][0]["version_enregistrement"], 1);
  EXPECT_EQ(e.etat.mutations.back()["version_base"], 0);
  EXPECT_EQ(e.etat.revision, 4u);
}

TEST(LanMutations, OperationsRetenuesBorneesAMille) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // 1005 deletes of an absent record, each with its own op_uuid, are all applied.
  for (int i = 0; i < 1005; ++i) {
    appeler(e.etat, Route::Mutate, suppression("d" + std::to_string(i), "x"), jeton);
  }
  EXPECT_EQ(e.etat.applied_op_uuids.size(), 1005u);  // deletions do not trim
  // The next upsert trims the list to its newest 1000: 1006 entries minus the six oldest, d0 to
  // d5, leaving d6 in front and u-fin at the back.
  appeler(e.etat, Route::Mutate, upsert("u-fin", Json{{"id", "n"}}, 0), jeton);
  ASSERT_EQ(e.etat.applied_op_uuids.size(), 1000u);
  EXPECT_EQ(e.etat.applied_op_uuids.front(), "d6");
  EXPECT_EQ(e.etat.applied_op_uuids.back(), "u-fin");
  // The oldest ones are forgotten: a repeat is applied again.
  EXPECT_EQ(appeler(e.etat, Route::Mutate, suppression("d0", "x"), jeton).corps.contains("idempotent"), false);
  EXPECT_EQ(appeler(e.etat, Route::Mutate, suppression("d6", "x"), jeton).corps["idempotent"], true);
}

TEST(LanMutations, TableQuiNEstPasUneListe) {
  EtatExemple e;
  Json snapshot = snapshot_exemple();
  // A published register that is an object instead of a list.
  snapshot["tables"]["bizarre"] = Json::object();
  appliquer_snapshot(e.etat, snapshot);
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // Both a delete and an upsert on that register succeed, and afterwards it holds one record.
  EXPECT_EQ(appeler(e.etat, Route::Mutate, suppression("d1", "x", "bizarre"), jeton).statut, 200);
  EXPECT_EQ(appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "x"}}, 0, "bizarre"), jeton).statut, 200);
  EXPECT_EQ(e.etat.tables["bizarre"].size(), 1u);
}

TEST(LanMutations, CorpsTropImbriqueLuCommeVide) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // 100,000 nested arrays, 200,000 bracket characters, placed inside the record.
  const std::string profond = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string corps =
      R"({"type":"upsert","table":"module1_artistes","op_uuid":"o","record":{"id":"a","x":)" + profond + "}}";
  // Such a body is read as if empty, so the refusal is the missing table/op_uuid one rather than a
  // refusal about the record.
  const ReponseApi r = appeler_brut(e.etat, Route::Mutate, corps, jeton);
  EXPECT_EQ(r.statut, 400);
  EXPECT_EQ(r.corps["erreur"], "Paramètres de mutation incomplets (table/op_uuid).");
  // Ordinary nesting is read.
  const std::string normal =
      R"({"type":"upsert","table":"module1_artistes","op_uuid":"o","record":{"id":"a","x":[[{"y":"[[["}]]}})";
  EXPECT_EQ(appeler_brut(e.etat, Route::Mutate, normal, jeton).statut, 200);
}

// ---- snapshot, pull, status ------------------------------------------------------

TEST(LanInstantane, RepondTablesTombstonesEtComptePublic) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "bakary", "pin2", "mdp2");
  // A register whose name sorts before the module tables, so it must be the answer's first key.
  e.etat.tables["a_premiere"] = Json::array();
  const ReponseApi r = appeler(e.etat, Route::Snapshot, Json(), jeton);
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps["ok"], true);
  EXPECT_EQ(r.corps["revision"], 2);
  EXPECT_EQ(r.corps["structure"], e.etat.structure);
  EXPECT_EQ(r.corps["compte"]["id"], "c-oper");
  // The session's account is public only: no PIN or password hash, and neither the account list
  // nor the invitations are in the answer.
  EXPECT_FALSE(r.corps["compte"].contains("pin_hash_hex"));
  EXPECT_FALSE(r.corps["compte"].contains("mot_de_passe_hash_hex"));
  EXPECT_FALSE(r.corps.contains("comptes"));
  EXPECT_FALSE(r.corps.contains("invitations"));
  // Tables by name.
  EXPECT_EQ(r.corps["tables"].begin().key(), "a_premiere");
  EXPECT_EQ(r.corps["tables"]["module1_artistes"][0]["id"], "r3");
  // No deletion yet, so tombstones is an empty array rather than absent.
  EXPECT_EQ(r.corps["tombstones"], Json::array());
}

TEST(LanInstantane, ReponseSuitChaqueRevision) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // Revision goes 2, then 3 after the upsert, 4 after the delete and 5 after the snapshot; the
  // answer follows each change.
  EXPECT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton).corps["tables"]["module1_artistes"].size(), 1u);
  ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "n1"}}, 0), jeton).statut, 200);
  ReponseApi r = appeler(e.etat, Route::Snapshot, Json(), jeton);
  EXPECT_EQ(r.corps["revision"], 3);
  EXPECT_EQ(r.corps["tables"]["module1_artistes"][1]["id"], "n1");
  ASSERT_EQ(appeler(e.etat, Route::Mutate, suppression("d1", "n1"), jeton).statut, 200);
  r = appeler(e.etat, Route::Snapshot, Json(), jeton);
  EXPECT_EQ(r.corps["tables"]["module1_artistes"].size(), 1u);
  EXPECT_EQ(r.corps["tombstones"][0]["id"], "n1");
  // Once both changes are confirmed, the fresh snapshot replaces the tombstones with its own empty
  // list.
  confirmer_mutations(e.etat, {"u1", "d1"});
  appliquer_snapshot(e.etat, snapshot_exemple());
  r = appeler(e.etat, Route::Snapshot, Json(), jeton);
  EXPECT_EQ(r.corps["revision"], 5);
  EXPECT_EQ(r.corps["tombstones"], Json::array());
}

TEST(LanInstantane, MutationsEnAttenteRestentVisiblesDansUnNouvelInstantane) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  // Three collaborator changes take the revision from 2 to 5; publishing a snapshot that does not
  // hold them yet makes it 6.
  ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert("u1", Json{{"id", "r3"}, {"nom", "Collab"}}, 3), jeton).statut, 200);
  ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert("u2", Json{{"id", "n9"}}, 0), jeton).statut, 200);
  ASSERT_EQ(appeler(e.etat, Route::Mutate, suppression("d1", "r4", "module2_repertoire"), jeton).statut, 200);
  // The host publishes before taking them: its snapshot does not hold the changes yet.
  appliquer_snapshot(e.etat, snapshot_exemple());
  EXPECT_EQ(e.etat.revision, 6u);
  // Lists table/id/name of every record, in the state's table order, so one comparison shows what
  // collaborators see.
  const auto voit = [&] {
    std::vector<std::string> ids;
    for (const auto& [table, fiches] : e.etat.tables) {
      for (const Json& f : fiches) ids.push_back(table + "/" + f.value("id", "") + "/" + f.value("nom", ""));
    }
    return ids;
  };
  // The pending changes stay laid over the host's snapshot: r3 renamed, n9 added, and r4 removed
  // from module2_repertoire, which becomes empty.
  const std::vector<std::string> avec_les_changements{"module1_artistes/r3/Collab", "module1_artistes/n9/"};
  EXPECT_EQ(voit(), avec_les_changements);

  // Pulled but not confirmed, they still show; confirmed, the host's next snapshot is what collaborators see.
  EXPECT_EQ(tirer_mutations(e.etat, T0)["mutations"].size(), 3u);
  appliquer_snapshot(e.etat, snapshot_exemple());
  EXPECT_EQ(voit(), avec_les_changements);
  confirmer_mutations(e.etat, {"u1", "u2", "d1"});
  appliquer_snapshot(e.etat, snapshot_exemple());
  EXPECT_EQ(voit(), (std::vector<std::string>{"module1_artistes/r3/Awa", "module2_repertoire/r4/"}));
}

TEST(LanInstantane, MembresDeMauvaisTypeIgnoresEtRevisionToujoursMontee) {
  EtatExemple e;
  const auto comptes = Json(e.etat.comptes);
  // Each member has the wrong type; each is ignored on its own, leaving app name, structure,
  // accounts, the 8 invitations and both tables as they were.
  appliquer_snapshot(e.etat, Json::parse(R"({"app_nom":5,"structure":[],"comptes":{},"invitations":"x",
                                             "tables":[],"tombstones":{}})"));
  EXPECT_EQ(e.etat.app_nom, "OKAPIX Folkora Pro");
  EXPECT_EQ(e.etat.structure["nomOrganisme"], "Troupe Lokolé");
  EXPECT_EQ(Json(e.etat.comptes), comptes);
  EXPECT_EQ(e.etat.invitations.size(), 8u);
  EXPECT_EQ(e.etat.tables.size(), 2u);
  EXPECT_EQ(e.etat.tables_publiees, (std::set<std::string>{"module1_artistes", "module2_repertoire"}));
  // Even this publish moves the revision, 2 to 3; a snapshot that is not an object at all moves it
  // to 4.
  EXPECT_EQ(e.etat.revision, 3u);
  appliquer_snapshot(e.etat, Json(42));
  EXPECT_EQ(e.etat.revision, 4u);
  // An empty tables object, in contrast, is taken: it clears both the registers and the set of
  // published ones.
  appliquer_snapshot(e.etat, Json::parse(R"({"tables":{},"tombstones":[]})"));
  EXPECT_TRUE(e.etat.tables.empty());
  EXPECT_TRUE(e.etat.tables_publiees.empty());
  // Members absent from every snapshot applied here keep their value.
  EXPECT_EQ(e.etat.identifiant_paquet, "com.okapix.folkora");
}

TEST(LanTirage, RemetLaFileJusquALaConfirmation) {
  EtatExemple e;
  const std::string a = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  const std::string b = connecter(e.etat, "bakary", "pin2", "mdp2");
  // b is revoked before the changes, so only a's session should appear in the pull.
  revoquer_session(e.etat, b);
  for (const char* op : {"u1", "u2", "u3"}) {
    ASSERT_EQ(appeler(e.etat, Route::Mutate, upsert(op, Json{{"id", std::string("n-") + op}}, 0), a).statut, 200);
  }
  const Json file = Json(e.etat.mutations);
  // With three upserts from revision 2 the pull reports 5; comptes_maj and invitations_maj are
  // null when nothing changed, and the session list carries only the live session, identified by
  // its token's fingerprint.
  const Json tirage = tirer_mutations(e.etat, T0);
  EXPECT_EQ(tirage, Json({{"mutations", file},
                          {"comptes_maj", nullptr},
                          {"invitations_maj", nullptr},
                          {"sessions", Json::array({etat_json(e.etat, true, T0)["sessions"][0]})},
                          {"revision", 5},
                          {"erreur_etat", ""}}));
  EXPECT_EQ(tirage["sessions"][0]["token"], empreinte_jeton(a));
  // A pull whose answer is lost loses nothing: the next one hands the same over.
  EXPECT_EQ(tirer_mutations(e.etat, T0), tirage);

  // Confirmed ones leave; unknown ids are ignored.
  EXPECT_EQ(confirmer_mutations(e.etat, {"u2", "inconnue"}),
            Json::parse(R"({"ok":true,"restantes":2,"erreur_etat":""})"));
  // The remaining queue keeps its order: the first and third changes.
  EXPECT_EQ(tirer_mutations(e.etat, T0)["mutations"], Json::array({file[0], file[2]}));
  // An empty confirmation changes nothing; a list naming the same id twice, or ids already gone,
  // is accepted.
  EXPECT_EQ(confirmer_mutations(e.etat, {}), Json::parse(R"({"ok":true,"restantes":2,"erreur_etat":""})"));
  EXPECT_EQ(confirmer_mutations(e.etat, {"u1", "u3", "u1"}), Json::parse(R"({"ok":true,"restantes":0,"erreur_etat":""})"));
  EXPECT_EQ(tirer_mutations(e.etat, T0)["mutations"], Json::array());
}

struct CasConfirmation {
  const char* nom;
  const char* texte;
  // The list lire_confirmation must return, or nullopt when the text must be refused.
  std::optional<std::vector<std::string>> attendu;
};

class LanLectureConfirmation : public ::testing::TestWithParam<CasConfirmation> {};

TEST_P(LanLectureConfirmation, ListeDeTextesSeulement) {
  // lire_confirmation takes the raw body text of a confirmation.
  EXPECT_EQ(lire_confirmation(GetParam().texte), GetParam().attendu);
}

using Ops = std::vector<std::string>;

// Only one JSON array whose every element is a string is accepted; whitespace around it is
// allowed, but a second value after it, a nested array, a number, an object, null or an empty text
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanLectureConfirmation,
    ::testing::Values(CasConfirmation{"liste", R"(["a","b-c","é"])", Ops{"a", "b-c", "é"}},
                      CasConfirmation{"vide", "[]", Ops{}},
                      CasConfirmation{"espaces", " [ \"a\" ] ", Ops{"a"}},
                      CasConfirmation{"pas_du_json", "[\"a\"", std::nullopt},
                      CasConfirmation{"texte_vide", "", std::nullopt},
                      CasConfirmation{"objet", R"({"op_uuids":["a"]})", std::nullopt},
                      CasConfirmation{"texte_seul", R"("a")", std::nullopt},
                      CasConfirmation{"nombre_dans_la_liste", R"(["a",2])", std::nullopt},
                      CasConfirmation{"liste_dans_la_liste", R"([["a"]])", std::nullopt},
                      CasConfirmation{"nul", "null", std::nullopt},
                      CasConfirmation{"suite_apres_la_liste", R"(["a"] ["b"])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(LanStatut, AdresseSeulementEnMarche) {
  EtatExemple e;
  e.etat.ip = "192.168.1.20";
  e.etat.port = 47821;
  // The session is created at T0 so it is active in the first status below.
  const std::string jeton = connecter(e.etat, "awa.diop", "pin1", "mdp1");
  Json statut = etat_json(e.etat, true, T0);
  EXPECT_EQ(statut["url_base"], "http://192.168.1.20:47821");
  EXPECT_EQ(statut["port"], 47821);
  EXPECT_EQ(statut["sessions"][0]["token"], empreinte_jeton(jeton));
  // Stopped, the status reports an empty url_base and no sessions; ip and port are still reported.
  statut = etat_json(e.etat, false, T0 + 300'001);
  EXPECT_EQ(statut, Json::parse(R"({"actif":false,"ip":"192.168.1.20","port":47821,"url_base":"","sessions":[],
                                   "revision":2,"erreur_etat":""})"));
  e.etat.erreur_etat = "Écriture de l'état Wi-Fi impossible : Disk full";
  // Whatever text erreur_etat holds is passed through unchanged.
  EXPECT_EQ(etat_json(e.etat, true, T0)["erreur_etat"], "Écriture de l'état Wi-Fi impossible : Disk full");
}

// ---- helpers -----------------------------------------------------------------------

struct CasHorodatage {
  std::int64_t ms;
  const char* texte;
};

class LanHorodatage : public ::testing::TestWithParam<CasHorodatage> {};

// horodatage_iso turns milliseconds since the epoch into UTC text with three fraction digits.
TEST_P(LanHorodatage, IsoUtcAvecMillisecondes) { EXPECT_EQ(horodatage_iso(GetParam().ms), GetParam().texte); }

// A negative count gives the epoch's text; 7 ms shows as .007, zero-padded to three digits; a leap
// day is rendered.
INSTANTIATE_TEST_SUITE_P(Cas, LanHorodatage,
                         ::testing::Values(CasHorodatage{0, "1970-01-01T00:00:00.000Z"},
                                           CasHorodatage{-5000, "1970-01-01T00:00:00.000Z"},
                                           CasHorodatage{1740816309042, "2025-03-01T08:05:09.042Z"},
                                           CasHorodatage{951782400007, "2000-02-29T00:00:00.007Z"}));

// entier gives the whole value of signed, unsigned or integral floating values; a fraction, a
// double far out of range, an unsigned value above the int64 range, a text, null and a boolean
// give nullopt.
TEST(LanEntier, NombresEntiersSeulement) {
  EXPECT_EQ(entier(Json(3)), 3);
  EXPECT_EQ(entier(Json(-3)), -3);
  EXPECT_EQ(entier(Json(3u)), 3);
  EXPECT_EQ(entier(Json(4.0)), 4);
  EXPECT_EQ(entier(Json(4.5)), std::nullopt);
  EXPECT_EQ(entier(Json(1e300)), std::nullopt);
  EXPECT_EQ(entier(Json(18446744073709551615u)), std::nullopt);
  EXPECT_EQ(entier(Json("3")), std::nullopt);
  EXPECT_EQ(entier(Json()), std::nullopt);
  EXPECT_EQ(entier(Json(true)), std::nullopt);
}

// ---- partial publishes ----------------------------------------------------------

// The owner's device as the host sees it: its registers, tombstones and lists,
// what changed since its last publish, and the tombstones it last sent.
struct Appareil {
  // Starts as the sample snapshot and is edited in place by the tests, like the owner's own data.
  Json donnees = snapshot_exemple();
  // Registers edited since the last call to partiel().
  std::set<std::string> tables_changees;
  // Whether accounts or invitations were edited since the last call to partiel().
  bool listes_changees = false;
  // Tombstone list as sent at the last partiel(), so a publish includes tombstones only when they
  // differ.
  Json tombstones_envoyes = Json::array();

  // Builds the next partial publish (the edited registers, both lists if edited, tombstones if
  // changed) and resets the bookkeeping, so it must be called once per publish; "tables" is always
  // present, possibly empty.
  Json partiel() {
    Json p = Json::object();
    p["tables"] = Json::object();
    for (const auto& nom : tables_changees) p["tables"][nom] = donnees["tables"][nom];
    if (listes_changees) {
      p["comptes"] = donnees["comptes"];
      p["invitations"] = donnees["invitations"];
    }
    if (donnees["tombstones"] != tombstones_envoyes) p["tombstones"] = donnees["tombstones"];
    tables_changees.clear();
    listes_changees = false;
    tombstones_envoyes = donnees["tombstones"];
    return p;
  }
};

// Rebuilds the register without the given id; an absent id leaves it unchanged.
void retirer(Json& table, const std::string& id) {
  Json reste = Json::array();
  for (const Json& r : table) {
    if (r["id"] != id) reste.push_back(r);
  }
  table = std::move(reste);
}

// Replaces the first record with the same id, or appends the record at the end when none matches.
void poser(Json& table, const Json& record) {
  for (Json& r : table) {
    if (r["id"] == record["id"]) {
      r = record;
      return;
    }
  }
  table.push_back(record);
}

// One server fed whole snapshots, one fed partial ones, after the same seeded
// random sequence of local edits, collaborators' changes (accepted, pulled,
// applied or held back, confirmed) and account or invitation edits: both must
// hold the same data and answer the same snapshot.
TEST(LanPublicationPartielle, EgaleAuSnapshotEntierApresDesSuitesAleatoires) {
  // Two registers drawn from; eight seeds give eight replayable random sequences.
  const std::vector<std::string> tables{"module1_artistes", "module2_repertoire"};
  for (const unsigned graine : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("graine " + std::to_string(graine));
    std::mt19937 hasard(graine);
    // Draws in [0, n) from the seeded generator; the order of draws fixes each sequence, so adding
    // a draw changes every later step.
    const auto tirer = [&](int n) { return static_cast<int>(hasard() % static_cast<unsigned>(n)); };
    // One state fed whole snapshots, one fed partial ones; the trailing underscores keep them
    // apart from the entier function.
    EtatExemple entier_, partiel_;
    Appareil appareil;
    // Identifier with capitals; sign-in folds case, so it still finds the account.
    const std::string jeton_e = connecter(entier_.etat, "Awa.Diop", "pin1", "mdp1");
    const std::string jeton_p = connecter(partiel_.etat, "Awa.Diop", "pin1", "mdp1");
    std::int64_t t = T0;
    int numero = 0;
    // 120 steps; each moves the clock 1000 ms.
    for (int pas = 0; pas < 120; ++pas) {
      t += 1000;
      const std::string table = tables[static_cast<std::size_t>(tirer(2))];
      Json& locale = appareil.donnees["tables"][table];
      // Six-way draw: 0 a local edit, 1 and 2 a collaborator change (twice as likely), 3 a pull, 4
      // an account or invitation edit, anything else a publish.
      switch (tirer(6)) {
        case 0: {  // an edit on the owner's device
          const std::string id = "r" + std::to_string(tirer(8));
          // One local edit in three deletes the record and adds a tombstone; the others write the
          // record with version pas.
          if (tirer(3) == 0) {
            retirer(locale, id);
            appareil.donnees["tombstones"].push_back(Json{{"table", table}, {"id", id}, {"deleted_at", t}});
          } else {
            poser(locale, Json{{"id", id}, {"nom", "local " + std::to_string(pas)}, {"version_enregistrement", pas}});
          }
          appareil.tables_changees.insert(table);
          break;
        }
        case 1:
        case 2: {  // a collaborator's change, the same on both servers
          const std::string id = "r" + std::to_string(tirer(8));
          const std::string op = "op-" + std::to_string(++numero);
          // The base is entier_'s stored version (0 when absent), so the upsert does not conflict;
          // the same body goes to both servers and their statuses must match.
          Json base = Json(0);
          for (const Json& r : entier_.etat.tables[table]) {
            if (r["id"] == id) base = r.value("version_enregistrement", Json(0));
          }
          const Json corps = tirer(4) == 0 ? suppression(op, id, table)
                                           : upsert(op, Json{{"id", id}, {"nom", "collab " + op}}, base, table);
          const ReponseApi a = appeler(entier_.etat, Route::Mutate, corps, jeton_e, t);
          const ReponseApi b = appeler(partiel_.etat, Route::Mutate, corps, jeton_p, t);
          ASSERT_EQ(a.statut, b.statut) << a.corps.dump();
          break;
        }
        case 3: {  // the pull: some changes applied, some held back; all confirmed
          const Json tirage = tirer_mutations(entier_.etat, t);
          // Both servers must queue exactly the same mutations.
          ASSERT_EQ(tirage["mutations"], tirer_mutations(partiel_.etat, t)["mutations"]);
          std::vector<std::string> ops;
          for (const Json& m : tirage["mutations"]) {
            const std::string nom = m["table"].get<std::string>();
            ops.push_back(m["op_uuid"].get<std::string>());
            appareil.tables_changees.insert(nom);
            // The change is left out on the device, yet the table is already marked changed and
            // the op is still confirmed, so the next publish puts the owner's record back on both
            // servers.
            if (tirer(3) == 0) continue;  // a conflict: the owner's record stays
            if (m["type"] == "delete") {
              retirer(appareil.donnees["tables"][nom], m["id"].get<std::string>());
              appareil.donnees["tombstones"].push_back(Json{{"table", nom}, {"id", m["id"]}, {"deleted_at", t}});
            } else {
              poser(appareil.donnees["tables"][nom], m["record"]);
            }
          }
          confirmer_mutations(entier_.etat, ops);
          confirmer_mutations(partiel_.etat, ops);
          break;
        }
        case 4: {  // the owner edits an account or an invitation
          Json& comptes = appareil.donnees["comptes"];
          Json& invitations = appareil.donnees["invitations"];
          // A random account and invitation are edited; c-gest, the account both sessions signed
          // in with, keeps its name.
          Json& compte = comptes[static_cast<std::size_t>(tirer(static_cast<int>(comptes.size())))];
          if (compte["id"] != "c-gest") compte["nom_complet"] = "renommé " + std::to_string(pas);
          invitations[static_cast<std::size_t>(tirer(static_cast<int>(invitations.size())))]["statut"] =
              tirer(2) == 0 ? "annulee" : "active";
          appareil.listes_changees = true;
          break;
        }
        default: {  // the publish
          // Full copy to entier_, partial publish to partiel_; afterwards registers, tombstones,
          // lists, revision and the snapshot answer's bytes must all be equal.
          const Json tout = appareil.donnees;
          appliquer_snapshot(entier_.etat, tout);
          const auto refus = appliquer_snapshot_partiel(partiel_.etat, appareil.partiel());
          ASSERT_FALSE(refus.has_value()) << *refus;
          ASSERT_EQ(Json(partiel_.etat.tables), Json(entier_.etat.tables)) << "pas " << pas;
          ASSERT_EQ(Json(partiel_.etat.tombstones), Json(entier_.etat.tombstones)) << "pas " << pas;
          ASSERT_EQ(Json(partiel_.etat.comptes), Json(entier_.etat.comptes));
          ASSERT_EQ(Json(partiel_.etat.invitations), Json(entier_.etat.invitations));
          ASSERT_EQ(partiel_.etat.revision, entier_.etat.revision);
          const ReponseApi a = appeler(entier_.etat, Route::Snapshot, Json(), jeton_e, t);
          const ReponseApi b = appeler(partiel_.etat, Route::Snapshot, Json(), jeton_p, t);
          ASSERT_EQ(a.statut, 200);
          // The snapshot answers are compared as serialised text, not as parsed Json, so order and
          // formatting must match too.
          ASSERT_EQ(b.serialiser(), a.serialiser()) << "pas " << pas;
          break;
        }
      }
    }
  }
}

TEST(LanPublicationPartielle, RemplaceSeulementCeQuIlNommeEtChangeLEtiquette) {
  EtatExemple e;
  const std::string jeton = connecter(e.etat, "Awa.Diop", "pin1", "mdp1");
  // This first answer fills cache_instantane with the pieces of each register.
  const ReponseApi avant = appeler(e.etat, Route::Snapshot, Json(), jeton);
  // A copy of module2_repertoire's cached pieces, taken before the partial publish.
  const auto repertoire = e.etat.cache_instantane.tables.at("module2_repertoire").blocs;
  const Json comptes = Json(e.etat.comptes);
  const auto revision = e.etat.revision;

  Json partiel = Json::object();
  // The partial publish names only module1_artistes.
  partiel["tables"]["module1_artistes"] = Json::array({Json{{"id", "r9"}, {"nom", "Kofi"}}});
  ASSERT_FALSE(appliquer_snapshot_partiel(e.etat, partiel).has_value());
  // Revision moves by one; the named register is replaced whole, the other register and the
  // accounts stay as they were.
  EXPECT_EQ(e.etat.revision, revision + 1);
  EXPECT_EQ(e.etat.tables.at("module1_artistes"), partiel["tables"]["module1_artistes"]);
  EXPECT_EQ(e.etat.tables.at("module2_repertoire"), snapshot_exemple()["tables"]["module2_repertoire"]);
  EXPECT_EQ(Json(e.etat.comptes), comptes);

  const ReponseApi apres = appeler(e.etat, Route::Snapshot, Json(), jeton);
  // The answer's etiquette changes with the publish.
  EXPECT_NE(apres.etiquette, avant.etiquette);
  EXPECT_EQ(apres.corps["tables"]["module1_artistes"], partiel["tables"]["module1_artistes"]);
  // The untouched register's text is the one already written, not written again.
  EXPECT_EQ(e.etat.cache_instantane.tables.at("module2_repertoire").blocs, repertoire);
  EXPECT_NE(e.etat.cache_instantane.tables.at("module1_artistes").blocs.at(0), nullptr);
}

// ---- the snapshot text in blocks ----------------------------------------------

std::string texte_json(const Json& valeur) { return valeur.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The snapshot answer must be, byte for byte, what one writing of the whole
// state gives: the same text as an answer built without any kept piece, the
// registers and tombstones as a dump of each whole, and the same text again
// once gzipped and read back.
void verifier_instantane(okapix::lan::WifiState& etat, const std::string& jeton, std::int64_t t) {
  // Fetches the snapshot answer as the text actually sent.
  const ReponseApi r = appeler(etat, Route::Snapshot, Json(), jeton, t);
  ASSERT_EQ(r.statut, 200);
  const std::string texte = r.serialiser();

  // A copy with an empty cache must give the same bytes, so pieces kept from earlier answers never
  // alter the output.
  okapix::lan::WifiState sans_cache = etat;
  sans_cache.cache_instantane = {};
  EXPECT_EQ(appeler(sans_cache, Route::Snapshot, Json(), jeton, t).serialiser(), texte);

  // Registers gathered into one object, in the state's order, and dumped whole for comparison.
  Json tables = Json::object();
  for (const auto& [nom, contenu] : etat.tables) tables[nom] = contenu;
  const std::string queue =
      R"(,"tables":)" + texte_json(tables) + R"(,"tombstones":)" + texte_json(Json(etat.tombstones)) + "}";
  // From the first ,"tables": the answer must be exactly the registers' dump, the tombstones' dump
  // and the closing brace, with nothing after.
  const auto debut = texte.find(R"(,"tables":)");
  ASSERT_NE(debut, std::string::npos);
  EXPECT_EQ(texte.substr(debut), queue);

  // A GET that accepts gzip, sent through the same preparation as a real answer, using the
  // answer's pieces as its body.
  okapix::http::Requete requete;
  requete.methode = "GET";
  requete.accept_encoding = "gzip";
  okapix::http::ReponseHttp reponse{200, "application/json", ""};
  reponse.morceaux = r.morceaux;
  const okapix::http::ReponseHttp envoi = okapix::http::preparer_envoi(requete, std::move(reponse));
  // Compression happens only from TAILLE_MIN_COMPRESSION bytes up; when it does, unpacking must
  // give back the same text.
  ASSERT_EQ(envoi.gzip, texte.size() >= okapix::http::TAILLE_MIN_COMPRESSION);
  if (envoi.gzip) {
    EXPECT_EQ(okapix::tests::lan::gunzip(envoi.corps), texte);
  }
}

// A sample record; the default version 1 matches the base 1 that several cases send.
Json fiche(const std::string& id, const std::string& titre, int version = 1) {
  return Json{{"id", id}, {"titre", titre}, {"notes", "Répétition au centre culturel, raphia."},
              {"version_enregistrement", version}};
}

// n records with ids r0 to r(n-1), each at version 1.
Json fiches(int nombre) {
  Json liste = Json::array();
  for (int i = 0; i < nombre; ++i) liste.push_back(fiche("r" + std::to_string(i), "Titre " + std::to_string(i)));
  return liste;
}

// The stored version of a record, 0 when the register holds none (or is not a list).
Json version_de(const okapix::lan::WifiState& etat, const std::string& table, const std::string& id) {
  // Used as the upsert base so collaborator changes match the stored version and do not conflict.
  const auto it = etat.tables.find(table);
  if (it == etat.tables.end() || !it->second.is_array()) return Json(0);
  for (const Json& r : it->second) {
    if (r.is_object() && r.value("id", "") == id) return r.value("version_enregistrement", Json(0));
  }
  return Json(0);
}

struct CasSuite {
  unsigned graine;
  // Records per cached piece, copied into the state before the first publish.
  std::size_t fiches_par_bloc;
};

class LanInstantaneEnBlocs : public ::testing::TestWithParam<CasSuite> {};

// Collaborators' upserts and deletes, the owner's edits published whole or in
// part (once in a while a register that is not a list), pulls and
// confirmations, in a seeded order: after each step the answer is the state's
// text, whatever pieces were kept from the answers before.
TEST_P(LanInstantaneEnBlocs, TexteEgalAUneEcritureDeToutLEtat) {
  // Three registers, each starting with 6 to 15 records.
  const CasSuite cas = GetParam();
  const std::vector<std::string> noms{"module1_artistes", "module2_repertoire", "module3_contrats"};
  std::mt19937 hasard(cas.graine);
  const auto tirer = [&](int n) { return static_cast<int>(hasard() % static_cast<unsigned>(n)); };
  EtatExemple e;
  // Set before the first snapshot, so every register is cut into pieces of this size from the
  // start.
  e.etat.fiches_par_bloc = cas.fiches_par_bloc;
  Appareil appareil;
  for (const auto& nom : noms) appareil.donnees["tables"][nom] = fiches(6 + tirer(10));
  appliquer_snapshot(e.etat, appareil.donnees);
  const std::string jeton = connecter(e.etat, "Awa.Diop", "pin1", "mdp1");
  std::int64_t t = T0;
  int numero = 0;
  for (int pas = 0; pas < 150; ++pas) {
    SCOPED_TRACE("pas " + std::to_string(pas));
    t += 1000;
    const std::string table = noms[static_cast<std::size_t>(tirer(3))];
    // Ids r0 to r19: some exist and some do not, so upserts both replace and append, and deletes
    // sometimes miss.
    const std::string id = "r" + std::to_string(tirer(20));
    switch (tirer(6)) {
      case 0:
      case 1: {  // a collaborator's change: in place, appended, or a delete that moves the records after it
        const std::string op = "op-" + std::to_string(++numero);
        // One change in three is a delete; upserts use the stored version as base, so every change
        // is expected to succeed.
        const Json corps = tirer(3) == 0 ? suppression(op, id, table)
                                         : upsert(op, fiche(id, "collab " + op), version_de(e.etat, table, id), table);
        ASSERT_EQ(appeler(e.etat, Route::Mutate, corps, jeton, t).statut, 200);
        break;
      }
      case 2: {  // an edit on the owner's device
        Json& locale = appareil.donnees["tables"][table];
        if (tirer(3) == 0) {
          retirer(locale, id);
          appareil.donnees["tombstones"].push_back(Json{{"table", table}, {"id", id}, {"deleted_at", t}});
        } else {
          poser(locale, fiche(id, "local " + std::to_string(pas), pas));
        }
        appareil.tables_changees.insert(table);
        break;
      }
      case 3: {  // the pull, applied on the device and confirmed
        const Json tirage = tirer_mutations(e.etat, t);
        std::vector<std::string> ops;
        for (const Json& m : tirage["mutations"]) {
          const std::string nom = m["table"].get<std::string>();
          ops.push_back(m["op_uuid"].get<std::string>());
          appareil.tables_changees.insert(nom);
          // Every pulled change is applied on the device here; none is held back.
          if (m["type"] == "delete") retirer(appareil.donnees["tables"][nom], m["id"].get<std::string>());
          else poser(appareil.donnees["tables"][nom], m["record"]);
        }
        confirmer_mutations(e.etat, ops);
        break;
      }
      case 4: {
        // A partial publish of what changed on the device since the last one.
        const auto refus = appliquer_snapshot_partiel(e.etat, appareil.partiel());
        ASSERT_FALSE(refus.has_value()) << *refus;
        break;
      }
      default: {
        Json tout = appareil.donnees;
        // One full publish in four turns the drawn register into an object, so a register can stop
        // being a list; the next publish restores it from the device's data.
        if (tirer(4) == 0) tout["tables"][table] = Json{{"pas", "une liste"}};
        appliquer_snapshot(e.etat, tout);
        break;
      }
    }
    // Some steps pile up before an answer, so that one answer meets several changes.
    if (tirer(3) != 0) {
      verifier_instantane(e.etat, jeton, t);
      // An ASSERT inside verifier_instantane returns only from that helper, so the test stops here
      // at the first fatal failure.
      if (HasFatalFailure()) return;
    }
  }
}

// Pieces of 1, 3 and 4 records, and 256, more than any register holds, so each register is a
// single piece.
INSTANTIATE_TEST_SUITE_P(Suites, LanInstantaneEnBlocs,
                         ::testing::Values(CasSuite{1, 1}, CasSuite{2, 1}, CasSuite{3, 3}, CasSuite{4, 3},
                                           CasSuite{5, 3}, CasSuite{6, 4}, CasSuite{7, 4}, CasSuite{8, 256}),
                         [](const auto& info) {
                           // Builds names such as graine_1_blocs_de_1 from the seed and piece
                           // size.
                           return "graine_" + std::to_string(info.param.graine) + "_blocs_de_" +
                                  std::to_string(info.param.fiches_par_bloc);
                         });

struct CasBloc {
  const char* nom;
  int fiches;  // in module2_repertoire, by blocks of 4
  // The change made after the first answer; it gets the state and the session token.
  std::function<void(okapix::lan::WifiState&, const std::string& jeton)> changer;
  std::vector<bool> gardes;  // per block after the change: the piece kept from the answer before
};

class LanBlocReecrit : public ::testing::TestWithParam<CasBloc> {};

// Pieces are compared by identity: a kept one is the very piece (and
// compressed form) of the answer before.
TEST_P(LanBlocReecrit, SeulementLesBlocsChanges) {
  // Four records per piece: 10 records give pieces of 4, 4 and 2.
  const CasBloc& cas = GetParam();
  EtatExemple e;
  e.etat.fiches_par_bloc = 4;
  Json s = snapshot_exemple();
  s["tables"]["module2_repertoire"] = fiches(cas.fiches);
  appliquer_snapshot(e.etat, s);
  const std::string jeton = connecter(e.etat, "Awa.Diop", "pin1", "mdp1");
  ASSERT_EQ(appeler(e.etat, Route::Snapshot, Json(), jeton).statut, 200);
  // A reference into the cache, so apres below reads the pieces after the change while avant is a
  // copy from before.
  const auto& textes = e.etat.cache_instantane.tables;
  const auto avant = textes.at("module2_repertoire").blocs;

  cas.changer(e.etat, jeton);
  verifier_instantane(e.etat, jeton, T0);
  const auto& apres = textes.at("module2_repertoire").blocs;
  // The number of pieces after the change must equal the number of expected flags; a register that
  // is no list has none.
  ASSERT_EQ(apres.size(), cas.gardes.size());
  for (std::size_t k = 0; k < apres.size(); ++k) {
    // A piece is kept only if the same index holds the very same piece as before.
    const bool garde = k < avant.size() && apres[k] == avant[k];
    EXPECT_EQ(garde, cas.gardes[k]) << "bloc " << k;
  }
}

// Full: the sample snapshot with the register replaced; partial: only that register.
void publier_repertoire(okapix::lan::WifiState& etat, Json repertoire, bool entier) {
  if (entier) {
    Json s = snapshot_exemple();
    s["tables"]["module2_repertoire"] = std::move(repertoire);
    appliquer_snapshot(etat, std::move(s));
    return;
  }
  Json partiel = Json::object();
  partiel["tables"]["module2_repertoire"] = std::move(repertoire);
  // This ASSERT returns only from the helper.
  ASSERT_FALSE(appliquer_snapshot_partiel(etat, std::move(partiel)).has_value());
}

// Sends one mutation and demands success; the ASSERT returns only from this helper.
void muter(okapix::lan::WifiState& etat, const std::string& jeton, const Json& corps) {
  const ReponseApi r = appeler(etat, Route::Mutate, corps, jeton);
  ASSERT_EQ(r.statut, 200) << r.corps.dump();
}

// With pieces of 4: r5 sits in piece 1 (records 4 to 7); a new record lands at index 10 in piece
// 2; with 12 records the three pieces are full and a new piece 3 appears; deleting r5 shifts r6 to
// r9, so pieces 1 and 2 change; r1 sits in piece 0, r9 in piece 2; five records give pieces of 4
// and 1, the first kept.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanBlocReecrit,
    ::testing::Values(
        CasBloc{"mise_a_jour_en_place", 10,
                [](auto& etat, const auto& jeton) {
                  // Base 1 matches r5's stored version.
                  muter(etat, jeton, upsert("u", fiche("r5", "autre"), 1, "module2_repertoire"));
                },
                {true, false, true}},
        CasBloc{"ajout_dans_le_dernier_bloc", 10,
                [](auto& etat, const auto& jeton) {
                  muter(etat, jeton, upsert("u", fiche("n1", "nouvelle"), 0, "module2_repertoire"));
                },
                {true, true, false}},
        CasBloc{"ajout_apres_un_bloc_plein", 12,
                [](auto& etat, const auto& jeton) {
                  muter(etat, jeton, upsert("u", fiche("n1", "nouvelle"), 0, "module2_repertoire"));
                },
                {true, true, true, false}},
        CasBloc{"suppression_qui_decale_la_suite", 10,
                [](auto& etat, const auto& jeton) { muter(etat, jeton, suppression("d", "r5", "module2_repertoire")); },
                {true, false, false}},
        CasBloc{"suppression_d_une_fiche_absente", 10,
                [](auto& etat, const auto& jeton) { muter(etat, jeton, suppression("d", "zz", "module2_repertoire")); },
                {true, true, true}},
        CasBloc{"changement_d_un_autre_registre", 10,
                [](auto& etat, const auto& jeton) { muter(etat, jeton, upsert("u", fiche("r3", "autre"), 3)); },
                {true, true, true}},
        CasBloc{"publication_partielle_identique", 10,
                [](auto& etat, const auto&) { publier_repertoire(etat, fiches(10), false); }, {true, true, true}},
        CasBloc{"publication_partielle_d_une_fiche_changee", 10,
                [](auto& etat, const auto&) {
                  Json repertoire = fiches(10);
                  repertoire[1]["titre"] = "changé";
                  publier_repertoire(etat, std::move(repertoire), false);
                },
                {false, true, true}},
        CasBloc{"publication_entiere_d_une_fiche_changee", 10,
                [](auto& etat, const auto&) {
                  Json repertoire = fiches(10);
                  repertoire[9]["titre"] = "changé";
                  publier_repertoire(etat, std::move(repertoire), true);
                },
                {true, true, false}},
        // What a collaborator's change made of the register, given back by the
        // host's publish after its pull: nothing to write or compress again.
        CasBloc{"publication_qui_rend_le_changement_deja_vu", 10,
                [](auto& etat, const auto& jeton) {
                  // After the mutation, an answer caches its pieces; the host then confirms and
                  // publishes exactly what the register became.
                  muter(etat, jeton, upsert("u", fiche("r5", "autre"), 1, "module2_repertoire"));
                  ASSERT_EQ(appeler(etat, Route::Snapshot, Json(), jeton).statut, 200);
                  const auto vus = etat.cache_instantane.tables.at("module2_repertoire").blocs;
                  const Json repertoire = etat.tables.at("module2_repertoire");
                  confirmer_mutations(etat, {"u"});
                  publier_repertoire(etat, repertoire, false);
                  // The publish brings nothing new, so the cache keeps the pieces from that
                  // answer; piece 1 still differs from the first answer's, as the flags show.
                  EXPECT_EQ(etat.cache_instantane.tables.at("module2_repertoire").blocs, vus);
                },
                {true, false, true}},
        CasBloc{"publication_plus_courte", 10,
                [](auto& etat, const auto&) { publier_repertoire(etat, fiches(5), false); }, {true, false}},
        CasBloc{"registre_qui_n_est_plus_une_liste", 10,
                [](auto& etat, const auto&) { publier_repertoire(etat, Json{{"pas", "une liste"}}, true); }, {}}),
    [](const auto& info) { return std::string(info.param.nom); });

struct CasPartielRefuse {
  const char* nom;
  const char* texte;
  // Text expected after the prefix "Instantané partiel refusé : ".
  const char* message;
};

class LanPartielRefuse : public ::testing::TestWithParam<CasPartielRefuse> {};

// A refused partial publish returns its reason and changes nothing: revision, registers, accounts
// and structure stay as they were.
TEST_P(LanPartielRefuse, RefuseSansRienChanger) {
  const CasPartielRefuse& cas = GetParam();
  EtatExemple e;
  const Json tables = Json(e.etat.tables);
  const Json comptes = Json(e.etat.comptes);
  const Json structure = e.etat.structure;
  const auto revision = e.etat.revision;
  // The whole document is checked before anything applies: several cases put a valid member, such
  // as comptes or structure, ahead of the faulty one.
  const auto refus = appliquer_snapshot_partiel(e.etat, Json::parse(cas.texte));
  ASSERT_TRUE(refus.has_value());
  EXPECT_EQ(*refus, std::string("Instantané partiel refusé : ") + cas.message);
  EXPECT_EQ(e.etat.revision, revision);
  EXPECT_EQ(Json(e.etat.tables), tables);
  EXPECT_EQ(Json(e.etat.comptes), comptes);
  EXPECT_EQ(e.etat.structure, structure);
}

// Refused: a document that is not an object, an unknown member, a register never published (even
// beside a known one), a register that is not a list, tables not an object, comptes not a list,
// tombstones null, structure not an object, app_nom not a text.
INSTANTIATE_TEST_SUITE_P(
    Cas, LanPartielRefuse,
    ::testing::Values(
        CasPartielRefuse{"liste", "[]", "un objet JSON est attendu."},
        CasPartielRefuse{"membre_inconnu", R"({"comptes":[],"sessions":[]})", "membre « sessions » inconnu."},
        CasPartielRefuse{"registre_jamais_publie",
                         R"({"comptes":[],"tables":{"module1_artistes":[],"module9_inconnu":[]}})",
                         "le registre « module9_inconnu » n’a jamais été publié."},
        CasPartielRefuse{"registre_pas_liste", R"({"tables":{"module1_artistes":{}}})",
                         "le registre « module1_artistes » doit être une liste."},
        CasPartielRefuse{"tables_pas_objet", R"({"tables":[]})", "« tables » doit être un objet."},
        CasPartielRefuse{"comptes_pas_liste", R"({"structure":{"devise":"EUR"},"comptes":{}})",
                         "« comptes » doit être une liste."},
        CasPartielRefuse{"tombstones_pas_liste", R"({"tombstones":null})", "« tombstones » doit être une liste."},
        CasPartielRefuse{"structure_pas_objet", R"({"structure":"Troupe"})", "« structure » doit être un objet."},
        CasPartielRefuse{"nom_pas_texte", R"({"app_nom":3})", "« app_nom » doit être un texte."}),
    [](const auto& info) { return std::string(info.param.nom); });

}  // namespace
