// The rules of an update download that are the same on every system: names
// and signatures are chosen by the system asked for, not the one running.
#include "host/base/texte.hpp"
#include "host/platform/mises_a_jour.hpp"

namespace okapix::platform {

std::string_view nom_plateforme(Systeme systeme) { return systeme == Systeme::Windows ? "windows" : "linux"; }

std::string_view nom_installeur_defaut(Systeme systeme) {
  return systeme == Systeme::Windows ? "okapix-update-setup.exe" : "okapix-folkora-update";
}

std::string nom_installeur(std::string nom_nettoye, Systeme systeme) {
  const bool finit_par_exe =
      nom_nettoye.size() >= 4 && host::minuscules_ascii(std::string_view(nom_nettoye).substr(nom_nettoye.size() - 4)) == ".exe";
  if (systeme == Systeme::Windows && !finit_par_exe) nom_nettoye += ".exe";
  return nom_nettoye;
}

bool signature_executable_valide(std::string_view debut, Systeme systeme) {
  return systeme == Systeme::Windows ? debut.starts_with("MZ") : debut.starts_with("\x7f" "ELF");
}

Methode methode_pour(const std::filesystem::path& programme, bool dossier_inscriptible) {
  const std::string chemin = programme.lexically_normal().string();
  if (chemin.starts_with("/usr/") || !dossier_inscriptible) return Methode::PaquetDebian;
  return Methode::RemplacerProgramme;
}

std::string nom_paquet_debian(std::string nom_nettoye) {
  if (nom_nettoye.empty()) return std::string(NOM_PAQUET_DEBIAN_DEFAUT);
  const std::string fin = nom_nettoye.size() >= 4 ? host::minuscules_ascii(nom_nettoye.substr(nom_nettoye.size() - 4))
                                                  : std::string();
  if (fin != ".deb") nom_nettoye += ".deb";
  return nom_nettoye;
}

bool signature_paquet_debian(std::string_view debut) { return debut.starts_with("!<arch>\ndebian-binary"); }

std::optional<std::string> verifier_programme(const FichierProgramme& programme) {
  if (programme.chemin.empty()) return std::string("programme ouvert introuvable");
  const auto actuel = identifier_fichier(programme.chemin);
  const auto* fichier = std::get_if<FichierProgramme>(&actuel);
  if (fichier == nullptr || fichier->appareil != programme.appareil || fichier->noeud != programme.noeud) {
    return "« " + programme.chemin.string() +
           " » ne désigne plus le programme ouvert (remplacé, déplacé ou supprimé depuis)";
  }
  return std::nullopt;
}

}  // namespace okapix::platform
