#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/commands/commands.hpp"
#include "host/shared_state.hpp"
#include "host/tests/temp_dir.hpp"

namespace {

using okapix::host::Json;
using okapix::host::verifier_appel;

struct CasCommande {
  const char* nom;
  Json valides;  // a call the bridge must let through
};

// The contract with the page: exact names, argument names and JSON types.
const std::vector<CasCommande>& commandes() {
  static const std::vector<CasCommande> cas{
      {"enregistrer_fichier_local",
       {{"dossierApp", "OKAPIX Folkora Pro"}, {"nomFichier", "a.pdf"}, {"contenuBase64", "QUJD"}, {"ouvrirApres", false}}},
      {"ouvrir_url_externe", {{"url", "https://wa.me/1"}}},
      {"demarrer_serveur_wifi", {{"port", 47820}, {"snapshotJson", "{}"}}},
      {"arreter_serveur_wifi", Json::object()},
      {"etat_serveur_wifi", Json::object()},
      {"maj_snapshot_wifi", {{"snapshotJson", "{}"}}},
      {"maj_snapshot_wifi_morceau", {{"envoi", "e1"}, {"morceau", "{}"}, {"dernier", true}}},
      {"maj_snapshot_wifi_partiel", {{"envoi", "e1"}, {"morceau", "{}"}, {"dernier", true}}},
      {"tirer_mutations_wifi", Json::object()},
      {"confirmer_mutations_wifi", {{"op_uuids", "[\"op-1\"]"}}},
      {"revoquer_session_wifi", {{"token", "abc"}}},
      {"verifier_manifeste_maj_http", {{"url", "https://www.okapix.africa/maj.json"}}},
      {"telecharger_et_lancer_maj_exe", {{"url", "https://www.okapix.africa/a.exe"}, {"nomFichier", "a.exe"},
                                         {"sha256Attendu", "00"}, {"manifeste", "{}"}}},
  };
  return cas;
}

// Values of the wrong JSON type for an argument whose valid example is `exemple`.
std::vector<Json> mauvais_types(const std::string& argument, const Json& exemple) {
  if (argument == "port") return {"47820", 47820.0, 47820.5, -1, 65536, true, nullptr};
  if (exemple.is_boolean()) return {"false", "true", 0, 1, nullptr, Json::array()};
  return {12, true, nullptr, Json::object({{"a", 1}}), Json::array({"x"})};
}

TEST(TableCommandes, NomsExacts) {
  std::vector<std::string> noms;
  for (const auto& d : okapix::host::table_commandes()) noms.emplace_back(d.nom);
  std::vector<std::string> attendus;
  for (const auto& c : commandes()) attendus.emplace_back(c.nom);
  EXPECT_EQ(noms, attendus);
}

TEST(VerifierAppel, AppelsValidesAcceptes) {
  for (const auto& c : commandes()) {
    EXPECT_EQ(verifier_appel(c.nom, c.valides), std::nullopt) << c.nom;
    Json avec_extra = c.valides;
    avec_extra["inattendu"] = 1;
    EXPECT_EQ(verifier_appel(c.nom, avec_extra), std::nullopt) << c.nom << " with an extra argument";
  }
}

TEST(VerifierAppel, ArgumentManquant) {
  for (const auto& c : commandes()) {
    for (const auto& [cle, valeur] : c.valides.items()) {
      Json sans = c.valides;
      sans.erase(cle);
      EXPECT_EQ(verifier_appel(c.nom, sans),
                "Argument manquant pour « " + std::string(c.nom) + " » : « " + cle + " ».");
    }
  }
}

TEST(VerifierAppel, ArgumentDeMauvaisType) {
  for (const auto& c : commandes()) {
    for (const auto& [cle, valeur] : c.valides.items()) {
      for (const auto& mauvais : mauvais_types(cle, valeur)) {
        Json appel = c.valides;
        appel[cle] = mauvais;
        const auto refus = verifier_appel(c.nom, appel);
        ASSERT_TRUE(refus.has_value()) << c.nom << " " << cle << "=" << mauvais.dump();
        EXPECT_TRUE(refus->starts_with("Argument invalide pour « " + std::string(c.nom) + " » : « " + cle + " » "))
            << *refus;
      }
    }
  }
}

TEST(VerifierAppel, TextesDesRefus) {
  EXPECT_EQ(verifier_appel("demarrer_serveur_wifi", {{"port", "47820"}, {"snapshotJson", "{}"}}),
            "Argument invalide pour « demarrer_serveur_wifi » : « port » doit être un nombre entier de 0 à 65535.");
  EXPECT_EQ(verifier_appel("enregistrer_fichier_local", {{"dossierApp", "A"}, {"nomFichier", "a"},
                                                         {"contenuBase64", ""}, {"ouvrirApres", "false"}}),
            "Argument invalide pour « enregistrer_fichier_local » : « ouvrirApres » doit être un booléen (true ou "
            "false).");
  EXPECT_EQ(verifier_appel("ouvrir_url_externe", {{"url", 3}}),
            "Argument invalide pour « ouvrir_url_externe » : « url » doit être un texte.");
}

TEST(VerifierAppel, BornesDuPort) {
  for (const Json& port : {Json(0), Json(65535), Json(47820u)}) {
    EXPECT_EQ(verifier_appel("demarrer_serveur_wifi", {{"port", port}, {"snapshotJson", "{}"}}), std::nullopt)
        << port.dump();
  }
}

TEST(VerifierAppel, ArgumentsQuiNeSontPasUnObjet) {
  for (const auto& c : commandes()) {
    for (const Json& arguments : {Json::array(), Json("x"), Json(nullptr), Json(1)}) {
      EXPECT_EQ(verifier_appel(c.nom, arguments),
                "Arguments invalides pour « " + std::string(c.nom) + " » : un objet d'arguments nommés est attendu.");
    }
  }
}

TEST(VerifierAppel, NomsInconnusOuMalEcrits) {
  for (const char* nom : {"Enregistrer_fichier_local", "enregistrer_fichier_local ", "ETAT_SERVEUR_WIFI", "",
                          "enregistrerFichier", "lire_fichier"}) {
    EXPECT_EQ(verifier_appel(nom, Json::object()), "Commande native inconnue : « " + std::string(nom) + " ».");
  }
}

class Dispatch : public ::testing::Test {
 protected:
  okapix::lan::WifiRuntime wifi;
  okapix::tests::DossierTemporaire documents;
  std::vector<std::string> ouverts;
  okapix::host::ContexteCommandes contexte{
      wifi,
      {"https://wa.me/"},
      [this] { return documents.chemin(); },
      {[this](const std::filesystem::path& p) {
         ouverts.push_back(p.string());
         return std::optional<std::string>();
       },
       [this](const std::string& u) {
         ouverts.push_back(u);
         return std::optional<std::string>();
       }},
      okapix::host::options_maj_application(okapix::host::AppConfig{}, std::string("programme non résolu")),
  };
};

TEST_F(Dispatch, MessageDuPontVersEnregistrement) {
  const auto r = okapix::host::executer_message(
      contexte,
      R"({"commande":"enregistrer_fichier_local","arguments":{"dossierApp":"OKAPIX Folkora Pro","nomFichier":"x.csv","contenuBase64":"QUJD","ouvrirApres":true}})");
  ASSERT_TRUE(r.est_texte()) << r.valeur();
  const auto chemin = documents.chemin() / "OKAPIX Folkora Pro" / "x.csv";
  EXPECT_EQ(r.valeur(), chemin.string());
  std::ifstream f(chemin, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "ABC");
  EXPECT_EQ(ouverts, std::vector<std::string>{chemin.string()});
}

// Whatever folder the page names, the file lands in the application's own folder.
TEST_F(Dispatch, DossierFixeParLHote) {
  for (const char* demande : {"OKAPIX Folkora Pro", "../..", "Autre dossier", "", "/tmp"}) {
    const auto r = okapix::host::executer_commande(
        contexte, "enregistrer_fichier_local",
        {{"dossierApp", demande}, {"nomFichier", "x.json"}, {"contenuBase64", "e30="}, {"ouvrirApres", false}});
    ASSERT_TRUE(r.est_texte()) << demande << " : " << r.valeur();
    EXPECT_EQ(r.valeur(), (documents.chemin() / "OKAPIX Folkora Pro" / "x.json").string()) << demande;
  }
  std::vector<std::string> contenu;
  for (const auto& e : std::filesystem::recursive_directory_iterator(documents.chemin())) {
    contenu.push_back(std::filesystem::relative(e.path(), documents.chemin()).generic_string());
  }
  std::sort(contenu.begin(), contenu.end());
  EXPECT_EQ(contenu, (std::vector<std::string>{"OKAPIX Folkora Pro", "OKAPIX Folkora Pro/x.json"}));
  EXPECT_TRUE(ouverts.empty());
}

TEST_F(Dispatch, TypeDeFichierRefuseAvantLeDisque) {
  const auto r = okapix::host::executer_commande(
      contexte, "enregistrer_fichier_local",
      {{"dossierApp", "OKAPIX Folkora Pro"}, {"nomFichier", "maj.exe"}, {"contenuBase64", "TVo="}, {"ouvrirApres", true}});
  ASSERT_TRUE(r.est_erreur());
  EXPECT_EQ(r.valeur(),
            "Type de fichier non autorisé : « maj.exe ». Seuls les fichiers .pdf, .csv, .ics et .json peuvent être enregistrés.");
  EXPECT_TRUE(std::filesystem::is_empty(documents.chemin()));
  EXPECT_TRUE(ouverts.empty());
}

TEST_F(Dispatch, RefusAvantToutGestionnaire) {
  const auto r = okapix::host::executer_message(
      contexte, R"({"commande":"enregistrer_fichier_local","arguments":{"dossierApp":"A","nomFichier":"x.csv","contenuBase64":"QUJD"}})");
  ASSERT_TRUE(r.est_erreur());
  EXPECT_EQ(r.valeur(), "Argument manquant pour « enregistrer_fichier_local » : « ouvrirApres ».");
  EXPECT_FALSE(std::filesystem::exists(documents.chemin() / "A"));

  const auto url = okapix::host::executer_commande(contexte, "ouvrir_url_externe", {{"url", "https://wa.me/225"}});
  EXPECT_TRUE(url.est_rien());
  EXPECT_EQ(ouverts, std::vector<std::string>{"https://wa.me/225"});
}

TEST_F(Dispatch, MessagesIllisibles) {
  struct Cas {
    const char* message;
    const char* erreur;
  };
  for (const auto& c : {Cas{"", "Appel natif illisible : message JSON invalide."},
                        Cas{"{", "Appel natif illisible : message JSON invalide."},
                        Cas{"[1]", "Appel natif illisible : message JSON invalide."},
                        Cas{R"({"arguments":{}})", "Appel natif illisible : nom de commande absent."},
                        Cas{R"({"commande":3})", "Appel natif illisible : nom de commande absent."},
                        Cas{R"({"commande":"inconnue"})", "Commande native inconnue : « inconnue »."}}) {
    const auto r = okapix::host::executer_message(contexte, c.message);
    ASSERT_TRUE(r.est_erreur()) << c.message;
    EXPECT_EQ(r.valeur(), c.erreur) << c.message;
  }
}

// Addresses outside the maker's allow-lists are refused before any request.
TEST_F(Dispatch, MisesAJourHorsListeRefusees) {
  const auto manifeste = okapix::host::executer_commande(contexte, "verifier_manifeste_maj_http",
                                                        {{"url", "https://www.okapix.africa/maj.json"}});
  ASSERT_TRUE(manifeste.est_erreur());
  EXPECT_EQ(manifeste.valeur(), "Destination manifeste non autorisée (UNI-33).");
  const auto telechargement = okapix::host::executer_commande(
      contexte, "telecharger_et_lancer_maj_exe",
      {{"url", "https://okapix.africa.example/a.exe"}, {"nomFichier", "a.exe"}, {"sha256Attendu", std::string(64, 'a')},
       {"manifeste", "{}"}});
  ASSERT_TRUE(telechargement.est_erreur());
  EXPECT_EQ(telechargement.valeur(), "Destination de téléchargement non autorisée (UNI-33).");
}

TEST(EtatsPartages, UnSeulParType) {
  okapix::host::EtatsPartages etats;
  auto wifi = std::make_shared<okapix::lan::WifiRuntime>();
  EXPECT_TRUE(etats.enregistrer(wifi));
  EXPECT_FALSE(etats.enregistrer(std::make_shared<okapix::lan::WifiRuntime>()));
  EXPECT_EQ(etats.obtenir<okapix::lan::WifiRuntime>(), wifi);
  EXPECT_EQ(etats.obtenir<int>(), nullptr);
}

}  // namespace
