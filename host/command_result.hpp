#pragma once
// What a native command answers the page: a text, nothing (null), or a French
// error text. Errors are values: nothing thrown ever crosses the bridge.
#include <optional>
#include <string>
#include <utility>

namespace okapix::host {

class CommandResult {
 public:
  static CommandResult texte(std::string valeur) { return CommandResult(Kind::Texte, std::move(valeur)); }
  static CommandResult rien() { return CommandResult(Kind::Rien, {}); }
  static CommandResult erreur(std::string message) { return CommandResult(Kind::Erreur, std::move(message)); }

  bool est_erreur() const { return kind_ == Kind::Erreur; }
  bool est_rien() const { return kind_ == Kind::Rien; }
  bool est_texte() const { return kind_ == Kind::Texte; }
  // The text result, or the error message when est_erreur().
  const std::string& valeur() const { return valeur_; }

 private:
  enum class Kind { Texte, Rien, Erreur };
  CommandResult(Kind kind, std::string valeur) : kind_(kind), valeur_(std::move(valeur)) {}
  Kind kind_;
  std::string valeur_;
};

}  // namespace okapix::host
