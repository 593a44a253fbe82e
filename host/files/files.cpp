#include "host/files/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "host/base/chemin.hpp"
#include "host/base/texte.hpp"
#include "host/platform/fichier_durable.hpp"

namespace okapix::host {

namespace {
struct FermerFichier {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string erreur_systeme(int code) { return std::generic_category().message(code); }
}  // namespace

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

bool extension_permise(std::string_view nom_propre, std::span<const std::string_view> extensions) {
  const auto point = nom_propre.rfind('.');
  if (point == std::string_view::npos) return false;
  const std::string extension = minuscules_ascii(nom_propre.substr(point + 1));
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

bool document_ouvrable(std::string_view nom_propre, std::string_view octets) {
  if (!extension_permise(nom_propre, EXTENSIONS_OUVRABLES)) return false;
  const std::string extension = minuscules_ascii(nom_propre.substr(nom_propre.rfind('.') + 1));
  if (extension == "pdf") return octets.starts_with("%PDF-");
  // A CSV or a calendar is UTF-8 text: no NUL byte, nothing a program could be.
  return octets.find('\0') == std::string_view::npos && utf8_valide(octets) == octets;
}

Resultat enregistrer_fichier_local(const std::filesystem::path& dossier, std::string_view nom_fichier,
                                   std::string_view contenu_base64, bool ouvrir_apres, const Ouvreurs& ouvreurs) {
  const std::string nom_propre = nettoyer_nom_dossier(nom_fichier, REPLI_FICHIER);
  // Checked before touching the disk: a refused name or bad content creates nothing.
  if (!extension_permise(nom_propre, EXTENSIONS_ENREGISTRABLES)) {
    return Resultat::erreur(std::string(ERREUR_TYPE_FICHIER) + nom_propre + std::string(SUITE_ERREUR_TYPE_FICHIER));
  }
  const auto octets = decoder_base64(contenu_base64);
  if (!octets) return Resultat::erreur(std::string(ERREUR_BASE64));

  std::error_code ec;
  std::filesystem::create_directories(dossier, ec);
  if (ec) return Resultat::erreur("Création dossier impossible : " + ec.message());

  // Write beside the target, then rename over it: an existing file is either
  // replaced whole or left as it was.
  const std::filesystem::path cible = dossier / nom_propre;
  const std::filesystem::path temporaire = dossier / ("." + nom_propre + ".okapix-tmp");
  {
    std::unique_ptr<std::FILE, FermerFichier> f(platform::ouvrir_en_ecriture(temporaire));
    if (!f) return Resultat::erreur("Écriture fichier impossible : " + erreur_systeme(errno));
    const bool ecrit = std::fwrite(octets->data(), 1, octets->size(), f.get()) == octets->size();
    const int erreur_ecriture = errno;
    const bool ferme = std::fclose(f.release()) == 0;
    if (!ecrit || !ferme) {
      const int code = ecrit ? errno : erreur_ecriture;
      std::filesystem::remove(temporaire, ec);
      return Resultat::erreur("Écriture fichier impossible : " + erreur_systeme(code));
    }
  }
  std::filesystem::rename(temporaire, cible, ec);
  if (ec) {
    std::error_code ignore;
    std::filesystem::remove(temporaire, ignore);
    return Resultat::erreur("Écriture fichier impossible : " + ec.message());
  }

  if (ouvrir_apres && ouvreurs.fichier && document_ouvrable(nom_propre, *octets)) (void)ouvreurs.fichier(cible);
  return Resultat::texte(utf8_valide(texte_chemin(cible)));
}

bool adresse_autorisee(std::string_view url, std::span<const std::string> prefixes) {
  for (const auto& prefixe : prefixes) {
    if (!prefixe.empty() && url.starts_with(prefixe)) return true;
  }
  return false;
}

Resultat ouvrir_url_externe(std::string_view url, std::span<const std::string> prefixes,
                                 const Ouvreurs& ouvreurs) {
  if (!adresse_autorisee(url, prefixes)) return Resultat::erreur(std::string(ERREUR_ADRESSE_REFUSEE));
  if (!ouvreurs.adresse) return Resultat::erreur("Ouverture externe impossible : aucun programme disponible");
  if (const auto erreur = ouvreurs.adresse(std::string(url))) {
    return Resultat::erreur("Ouverture externe impossible : " + *erreur);
  }
  return Resultat::rien();
}

}  // namespace okapix::host
