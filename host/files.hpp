#pragma once
// File saving and external links: the native side of every file that leaves
// the application, and of the few addresses it may open.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/base/resultat.hpp"

namespace okapix::host {

inline constexpr std::string_view REPLI_DOSSIER = "OKAPIX";
inline constexpr std::string_view REPLI_FICHIER = "document-okapix.pdf";
inline constexpr std::string_view ERREUR_BASE64 = "Caractère base64 invalide";

// Standard alphabet; reads up to the end or the first '=', keeps whole bytes and
// drops leftover bits (padding may be missing). Nothing on any other character.
std::optional<std::string> decoder_base64(std::string_view texte);

// Ways to hand a file or an address to the system's default program; each
// answers nothing on success or the system's error text.
struct Ouvreurs {
  std::function<std::optional<std::string>(const std::filesystem::path&)> fichier;
  std::function<std::optional<std::string>(const std::string&)> adresse;
};

// Cleans both names, decodes, creates the folder base/<app folder>, writes or
// replaces the file, optionally opens it (a failure to open is ignored) and
// answers the full path.
Resultat enregistrer_fichier_local(const std::filesystem::path& base_documents, std::string_view dossier_app,
                                        std::string_view nom_fichier, std::string_view contenu_base64,
                                        bool ouvrir_apres, const Ouvreurs& ouvreurs);

// True when the address begins, byte for byte, with one of the prefixes.
bool adresse_autorisee(std::string_view url, std::span<const std::string> prefixes);

inline constexpr std::string_view ERREUR_ADRESSE_REFUSEE =
    "Adresse refusée : seules les destinations autorisées (messagerie et site OKAPIX) peuvent être ouvertes.";

Resultat ouvrir_url_externe(std::string_view url, std::span<const std::string> prefixes,
                                 const Ouvreurs& ouvreurs);

}  // namespace okapix::host
