// The Wi-Fi commands in-process, with the server listening on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/commands/wifi.hpp"
#include "host/lan/etat_fichier.hpp"
#include "host/lan/server.hpp"
#include "host/lan/sessions.hpp"
#include "host/tests/lan_client.hpp"
#include "host/tests/lan_fixture.hpp"

namespace {

using namespace okapix::host;
using namespace okapix::lan;
using namespace okapix::tests::lan;
using namespace std::chrono_literals;

// Gives each test a temporary data folder and a runtime listening on loopback. The destructor
// stops the server and waits for its accept loop to end.
struct Serveur {
  okapix::tests::DossierTemporaire dossier;
  WifiRuntime runtime;
  Serveur() {
    runtime.adresse_ecoute = "127.0.0.1";
    runtime.etat->dossier_donnees = dossier.chemin();
  }
  ~Serveur() {
    arreter_serveur_wifi(runtime);
    attendre_fermeture();
  }
  // The accept loop closes its listener within one poll period.
  bool attendre_fermeture() {
    // boucles counts the running accept loops. 200 checks of 5 ms give at most about 1 s; the
    // return value says whether the count reached zero.
    for (int i = 0; i < 200 && runtime.ecoute->boucles.load() > 0; ++i) std::this_thread::sleep_for(5ms);
    return runtime.ecoute->boucles.load() == 0;
  }
  Json demarrer(int port, const std::string& snapshot) {
    const auto r = demarrer_serveur_wifi(runtime, port, snapshot);
    // The result must be text; an error makes the test fail with its message.
    EXPECT_TRUE(r.est_texte()) << r.valeur();
    return Json::parse(r.valeur(), nullptr, false);
  }
};

// Checks a start, a second start on the same runtime, a stop, and a restart with a snapshot that
// does not parse. Each compares the full state the commands report and checks whether HTTP
// answers.
TEST(LanCommandes, DemarrerEtatArreterRedemarrer) {
  Serveur s;
  const std::uint16_t port = port_libre();
  ASSERT_NE(port, 0);
  Json statut = s.demarrer(port, snapshot_exemple().dump());
  EXPECT_EQ(statut, Json::parse(R"({"actif":true,"ip":"127.0.0.1","port":)" + std::to_string(port) +
                                R"(,"url_base":"http://127.0.0.1:)" + std::to_string(port) +
                                R"(","sessions":[],"revision":2,"erreur_etat":""})"));
  const ReponseBrute info = envoyer(port, "GET", "/api/wifi/info");
  EXPECT_EQ(info.statut, 200);
  EXPECT_EQ(Json::parse(info.corps)["structure_nom"], "Troupe Lokolé");

  // A second start re-reads the snapshot but opens nothing new.
  statut = s.demarrer(0, snapshot_exemple().dump());
  EXPECT_EQ(statut["port"], port);
  EXPECT_EQ(statut["revision"], 3);
  EXPECT_EQ(s.runtime.ecoute->boucles.load(), 1);

  EXPECT_EQ(Json::parse(etat_serveur_wifi(s.runtime).valeur()), statut);
  EXPECT_TRUE(arreter_serveur_wifi(s.runtime).est_rien());
  ASSERT_TRUE(s.attendre_fermeture());
  // Nothing listens any more, so the connection fails and envoyer returns an empty ReponseBrute.
  EXPECT_FALSE(envoyer(port, "GET", "/api/wifi/info").recue);
  // After a stop, actif is false and url_base is empty, while port and revision stay as they were.
  EXPECT_EQ(Json::parse(etat_serveur_wifi(s.runtime).valeur()),
            Json::parse(R"({"actif":false,"ip":"127.0.0.1","port":)" + std::to_string(port) +
                        R"(,"url_base":"","sessions":[],"revision":3,"erreur_etat":""})"));

  // Started again, without a usable snapshot: same port, same state.
  statut = s.demarrer(port, "pas du json");
  EXPECT_EQ(statut["port"], port);
  EXPECT_EQ(statut["revision"], 3);
  EXPECT_EQ(envoyer(port, "GET", "/api/wifi/info").statut, 200);
}

// Restarts at once on the same port, without attendre_fermeture, while the earlier request's
// connection lingers in TIME_WAIT.
TEST(LanCommandes, ArretPuisDemarrageImmediatReprendLePort) {
  Serveur s;
  const std::uint16_t port = port_libre();
  s.demarrer(port, "{}");
  // The GET also proves the port was really listening before the stop.
  ASSERT_EQ(envoyer(port, "GET", "/api/wifi/info").statut, 200);  // leaves a connection in TIME_WAIT
  arreter_serveur_wifi(s.runtime);
  EXPECT_EQ(s.demarrer(port, "{}")["port"], port);
  EXPECT_EQ(s.runtime.ecoute->boucles.load(), 1);
}

// With port 0 the server starts at 47820 and moves to 47821 when 47820 is held.
TEST(LanCommandes, PortParDefautPuisSuivant) {
  {
    Socket sonde_a;
    Socket sonde_b;
    // The probe sockets close at the end of this block, so the ports are free again before the
    // server starts. The test is skipped if either port is already taken.
    if (!occuper(sonde_a, 47820) || !occuper(sonde_b, 47821)) GTEST_SKIP() << "ports 47820-47821 pris sur cette machine";
  }
  Serveur s;
  EXPECT_EQ(s.demarrer(0, "{}")["port"], 47820);
  arreter_serveur_wifi(s.runtime);
  ASSERT_TRUE(s.attendre_fermeture());
  Socket occupe;
  // Holding 47820 like a listener, so the next start must fall back to 47821.
  ASSERT_TRUE(occuper(occupe, 47820));
  const Json statut = s.demarrer(0, "{}");
  EXPECT_EQ(statut["port"], 47821);
  EXPECT_EQ(statut["url_base"], "http://127.0.0.1:47821");
}

// A failed start reports the system's text and leaves the state as it was.
TEST(LanCommandes, ErreurDOuvertureSansChangerLEtat) {
  // An address this machine does not have: every bind fails.
  const char* adresse = "203.0.113.77";
  int refus = 0;
  {
    Socket sonde;
    // The probe's bind code is also what the expected message is built from. A code of 0 means the
    // address is local here, so the test is skipped.
    refus = lier(sonde, adresse, 0);
    if (refus == 0) GTEST_SKIP() << adresse << " est locale ici";
  }
  Serveur s;
  s.runtime.adresse_ecoute = adresse;
  const auto r = demarrer_serveur_wifi(s.runtime, 0, "");
  ASSERT_TRUE(r.est_erreur());
  // The system's own words for it ("Cannot assign requested address" on Linux).
  EXPECT_EQ(r.valeur(), "Impossible d'ouvrir le port Wi-Fi local : " + okapix::http::socket::texte_erreur(refus));
  // Nothing runs, and port and ip keep their first values even though adresse_ecoute was changed.
  EXPECT_FALSE(s.runtime.en_marche->load());
  EXPECT_EQ(s.runtime.etat->port, 47820);
  EXPECT_EQ(s.runtime.etat->ip, "127.0.0.1");
}

TEST(LanCommandes, AdresseAnnonceeIpv4HorsBoucleLocale) {
  const std::string ip = detecter_ip_locale();
  unsigned octets[4] = {};
  ASSERT_EQ(std::sscanf(ip.c_str(), "%3u.%3u.%3u.%3u", &octets[0], &octets[1], &octets[2], &octets[3]), 4) << ip;
  std::uint32_t h = 0;
  for (const unsigned o : octets) h = (h << 8) | (o & 0xFF);
  // Read back exactly: four numbers of 0 to 255 and nothing else.
  ASSERT_EQ(okapix::http::socket::texte_ipv4(h), ip);
  if (ip != "127.0.0.1") {
    EXPECT_NE(h >> 24, 127u) << ip;
    EXPECT_NE(h, 0u) << ip;
    // (169 << 8) | 254 is the top 16 bits of every 169.254.x.x address.
    EXPECT_NE(h >> 16, (169u << 8) | 254u) << ip;
  }
}

// A full snapshot is sent in 7-byte pieces under one id and published once, on the last piece. For
// a 50-byte text, the pieces start at 0, 7, …, 49, and only the one at 49 is marked last (49 + 7
// >= 50).
TEST(LanCommandes, SnapshotEnMorceaux) {
  Serveur s;
  s.demarrer(port_libre(), snapshot_exemple().dump());
  Json attendu = snapshot_exemple();
  attendu["structure"]["nomOrganisme"] = "Troupe « Mbonda » été";
  const std::string texte = attendu.dump();
  EnvoiSnapshot envoi;

  // An abandoned sending is not joined to the next one.
  ASSERT_EQ(maj_snapshot_wifi_morceau(s.runtime, envoi, "a", texte.substr(0, 9), false).valeur(), R"({"ok":true})");
  // The revision is read after the abandoned "a" piece, which must not have published anything.
  const std::uint64_t avant = s.runtime.etat->revision;
  for (std::size_t i = 0; i < texte.size(); i += 7) {
    const bool dernier = i + 7 >= texte.size();
    const Resultat r = maj_snapshot_wifi_morceau(s.runtime, envoi, "b", texte.substr(i, 7), dernier);
    ASSERT_FALSE(r.est_erreur()) << r.valeur();
    if (dernier) {
      EXPECT_EQ(r.valeur(), R"({"ok":true,"revision":)" + std::to_string(avant + 1) + "}");
    }
  }
  EXPECT_EQ(s.runtime.etat->structure, attendu["structure"]);
  // The pieces gathered so far are emptied after a publication, so a later sending starts clean.
  EXPECT_TRUE(envoi.texte.empty());

  // Pieces that do not make a JSON text: refused, nothing published, the next sending starts clean.
  maj_snapshot_wifi_morceau(s.runtime, envoi, "c", "{\"tables\":", false);
  const Resultat invalide = maj_snapshot_wifi_morceau(s.runtime, envoi, "c", "", true);
  ASSERT_TRUE(invalide.est_erreur());
  EXPECT_TRUE(invalide.valeur().starts_with("Snapshot JSON invalide : ")) << invalide.valeur();
  EXPECT_EQ(s.runtime.etat->revision, avant + 1);
  EXPECT_TRUE(envoi.texte.empty());
}

// A partial snapshot replaces only the tables it names; module2_repertoire must come out
// unchanged.
TEST(LanCommandes, SnapshotPartielEnMorceaux) {
  Serveur s;
  s.demarrer(port_libre(), snapshot_exemple().dump());
  const Json repertoire = s.runtime.etat->tables.at("module2_repertoire");
  Json partiel = Json::object();
  partiel["tables"]["module1_artistes"] = Json::array({Json{{"id", "r7"}, {"nom", "Fatou « Ya » N’Diaye"}}});
  const std::string texte = partiel.dump();
  EnvoiSnapshot envoi;
  const std::uint64_t avant = s.runtime.etat->revision;
  for (std::size_t i = 0; i < texte.size(); i += 5) {
    const bool dernier = i + 5 >= texte.size();
    const Resultat r = maj_snapshot_wifi_partiel(s.runtime, envoi, "p", texte.substr(i, 5), dernier);
    ASSERT_FALSE(r.est_erreur()) << r.valeur();
    // Every piece but the last answers {"ok":true}; the last one also gives the raised revision.
    EXPECT_EQ(r.valeur(), dernier ? R"({"ok":true,"revision":)" + std::to_string(avant + 1) + "}" : R"({"ok":true})");
  }
  EXPECT_EQ(s.runtime.etat->tables.at("module1_artistes"), partiel["tables"]["module1_artistes"]);
  EXPECT_EQ(s.runtime.etat->tables.at("module2_repertoire"), repertoire);

  // Unreadable or refused: an error, nothing published, the next sending starts clean.
  for (const char* mauvais : {R"({"tables":)", R"({"tables":{"module1_artistes":3}})"}) {
    const Resultat r = maj_snapshot_wifi_partiel(s.runtime, envoi, mauvais, mauvais, true);
    ASSERT_TRUE(r.est_erreur());
    EXPECT_TRUE(r.valeur().starts_with("Instantané partiel refusé : ")) << r.valeur();
    EXPECT_EQ(s.runtime.etat->revision, avant + 1);
    EXPECT_EQ(s.runtime.etat->tables.at("module1_artistes"), partiel["tables"]["module1_artistes"]);
    EXPECT_TRUE(envoi.texte.empty());
  }
}

// Goes from publishing to a mutation over HTTP, then pull, confirm and revoke. The revision goes
// 2, then 3 after the update, then 4 after the mutation.
TEST(LanCommandes, PublierTirerRevoquer) {
  Serveur s;
  const std::uint16_t port = port_libre();
  s.demarrer(port, snapshot_exemple().dump());

  auto r = maj_snapshot_wifi(s.runtime, "{\"tables\":");
  ASSERT_TRUE(r.est_erreur());
  EXPECT_TRUE(r.valeur().starts_with("Snapshot JSON invalide : ")) << r.valeur();
  // After its prefix, the message carries the parser's own detail.
  EXPECT_GT(r.valeur().size(), std::string("Snapshot JSON invalide : ").size());
  r = maj_snapshot_wifi(s.runtime, snapshot_exemple().dump());
  EXPECT_EQ(r.valeur(), R"({"ok":true,"revision":3})");

  const ReponseBrute connexion = envoyer(port, "POST", "/api/wifi/login",
                                         R"({"identifiant":"awa.diop","pin_hash_hex":"pin1","mot_de_passe_hash_hex":"mdp1"})");
  ASSERT_EQ(connexion.statut, 200) << connexion.corps;
  const std::string jeton = Json::parse(connexion.corps)["token"];
  const ReponseBrute mutation =
      envoyer(port, "POST", "/api/wifi/mutate", upsert("u1", Json{{"id", "n1"}, {"nom", "Neuf"}}, 0).dump(), jeton);
  ASSERT_EQ(mutation.statut, 200) << mutation.corps;

  const Json tirage = Json::parse(tirer_mutations_wifi(s.runtime).valeur());
  ASSERT_EQ(tirage["mutations"].size(), 1u);
  EXPECT_EQ(tirage["mutations"][0]["record"]["nom"], "Neuf");
  EXPECT_EQ(tirage["mutations"][0]["version_base"], 0);
  // A pulled session shows the token's empreinte_jeton, never the token itself.
  EXPECT_EQ(tirage["sessions"][0]["token"], empreinte_jeton(jeton));
  EXPECT_EQ(tirage["revision"], 4);
  EXPECT_EQ(tirage["erreur_etat"], "");
  // A pull does not remove anything; only the confirmation below empties the list.
  EXPECT_EQ(Json::parse(tirer_mutations_wifi(s.runtime).valeur())["mutations"], tirage["mutations"]);
  EXPECT_EQ(confirmer_mutations_wifi(s.runtime, R"(["u1"])").valeur(), R"({"ok":true,"restantes":0,"erreur_etat":""})");
  EXPECT_EQ(Json::parse(tirer_mutations_wifi(s.runtime).valeur())["mutations"], Json::array());

  EXPECT_TRUE(revoquer_session_wifi(s.runtime, jeton).est_rien());
  // Revoking an unknown token is also accepted without error.
  EXPECT_TRUE(revoquer_session_wifi(s.runtime, "inconnu").est_rien());
  const ReponseBrute refus = envoyer(port, "GET", "/api/wifi/snapshot", "", jeton);
  EXPECT_EQ(refus.statut, 401);
  EXPECT_EQ(Json::parse(refus.corps)["erreur"], "Session révoquée par le Propriétaire.");
  EXPECT_EQ(Json::parse(etat_serveur_wifi(s.runtime).valeur())["sessions"], Json::array());
}

// A confirmation that is not a list of op_uuid texts is refused and changes nothing.
TEST(LanCommandes, ConfirmationInvalideNeChangeRien) {
  // The session and the mutation are made by direct calls on the state, without HTTP.
  Serveur s;
  s.demarrer(port_libre(), snapshot_exemple().dump());
  const std::string jeton = connecter(*s.runtime.etat, "awa.diop", "pin1", "mdp1", maintenant_ms());
  ASSERT_EQ(appeler(*s.runtime.etat, Route::Mutate, upsert("u1", Json{{"id", "n1"}}, 0), jeton, maintenant_ms()).statut,
            200);
  // The state file is compared byte for byte afterwards, to show nothing was written.
  const auto chemin = *chemin_etat(*s.runtime.etat);
  const std::string fichier = lire_fichier(chemin);
  // Each of these is rejected: a bare word, an object, a list holding a number, a nested list,
  // empty text, a JSON string, and null.
  for (const char* texte : {"u1", R"({"op_uuids":["u1"]})", R"(["u1",1])", R"([["u1"]])", "", R"("u1")", "null"}) {
    const Resultat r = confirmer_mutations_wifi(s.runtime, texte);
    ASSERT_TRUE(r.est_erreur()) << texte;
    EXPECT_EQ(r.valeur(), "Confirmation Wi-Fi invalide : liste d'op_uuid attendue.") << texte;
  }
  EXPECT_EQ(s.runtime.etat->mutations.size(), 1u);
  EXPECT_EQ(lire_fichier(chemin), fichier);
}

TEST(LanCommandes, DemarrageRelitLeFichierDEtat) {
  // A first state saves a session in this folder. A new runtime using the same folder must load
  // that session at start, so the old token still opens the snapshot over HTTP.
  okapix::tests::DossierTemporaire dossier;
  std::string jeton;
  {
    WifiState etat;
    etat.dossier_donnees = dossier.chemin();
    appliquer_snapshot(etat, snapshot_exemple());
    jeton = connecter(etat, "bakary", "pin2", "mdp2", maintenant_ms());
  }
  Serveur s;
  s.runtime.etat->dossier_donnees = dossier.chemin();
  const std::uint16_t port = port_libre();
  const Json statut = s.demarrer(port, snapshot_exemple().dump());
  ASSERT_EQ(statut["sessions"].size(), 1u);
  EXPECT_EQ(statut["sessions"][0]["token"], empreinte_jeton(jeton));
  EXPECT_EQ(envoyer(port, "GET", "/api/wifi/snapshot", "", jeton).statut, 200);
}

// A client that drips its head one byte at a time is cut off once the whole
// head has taken longer than its limit, however short each pause.
TEST(LanLimites, TeteTropLenteCoupeeSansReponse) {
  // The whole request head must arrive within 200 ms.
  Serveur s;
  s.runtime.limites.delai_tete = 200ms;
  const Json statut = s.demarrer(port_libre(), "{}");
  Socket client;
  ASSERT_TRUE(se_connecter(client, statut["port"].get<std::uint16_t>()));
  const std::string debut = "GET /api/wifi/info HTTP/1.1\r\n";
  ASSERT_TRUE(envoyer_tout(client, debut));
  bool fermee = false;
  std::string recu;
  // At most 400 bytes, one every 20 ms: well past the limit, far below the per-read time-out.
  for (int i = 0; i < 400 && !fermee; ++i) {
    if (!envoyer_tout(client, "a")) {
      fermee = true;
      break;
    }
    if (lisible(client, 20ms)) {
      char octets[256];
      const std::size_t n = recevoir(client, octets, sizeof octets, 20ms);
      if (n == 0) fermee = true;
      else recu.append(octets, n);
    }
  }
  EXPECT_TRUE(fermee);
  EXPECT_EQ(recu, "");
}

// Past the cap, a new connection gets a short French 503 and is closed; once a
// held connection ends, requests are served again.
TEST(LanLimites, ConnexionsPlafonneesPuisLibereesAvec503) {
  Serveur s;
  // With at most two connections, the two held sockets fill the cap and the third request is
  // refused.
  s.runtime.limites.connexions_max = 2;
  const Json statut = s.demarrer(port_libre(), "{}");
  const auto port = statut["port"].get<std::uint16_t>();
  Socket tenue1;
  Socket tenue2;
  ASSERT_TRUE(se_connecter(tenue1, port));
  ASSERT_TRUE(se_connecter(tenue2, port));
  // Both are accepted before the third: the listener takes them in order.
  const ReponseBrute refusee = envoyer(port, "GET", "/api/wifi/info");
  EXPECT_EQ(refusee.statut, 503);
  EXPECT_EQ(refusee.entetes.count("content-type") ? refusee.entetes.at("content-type") : "",
            "text/plain; charset=utf-8");
  EXPECT_EQ(refusee.corps, "Serveur occupé : trop de connexions en cours, réessayez dans un instant.");

  // The server sees the end of a held connection, frees its slot, then closes it.
  ASSERT_TRUE(fermer_ecriture(tenue1));
  // The server closes tenue1 without sending anything, and its slot frees up, so the next request
  // gets a 200.
  const ReponseBrute fin = lire_jusqu_a_fermeture(tenue1, 10'000ms);
  EXPECT_FALSE(fin.recue);
  EXPECT_EQ(envoyer(port, "GET", "/api/wifi/info").statut, 200);
}

}  // namespace
