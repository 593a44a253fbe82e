// libFuzzer target: any text the page may pass as the confirmation's op_uuid
// list, then the confirmation of what it names against a queue of changes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "host/lan/api.hpp"

namespace {

using namespace okapix::lan;

constexpr std::int64_t T0 = 1'700'000'000'000;

struct Depart {
  WifiState etat;
  std::string jeton;
  Depart() {
    // A folder that cannot be created: the state file is never written.
    etat.dossier_donnees = "/proc/nonexistent-okapix-fuzz";
    appliquer_snapshot(etat, Json::parse(R"({
      "comptes":[{"id":"c1","identifiant":"awa","role":"gestionnaire","actif":true,"sel_hex":"s",
                  "pin_hash_hex":"p","mot_de_passe_hash_hex":"m"}],
      "tables":{"module1_artistes":[{"id":"r1","version_enregistrement":3}]}})"));
    Requete connexion;
    connexion.corps = R"({"identifiant":"awa","pin_hash_hex":"p","mot_de_passe_hash_hex":"m"})";
    jeton = traiter_api(etat, Route::Login, connexion, T0).corps.value("token", std::string());
    for (const char* op : {"a", "b", "", "é", "a b"}) {
      Requete mutation;
      mutation.jeton = jeton;
      mutation.corps = Json{{"type", "upsert"}, {"table", "module1_artistes"}, {"op_uuid", op},
                            {"record", {{"id", std::string("n-") + op}}}}.dump();
      (void)traiter_api(etat, Route::Mutate, mutation, T0 + 1);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static const Depart depart;
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  const auto ops = lire_confirmation(texte);
  // Accepted means a JSON array of texts, nothing else.
  const Json lu = Json::parse(texte, nullptr, false);
  if (ops.has_value() != (lu.is_array() && std::all_of(lu.begin(), lu.end(), [](const Json& v) { return v.is_string(); }))) {
    __builtin_trap();
  }
  if (!ops) return 0;
  WifiState etat = depart.etat;
  const Json reponse = confirmer_mutations(etat, *ops);
  const std::set<std::string> confirmees(ops->begin(), ops->end());
  std::size_t attendues = 0;
  for (const Json& m : depart.etat.mutations) {
    if (!confirmees.contains(m.value("op_uuid", std::string()))) ++attendues;
  }
  if (reponse.value("restantes", std::size_t{0}) != attendues || etat.mutations.size() != attendues) __builtin_trap();
  const Json tirage = tirer_mutations(etat, T0 + 2);
  for (const Json& m : tirage["mutations"]) {
    if (confirmees.contains(m.value("op_uuid", std::string()))) __builtin_trap();
  }
  return 0;
}
