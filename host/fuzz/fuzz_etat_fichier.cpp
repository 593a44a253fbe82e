// libFuzzer target: any bytes found in the state file at start-up, then what
// the server does next with what it took back: the host's pull, a publish,
// a collaborator's read, a write of the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/lan/api.hpp"
#include "host/lan/etat_fichier.hpp"

namespace {

using namespace okapix::lan;

constexpr std::int64_t T0 = 1'700'000'000'000;

Json snapshot() {
  return Json::parse(R"({
    "identifiant_paquet":"com.okapix.folkora",
    "comptes":[
      {"id":"c1","identifiant":"awa","role":"gestionnaire","actif":true,"sel_hex":"s1","pin_hash_hex":"p","mot_de_passe_hash_hex":"m"},
      {"id":"c2","identifiant":"bakary","role":"operateur","actif":true,"sel_hex":"s2","pin_hash_hex":"p","mot_de_passe_hash_hex":"m",
       "premier_acces":true}],
    "invitations":[{"code":"111111","statut":"active","expire_le_ms":1700000900000,"collaborateur_id":"c2"}],
    "tables":{"module1_artistes":[{"id":"r1","version_enregistrement":3}]},
    "tombstones":[]})");
}

// Credential changes keep their one shape, whatever the file held.
bool forme_acces(const Json& change) {
  static constexpr const char* cles[] = {"id", "sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "premier_acces",
                                         "sel_hex_precedent"};
  if (!change.is_object() || change.size() != 6) return false;
  for (const char* cle : cles) {
    if (!change.contains(cle)) return false;
  }
  return change["premier_acces"] == false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  WifiState etat;
  // A folder that cannot be created: writes fail, and say so.
  etat.dossier_donnees = "/proc/nonexistent-okapix-fuzz";
  appliquer_snapshot(etat, snapshot());
  const std::uint64_t revision = etat.revision;
  charger_etat_texte(etat, std::string_view(reinterpret_cast<const char*>(donnees), taille), T0);
  if (etat.revision < revision) __builtin_trap();
  for (const Json& change : etat.comptes_maj) {
    if (!forme_acces(change)) __builtin_trap();
  }
  (void)tirer_mutations(etat, T0 + 1).dump(-1, ' ', false, Json::error_handler_t::replace);
  appliquer_snapshot(etat, snapshot());
  Requete lecture;
  lecture.jeton = std::string(64, 'a');
  (void)traiter_api(etat, Route::Snapshot, lecture, T0 + 2).serialiser();
  if (!enregistrer_etat(etat).est_erreur() || etat.erreur_etat.empty()) __builtin_trap();
  // A second start in the same process reads the same bytes again.
  charger_etat_texte(etat, std::string_view(reinterpret_cast<const char*>(donnees), taille), T0);
  return 0;
}
