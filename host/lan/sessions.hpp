#pragma once
// Collaborator sessions: tokens, the activity rule, the check of every
// authenticated request, the throttling of failed sign-ins and the request
// budgets of the unauthenticated endpoints.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/lan/runtime.hpp"

namespace okapix::lan {

inline constexpr std::int64_t DUREE_SESSION_MS = 86'400'000;  // 24 hours
inline constexpr std::int64_t INACTIVITE_MAX_MS = 300'000;    // 5 minutes

// Sign-in throttling, per account and address: after 5 failed checks in a
// row the pair is locked 30 s, and every further failure doubles the lock, up
// to 15 minutes. One device's failures thus never lock the collaborator out
// on their own phone.
inline constexpr int ECHECS_AVANT_BLOCAGE = 5;
inline constexpr std::int64_t PREMIER_BLOCAGE_MS = 30'000;
inline constexpr std::int64_t BLOCAGE_MAX_MS = 900'000;  // 15 minutes

// A budget lets `rafale` events through at once, then one every `intervalle_ms`.
struct Budget {
  int rafale;
  std::int64_t intervalle_ms;
};
// Failed sign-ins (unknown identifier, wrong PIN or password) of one address,
// whatever the account: 20, then one every 30 s.
inline constexpr Budget ECHECS_PAR_ADRESSE{20, 30'000};
// Salt requests of one address: 20, then one every 3 s (a sign-in needs one).
inline constexpr Budget SELS_PAR_ADRESSE{20, 3'000};
// Invitation openings of one address: 10, then one every 6 s.
inline constexpr Budget INVITATIONS_PAR_ADRESSE{10, 6'000};
// Unknown invitation codes, all addresses together: 30, then one every 10 s.
// An invitation lives 15 minutes: at most 30 + 90 = 120 wrong codes can be
// tried in its life, whatever the number of devices, against 1,000,000 codes.
inline constexpr Budget CODES_INCONNUS{30, 10'000};

// Seconds to wait before the budget admits one more event (`echeance`: when
// the events it admitted have drained); nothing when it admits one now.
std::optional<std::int64_t> attente_budget(std::int64_t echeance, Budget budget, std::int64_t maintenant);
// Counts one event against the budget.
void consommer_budget(std::int64_t& echeance, Budget budget, std::int64_t maintenant);

// 64 lower-case hexadecimal digits from the operating system's random source.
std::string generer_jeton();

// SHA-256 of a token, in 64 lower-case hexadecimal digits. Sessions keep only
// this digest (member `token_sha256`), never the token itself; it is also the
// handle by which the owner revokes a session.
std::string empreinte_jeton(std::string_view jeton);

// The digest a session holds, the empty text when it has none.
std::string empreinte_session(const Json& session);

// Revokes every session whose token has this digest.
void revoquer_par_empreinte(WifiState& etat, std::string_view empreinte);

bool session_active(const Json& session, std::int64_t maintenant);

struct SessionAcceptee {
  Json* session;  // inside etat.sessions; valid until the list changes
  Json compte;    // copy of the session's account
};
struct Refus {
  int statut;
  std::string message;
};

// Checks a bearer token in the documented order; marks the session revoked on
// the refusals that say so, and records the activity on success.
std::variant<SessionAcceptee, Refus> authentifier_session(WifiState& etat, std::string_view jeton,
                                                          std::int64_t maintenant);

// Seconds before `adresse` may try to sign in to account `compte` again:
// its lock on that account, or its failure budget; nothing when it may now.
// An empty `compte` checks the address's budget only.
std::optional<std::int64_t> attente_connexion(const WifiState& etat, const std::string& compte,
                                              const std::string& adresse, std::int64_t maintenant);
// A failed check; an empty `compte` (unknown identifier) counts for the address only.
void noter_echec_connexion(WifiState& etat, const std::string& compte, const std::string& adresse,
                           std::int64_t maintenant);
void noter_connexion_reussie(WifiState& etat, const std::string& compte, const std::string& adresse);

// Counts one request of `adresse` against a per-address budget; the seconds
// to wait instead when it is spent (nothing counted then).
std::optional<std::int64_t> prendre_budget_adresse(std::map<std::string, std::int64_t>& budgets,
                                                   const std::string& adresse, Budget budget, std::int64_t maintenant);

}  // namespace okapix::lan
