#pragma once
// The one result type of the host's fallible operations: a text, nothing, or
// a French error text. Errors are values: nothing thrown ever crosses the
// bridge, and the same value goes from the files, the LAN server and the
// commands up to the page.
#include <string>
#include <utility>

namespace okapix::host {

class Resultat {
 public:
  static Resultat texte(std::string valeur) { return Resultat(Kind::Texte, std::move(valeur)); }
  static Resultat rien() { return Resultat(Kind::Rien, {}); }
  static Resultat erreur(std::string message) { return Resultat(Kind::Erreur, std::move(message)); }

  bool est_erreur() const { return kind_ == Kind::Erreur; }
  bool est_rien() const { return kind_ == Kind::Rien; }
  bool est_texte() const { return kind_ == Kind::Texte; }
  // The text result, or the error message when est_erreur().
  const std::string& valeur() const { return valeur_; }

 private:
  enum class Kind { Texte, Rien, Erreur };
  Resultat(Kind kind, std::string valeur) : kind_(kind), valeur_(std::move(valeur)) {}
  Kind kind_;
  std::string valeur_;
};

}  // namespace okapix::host
