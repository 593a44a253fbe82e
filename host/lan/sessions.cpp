#include "host/lan/sessions.hpp"

#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "host/lan/api.hpp"
#include "host/base/texte.hpp"

namespace okapix::lan {

using host::egal_temps_constant;

namespace {

// Idle time of a session; a missing time counts as idle since 1970 and a
// future time as idle 0.
std::int64_t inactivite(const Json& session, std::int64_t maintenant) {
  const auto derniere = entier(session.is_object() && session.contains("derniere_activite_ms")
                                   ? session["derniere_activite_ms"]
                                   : Json());
  if (!derniere) return maintenant;
  return std::max<std::int64_t>(0, maintenant - *derniere);
}

bool est_revoquee(const Json& session) {
  return session.is_object() && session.contains("revoquee") && session["revoquee"] == true;
}

std::int64_t expiration(const Json& session) {
  if (!session.is_object() || !session.contains("expire_le_ms")) return 0;
  return entier(session["expire_le_ms"]).value_or(0);
}

}  // namespace

std::string generer_jeton() {
  std::array<unsigned char, 32> octets{};
  std::size_t lus = 0;
  while (lus < octets.size()) {
    const ssize_t n = getrandom(octets.data() + lus, octets.size() - lus, 0);
    if (n > 0) {
      lus += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No safe token can be made without the system's random source.
      std::abort();
    }
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string jeton;
  jeton.reserve(64);
  for (const unsigned char o : octets) {
    jeton.push_back(hex[o >> 4]);
    jeton.push_back(hex[o & 0x0F]);
  }
  return jeton;
}

std::string empreinte_jeton(std::string_view jeton) {
  unsigned char octets[EVP_MAX_MD_SIZE];
  unsigned int taille = 0;
  if (EVP_Digest(jeton.data(), jeton.size(), octets, &taille, EVP_sha256(), nullptr) != 1) std::abort();
  static constexpr char hex[] = "0123456789abcdef";
  std::string texte;
  texte.reserve(2 * taille);
  for (unsigned int i = 0; i < taille; ++i) {
    texte.push_back(hex[octets[i] >> 4]);
    texte.push_back(hex[octets[i] & 0x0F]);
  }
  return texte;
}

std::string empreinte_session(const Json& session) { return texte_membre(session, "token_sha256"); }

void revoquer_par_empreinte(WifiState& etat, std::string_view empreinte) {
  for (Json& session : etat.sessions) {
    if (egal_temps_constant(empreinte_session(session), empreinte)) session["revoquee"] = true;
  }
}

bool session_active(const Json& session, std::int64_t maintenant) {
  if (!session.is_object() || est_revoquee(session)) return false;
  const auto expire = session.contains("expire_le_ms") ? entier(session["expire_le_ms"]) : std::nullopt;
  if (!expire || *expire <= maintenant) return false;
  return inactivite(session, maintenant) <= INACTIVITE_MAX_MS;
}

std::variant<SessionAcceptee, Refus> authentifier_session(WifiState& etat, std::string_view jeton,
                                                          std::int64_t maintenant) {
  if (jeton.empty()) return Refus{401, "Jeton de session manquant."};
  const std::string empreinte = empreinte_jeton(jeton);
  const auto it = std::find_if(etat.sessions.begin(), etat.sessions.end(), [&](const Json& s) {
    return egal_temps_constant(empreinte_session(s), empreinte);
  });
  if (it == etat.sessions.end()) return Refus{401, "Session inconnue ou expirée."};
  Json& session = *it;
  if (est_revoquee(session)) return Refus{401, "Session révoquée par le Propriétaire."};
  if (expiration(session) < maintenant) {
    session["revoquee"] = true;
    return Refus{401, "Session expirée (durée maximale de 24 heures atteinte)."};
  }
  if (inactivite(session, maintenant) > INACTIVITE_MAX_MS) {
    session["revoquee"] = true;
    return Refus{401, "Session expirée après 5 minutes d'inactivité."};
  }
  const std::string compte_id = texte_membre(session, "compte_id");
  const auto compte = std::find_if(etat.comptes.begin(), etat.comptes.end(), [&](const Json& c) {
    return c.is_object() && c.contains("id") && c["id"] == compte_id;
  });
  if (compte == etat.comptes.end()) return Refus{401, "Compte collaborateur introuvable."};
  if (!(compte->contains("actif") && (*compte)["actif"] == true)) {
    session["revoquee"] = true;
    return Refus{401, "Ce compte a été révoqué par le Propriétaire."};
  }
  session["derniere_activite_ms"] = maintenant;
  return SessionAcceptee{&session, *compte};
}

std::optional<std::int64_t> secondes_blocage(const WifiState& etat, const std::string& cle, std::int64_t maintenant) {
  const auto it = etat.tentatives.find(cle);
  if (it == etat.tentatives.end() || it->second.bloque_jusqu_ms <= maintenant) return std::nullopt;
  return (it->second.bloque_jusqu_ms - maintenant + 999) / 1000;
}

void noter_echec_connexion(WifiState& etat, const std::string& cle, std::int64_t maintenant) {
  TentativesConnexion& t = etat.tentatives[cle];
  ++t.echecs;
  if (t.echecs < ECHECS_AVANT_BLOCAGE) return;
  t.delai_ms = t.delai_ms == 0 ? PREMIER_BLOCAGE_MS : std::min(t.delai_ms * 2, BLOCAGE_MAX_MS);
  t.bloque_jusqu_ms = maintenant + t.delai_ms;
}

void noter_connexion_reussie(WifiState& etat, const std::string& cle) { etat.tentatives.erase(cle); }

}  // namespace okapix::lan
