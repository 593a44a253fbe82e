#pragma once
// Collaborator sessions: tokens, the activity rule, the check of every
// authenticated request, and the throttling of failed sign-ins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/lan/runtime.hpp"

namespace okapix::lan {

inline constexpr std::int64_t DUREE_SESSION_MS = 86'400'000;  // 24 hours
inline constexpr std::int64_t INACTIVITE_MAX_MS = 300'000;    // 5 minutes

inline constexpr int ECHECS_AVANT_BLOCAGE = 5;
inline constexpr std::int64_t PREMIER_BLOCAGE_MS = 30'000;
inline constexpr std::int64_t BLOCAGE_MAX_MS = 900'000;  // 15 minutes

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

// Seconds left on a sign-in lock of this account, nothing when not locked.
std::optional<std::int64_t> secondes_blocage(const WifiState& etat, const std::string& cle, std::int64_t maintenant);
void noter_echec_connexion(WifiState& etat, const std::string& cle, std::int64_t maintenant);
void noter_connexion_reussie(WifiState& etat, const std::string& cle);

}  // namespace okapix::lan
