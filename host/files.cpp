#include "host/files.hpp"


namespace okapix::host {

namespace {
bool caractere_permis(unsigned char c) {
  const bool lettre_ou_chiffre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  return lettre_ou_chiffre || c == ' ' || c == '_' || c == '-' || c == '.';
}
bool est_blanc(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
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
  while (debut < fin && est_blanc(static_cast<unsigned char>(propre[debut]))) ++debut;
  while (fin > debut && est_blanc(static_cast<unsigned char>(propre[fin - 1]))) --fin;
  while (debut < fin && propre[debut] == '.') ++debut;
  while (fin > debut && propre[fin - 1] == '.') --fin;
  std::string resultat = propre.substr(debut, fin - debut);
  if (resultat.empty() || resultat.find("..") != std::string::npos) return std::string(repli);
  return resultat;
}

}  // namespace okapix::host
