#include "host/files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace okapix::host {

namespace {
bool caractere_permis(unsigned char c) {
  const bool lettre_ou_chiffre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  return lettre_ou_chiffre || c == ' ' || c == '_' || c == '-' || c == '.';
}
bool est_blanc(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Length of the valid UTF-8 sequence starting at texte[i], or 0 when invalid.
std::size_t longueur_utf8(std::string_view texte, std::size_t i) {
  const auto c = static_cast<unsigned char>(texte[i]);
  if (c < 0x80) return 1;
  std::size_t longueur = 0;
  std::uint32_t point = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    longueur = 2;
    point = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    longueur = 3;
    point = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    longueur = 4;
    point = c & 0x07;
  } else {
    return 0;
  }
  if (i + longueur > texte.size()) return 0;
  for (std::size_t k = 1; k < longueur; ++k) {
    const auto suite = static_cast<unsigned char>(texte[i + k]);
    if ((suite & 0xC0) != 0x80) return 0;
    point = (point << 6) | (suite & 0x3F);
  }
  const bool trop_long = (longueur == 3 && point < 0x800) || (longueur == 4 && point < 0x10000);
  const bool hors_plage = point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF);
  return (trop_long || hors_plage) ? 0 : longueur;
}

struct FermerFichier {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string erreur_systeme(int code) { return std::generic_category().message(code); }
}  // namespace

std::string nettoyer_nom_dossier(std::string_view texte, std::string_view repli) {
  // Work on Unicode characters, not bytes: "é" is one character and becomes one '_'.
  std::string propre;
  propre.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const auto c = static_cast<unsigned char>(texte[i]);
    std::size_t longueur = 1;
    if (c >= 0xF0) longueur = 4;
    else if (c >= 0xE0) longueur = 3;
    else if (c >= 0xC0) longueur = 2;
    if (longueur > 1) {
      // A malformed sequence counts its bytes one by one.
      bool valide = i + longueur <= texte.size();
      for (std::size_t k = 1; valide && k < longueur; ++k)
        valide = (static_cast<unsigned char>(texte[i + k]) & 0xC0) == 0x80;
      if (!valide) longueur = 1;
      propre.push_back('_');
      i += longueur;
      continue;
    }
    propre.push_back(caractere_permis(c) ? static_cast<char>(c) : '_');
    ++i;
  }
  std::size_t debut = 0;
  std::size_t fin = propre.size();
  // Blanks and dots are stripped together, so " . . " leaves nothing.
  const auto a_retirer = [&](std::size_t i) {
    const auto c = static_cast<unsigned char>(propre[i]);
    return est_blanc(c) || c == '.';
  };
  while (debut < fin && a_retirer(debut)) ++debut;
  while (fin > debut && a_retirer(fin - 1)) --fin;
  std::string resultat = propre.substr(debut, fin - debut);
  if (resultat.empty() || resultat.find("..") != std::string::npos) return std::string(repli);
  return resultat;
}

std::optional<std::string> decoder_base64(std::string_view texte) {
  std::string octets;
  octets.reserve(texte.size() / 4 * 3 + 3);
  std::uint32_t accumulateur = 0;
  int bits = 0;
  for (const char ch : texte) {
    if (ch == '=') break;
    const auto c = static_cast<unsigned char>(ch);
    std::uint32_t valeur = 0;
    if (c >= 'A' && c <= 'Z') valeur = c - 'A';
    else if (c >= 'a' && c <= 'z') valeur = c - 'a' + 26;
    else if (c >= '0' && c <= '9') valeur = c - '0' + 52;
    else if (c == '+') valeur = 62;
    else if (c == '/') valeur = 63;
    else return std::nullopt;
    accumulateur = ((accumulateur << 6) | valeur) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      octets.push_back(static_cast<char>((accumulateur >> bits) & 0xFF));
    }
  }
  return octets;
}

std::string utf8_valide(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t longueur = longueur_utf8(texte, i);
    if (longueur == 0) {
      sortie += "\xEF\xBF\xBD";
      ++i;
    } else {
      sortie.append(texte.substr(i, longueur));
      i += longueur;
    }
  }
  return sortie;
}

CommandResult enregistrer_fichier_local(const std::filesystem::path& base_documents, std::string_view dossier_app,
                                        std::string_view nom_fichier, std::string_view contenu_base64,
                                        bool ouvrir_apres, const Ouvreurs& ouvreurs) {
  const std::string dossier_propre = nettoyer_nom_dossier(dossier_app, REPLI_DOSSIER);
  const std::string nom_propre = nettoyer_nom_dossier(nom_fichier, REPLI_FICHIER);
  // Decode before touching the disk: bad content creates nothing.
  const auto octets = decoder_base64(contenu_base64);
  if (!octets) return CommandResult::erreur(std::string(ERREUR_BASE64));

  const std::filesystem::path dossier = base_documents / dossier_propre;
  std::error_code ec;
  std::filesystem::create_directories(dossier, ec);
  if (ec) return CommandResult::erreur("Création dossier impossible : " + ec.message());

  // Write beside the target, then rename over it: an existing file is either
  // replaced whole or left as it was.
  const std::filesystem::path cible = dossier / nom_propre;
  const std::filesystem::path temporaire = dossier / ("." + nom_propre + ".okapix-tmp");
  {
    std::unique_ptr<std::FILE, FermerFichier> f(std::fopen(temporaire.c_str(), "wb"));
    if (!f) return CommandResult::erreur("Écriture fichier impossible : " + erreur_systeme(errno));
    const bool ecrit = std::fwrite(octets->data(), 1, octets->size(), f.get()) == octets->size();
    const int erreur_ecriture = errno;
    const bool ferme = std::fclose(f.release()) == 0;
    if (!ecrit || !ferme) {
      const int code = ecrit ? errno : erreur_ecriture;
      std::filesystem::remove(temporaire, ec);
      return CommandResult::erreur("Écriture fichier impossible : " + erreur_systeme(code));
    }
  }
  std::filesystem::rename(temporaire, cible, ec);
  if (ec) {
    std::error_code ignore;
    std::filesystem::remove(temporaire, ignore);
    return CommandResult::erreur("Écriture fichier impossible : " + ec.message());
  }

  if (ouvrir_apres && ouvreurs.fichier) (void)ouvreurs.fichier(cible);
  return CommandResult::texte(utf8_valide(cible.string()));
}

bool adresse_autorisee(std::string_view url, std::span<const std::string> prefixes) {
  for (const auto& prefixe : prefixes) {
    if (!prefixe.empty() && url.starts_with(prefixe)) return true;
  }
  return false;
}

CommandResult ouvrir_url_externe(std::string_view url, std::span<const std::string> prefixes,
                                 const Ouvreurs& ouvreurs) {
  if (!adresse_autorisee(url, prefixes)) return CommandResult::erreur(std::string(ERREUR_ADRESSE_REFUSEE));
  if (!ouvreurs.adresse) return CommandResult::erreur("Ouverture externe impossible : aucun programme disponible");
  if (const auto erreur = ouvreurs.adresse(std::string(url))) {
    return CommandResult::erreur("Ouverture externe impossible : " + *erreur);
  }
  return CommandResult::rien();
}

}  // namespace okapix::host
