#pragma once
// HTTP/1.1 as the host's server speaks it: reading one request head, its
// query, and writing response heads. Pure functions over bytes; the sockets
// live in serveur.*.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/http/compression.hpp"

namespace okapix::http {

inline constexpr std::size_t TAILLE_LECTURE = 4096;         // bytes per read
inline constexpr std::size_t TAILLE_MAX_TETE = 65535;       // head buffer limit before a read
inline constexpr std::uint64_t TAILLE_MAX_CORPS = 4194304;  // Content-Length cap (4 MiB)

inline constexpr std::string_view TYPE_JSON = "application/json; charset=utf-8";
inline constexpr std::string_view TYPE_TEXTE = "text/plain";
inline constexpr std::string_view TYPE_TEXTE_UTF8 = "text/plain; charset=utf-8";  // French texts
inline constexpr std::string_view TYPE_HTML = "text/html; charset=utf-8";

struct Requete {
  std::string methode;  // upper-cased
  std::string chemin;   // as received, no percent-decoding
  std::string requete;  // text after the first '?', empty when none
  std::string jeton;    // bearer token, empty when none
  std::string accept_encoding;  // every Accept-Encoding header, joined by ", "
  std::string if_none_match;    // every If-None-Match header, joined by ", "
  std::string hote;             // Host header (last one), trimmed; empty when none
  std::string origine;          // Origin header (last one), trimmed; empty when none
  std::string type_contenu;     // Content-Type header (last one), trimmed; empty when none
  std::string adresse_source;   // the peer's IP address as text (set by the server, not parsed)
  std::uint64_t longueur_contenu = 0;
  std::string corps;
};

// Where the blank line (CR LF CR LF) starts, when the buffer holds one.
std::optional<std::size_t> fin_tete(std::string_view tampon);

// Request line and headers of a head (the bytes before the blank line).
// Nothing when the request line lacks a method or a target.
std::optional<Requete> analyser_tete(std::string_view tete);

// Content-Length value: decimal with an optional leading '+'; empty, not a
// number or beyond 64 bits reads 0; capped at TAILLE_MAX_CORPS.
std::uint64_t lire_longueur_contenu(std::string_view valeur);

std::string_view raison(int statut);

// Whether a Host value names this machine by address, not by a domain name:
// an IPv4 literal (dotted decimal), an IPv6 literal in brackets, or
// "localhost" in any case, each with an optional port. A page of another site
// whose name was pointed at this address (DNS rebinding) sends its own name
// and does not pass.
bool hote_litteral(std::string_view hote);

// Whether an Origin value is this server's own page: absent (empty) or exactly
// "http://" followed by the Host value (not empty), ASCII case ignored.
bool origine_locale(std::string_view origine, std::string_view hote);

// Whether a Content-Type value declares JSON: "application/json" in any case,
// parameters (charset...) allowed. A plain HTML form cannot send it.
bool type_json(std::string_view type_contenu);

// One answer. A HEAD answer keeps the status line and headers of the GET
// answer, Content-Length included, without the body.
struct ReponseHttp {
  ReponseHttp() = default;
  ReponseHttp(int statut_, std::string type, std::string corps_)
      : statut(statut_), type_contenu(std::move(type)), corps(std::move(corps_)) {}

  int statut = 200;
  std::string type_contenu;
  std::string corps;
  // The body already serialised, as pieces sent one after the other (a large
  // answer shares cached texts, and their compressed form, instead of copying
  // them); when there are pieces, `corps` is unused.
  std::vector<MorceauPartage> morceaux;
  bool tete_seule = false;
  // Entity tag of a 200 answer, quotes included; empty when none.
  std::string etiquette;
  // Set by `preparer_envoi`: `corps` is gzip; the encoding depended on the request.
  bool gzip = false;
  bool varie = false;

  std::size_t longueur() const;
};

// The answer as it goes out for this request: 304 without a body when the
// answer's tag is one the client holds (GET or HEAD), gzip when the client
// accepts it and the body is large and of a type that shrinks (kept as is
// when gzip would not make it smaller).
ReponseHttp preparer_envoi(const Requete& requete, ReponseHttp reponse);

// Status line and the fixed headers, up to and including the blank line.
std::string entete_reponse(int statut, std::string_view type_contenu, std::size_t longueur);
// The same with the answer's encoding, tag and Vary headers; a 304 carries no
// Content-Type nor Content-Length.
std::string entete_reponse(const ReponseHttp& reponse);

// The head and the body, as sent on the socket (tests; the server sends the
// pieces as they are).
std::string serialiser_reponse(const ReponseHttp& reponse);

// "%XX" becomes that byte, '+' a space, then the bytes are read as UTF-8.
std::string decoder_composant(std::string_view texte);

// Decoded value of the first query member named exactly `nom`; nothing when absent.
std::optional<std::string> parametre_requete(std::string_view requete, std::string_view nom);

}  // namespace okapix::http
