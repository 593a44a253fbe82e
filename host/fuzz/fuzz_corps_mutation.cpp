// libFuzzer target: any body sent to the API's write and sign-in endpoints by
// a signed-in manager, then the host's publish and pull of the result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/lan/api.hpp"
#include "host/lan/sessions.hpp"

namespace {

using namespace okapix::lan;

constexpr std::int64_t T0 = 1'700'000'000'000;

Json snapshot() {
  return Json::parse(R"({
    "identifiant_paquet":"com.okapix.folkora",
    "structure":{"nomOrganisme":"Troupe"},
    "comptes":[
      {"id":"c1","identifiant":"awa","role":"gestionnaire","actif":true,"sel_hex":"s","pin_hash_hex":"p","mot_de_passe_hash_hex":""},
      {"id":"c2","identifiant":"bakary","role":"operateur","actif":true,"pin_hash_hex":"p","premier_acces":true}],
    "invitations":[{"code":"111111","statut":"active","expire_le_ms":1700000900000,"collaborateur_id":"c2"}],
    "tables":{"module1_artistes":[{"id":"r1","version_enregistrement":3,"cree_le":"2025-01-01T00:00:00.000Z"}]},
    "tombstones":[{"table":"module1_artistes","id":"r0"}]})");
}

struct Depart {
  WifiState etat;
  std::string jeton;
  Depart() {
    // A folder that cannot be created: the state file is never written.
    etat.dossier_donnees = "/proc/nonexistent-okapix-fuzz";
    appliquer_snapshot(etat, snapshot());
    Requete connexion;
    connexion.corps = R"({"identifiant":"awa","pin_hash_hex":"p"})";
    jeton = traiter_api(etat, Route::Login, connexion, T0).corps.value("token", std::string());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static const Depart depart;
  WifiState etat = depart.etat;
  Requete requete;
  requete.jeton = depart.jeton;
  requete.corps.assign(reinterpret_cast<const char*>(donnees), taille);
  for (const Route route : {Route::Mutate, Route::Mutate, Route::Login, Route::Rejoindre}) {
    const ReponseApi r = traiter_api(etat, route, requete, T0 + 1);
    (void)r.serialiser();
  }
  appliquer_snapshot(etat, snapshot());
  (void)tirer_mutations(etat, T0 + 2).dump(-1, ' ', false, Json::error_handler_t::replace);
  // The answer as sent must be JSON that reads back.
  if (Json::parse(traiter_api(etat, Route::Snapshot, requete, T0 + 3).serialiser(), nullptr, false).is_discarded()) {
    __builtin_trap();
  }
  return 0;
}
