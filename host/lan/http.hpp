#pragma once
// HTTP/1.1 as the LAN server speaks it: reading one request head, routing,
// writing response heads, content types and the collaborator marker. Pure
// functions over bytes; the sockets live in server.*.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace okapix::lan {

inline constexpr std::size_t TAILLE_LECTURE = 4096;         // bytes per read
inline constexpr std::size_t TAILLE_MAX_TETE = 65535;       // head buffer limit before a read
inline constexpr std::uint64_t TAILLE_MAX_CORPS = 4194304;  // Content-Length cap (4 MiB)

inline constexpr std::string_view MARQUEUR_COLLABORATEUR = R"(<meta name="okapix-wifi-host" content="1" />)";
inline constexpr std::string_view TYPE_JSON = "application/json; charset=utf-8";
inline constexpr std::string_view TYPE_TEXTE = "text/plain";
inline constexpr std::string_view TYPE_HTML = "text/html; charset=utf-8";

struct Requete {
  std::string methode;  // upper-cased
  std::string chemin;   // as received, no percent-decoding
  std::string requete;  // text after the first '?', empty when none
  std::string jeton;    // bearer token, empty when none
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

enum class Route { Options, Info, Salt, Login, Mutate, Logout, Snapshot, Rejoindre, Interface, MethodeRefusee };

Route router(std::string_view methode, std::string_view chemin);

std::string_view raison(int statut);

// Status line and the fixed headers, up to and including the blank line.
std::string entete_reponse(int statut, std::string_view type_contenu, std::size_t longueur);

// Media type from the end of the lower-cased path.
std::string_view type_contenu_lan(std::string_view chemin);

// "/", "/rejoindre-equipe" and everything under "/rejoindre-equipe/".
bool est_route_index(std::string_view chemin);

// The page (as UTF-8, invalid sequences replaced) with the marker before every
// "</head>", or in front of the page when it has none.
std::string inserer_marqueur(std::string_view page);

// "%XX" becomes that byte, '+' a space, then the bytes are read as UTF-8.
std::string decoder_composant(std::string_view texte);

// Decoded value of the first query member named exactly `nom`; nothing when absent.
std::optional<std::string> parametre_requete(std::string_view requete, std::string_view nom);

}  // namespace okapix::lan
