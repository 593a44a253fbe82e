#include "host/platform/mises_a_jour.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

namespace okapix::platform {

namespace {

std::string erreur_systeme() { return std::strerror(errno); }

bool finit_par_exe(std::string_view nom) {
  if (nom.size() < 4) return false;
  std::string fin(nom.substr(nom.size() - 4));
  for (char& c : fin) c = static_cast<char>(g_ascii_tolower(c));
  return fin == ".exe";
}

// Writes `source` to a new file beside `cible`, flushed to disk, then renames it
// over `cible`: readers see the old program or the whole new one, never a part.
std::optional<std::string> remplacer_atomiquement(const std::filesystem::path& source,
                                                  const std::filesystem::path& cible) {
  std::ifstream entree(source, std::ios::binary);
  if (!entree) return "lecture de " + source.string() + " : " + erreur_systeme();
  std::random_device alea;
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "." + string&&.
  std::string nom_temporaire = ".";
  nom_temporaire += cible.filename().string();
  nom_temporaire += ".maj-";
  nom_temporaire += std::to_string(alea());
  const std::filesystem::path temporaire = cible.parent_path() / nom_temporaire;
  const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
  if (fd < 0) return erreur_systeme();
  bool ok = true;
  char tampon[65536];
  while (ok && entree) {
    entree.read(tampon, sizeof tampon);
    std::streamsize lus = entree.gcount();
    const char* p = tampon;
    while (ok && lus > 0) {
      const ssize_t n = ::write(fd, p, static_cast<std::size_t>(lus));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else {
        p += n;
        lus -= n;
      }
    }
  }
  std::string erreur = ok ? std::string() : erreur_systeme();
  if (ok && entree.bad()) {
    ok = false;
    erreur = "lecture interrompue";
  }
  if (ok && (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0)) {
    ok = false;
    erreur = erreur_systeme();
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    erreur = erreur_systeme();
  }
  if (ok && ::rename(temporaire.c_str(), cible.c_str()) != 0) {
    ok = false;
    erreur = erreur_systeme();
  }
  if (!ok) {
    ::unlink(temporaire.c_str());
    return erreur;
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path dossier_mises_a_jour() {
  const char* local = std::getenv("LOCALAPPDATA");
  const std::filesystem::path base =
      local != nullptr && *local != '\0' ? std::filesystem::path(local) : std::filesystem::path(g_get_user_data_dir());
  return base / "OKAPIX" / "updates";
}

std::string_view nom_installeur_defaut(Systeme systeme) {
  return systeme == Systeme::Windows ? "okapix-update-setup.exe" : "okapix-folkora-update";
}

std::string nom_installeur(std::string nom_nettoye, Systeme systeme) {
  if (systeme == Systeme::Windows && !finit_par_exe(nom_nettoye)) nom_nettoye += ".exe";
  return nom_nettoye;
}

bool signature_executable_valide(std::string_view debut, Systeme systeme) {
  return systeme == Systeme::Windows ? debut.starts_with("MZ") : debut.starts_with("\x7f" "ELF");
}

std::filesystem::path chemin_programme_courant() {
  std::error_code ec;
  auto chemin = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : chemin;
}

std::variant<Installation, std::string> installer_telechargement(const std::filesystem::path& fichier,
                                                                 const std::filesystem::path& programme) {
  if (::chmod(fichier.c_str(), 0755) != 0) return erreur_systeme();
  if (programme.empty()) return std::string("programme en cours introuvable");
  if (auto erreur = remplacer_atomiquement(fichier, programme)) return *erreur;
  return Installation{programme, true};
}

}  // namespace okapix::platform
