#include "host/platform/mises_a_jour.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace okapix::platform {

namespace {

std::string erreur_systeme() { return std::strerror(errno); }

struct LibererTexte {
  void operator()(gchar* t) const { g_free(t); }
};
struct LibererErreur {
  void operator()(GError* e) const { g_error_free(e); }
};

// Closes the descriptor it holds on every path out.
class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the failure a late write may only show here.
  bool fermer() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool tout_ecrire(int fd, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t n = ::write(fd, octets.data(), octets.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `contenu` to a new file beside `cible`, executable and flushed to
// disk, then renames it over `cible`: readers see the old program or the whole
// new one, never a part. The new file's identity, or the error text with
// nothing left behind.
std::variant<FichierProgramme, std::string> remplacer_atomiquement(std::string_view contenu,
                                                                   const std::filesystem::path& cible) {
  std::random_device alea;
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "." + string&&.
  std::string nom_temporaire = ".";
  nom_temporaire += cible.filename().string();
  nom_temporaire += ".maj-";
  nom_temporaire += std::to_string(alea());
  const std::filesystem::path temporaire = cible.parent_path() / nom_temporaire;
  Descripteur fd(::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755));
  if (fd.get() < 0) return erreur_systeme();
  struct stat nouveau {};
  bool ok = tout_ecrire(fd.get(), contenu) && ::fchmod(fd.get(), 0755) == 0 && ::fsync(fd.get()) == 0 &&
            ::fstat(fd.get(), &nouveau) == 0;
  std::string erreur = ok ? std::string() : erreur_systeme();
  if (!fd.fermer() && ok) {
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
  // The rename itself survives a power cut only once the folder is flushed.
  Descripteur dossier(::open(cible.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dossier.get() >= 0) ::fsync(dossier.get());
  return FichierProgramme{cible, static_cast<std::uint64_t>(nouveau.st_dev), static_cast<std::uint64_t>(nouveau.st_ino)};
}

}  // namespace

Methode methode_installation(const FichierProgramme& programme) {
  const bool inscriptible = ::access(programme.chemin.parent_path().c_str(), W_OK) == 0 &&
                            ::access(programme.chemin.c_str(), W_OK) == 0;
  return methode_pour(programme.chemin, inscriptible);
}

std::optional<std::string> verifier_paquet_debian(const std::filesystem::path& fichier, std::string_view paquet,
                                                  std::string_view version) {
  // No shell: the path goes to dpkg-deb as one argument.
  std::array<std::string, 5> mots{"dpkg-deb", "--field", fichier.string(), "Package", "Version"};
  std::array<char*, 6> arguments{};
  for (std::size_t i = 0; i < mots.size(); ++i) arguments[i] = mots[i].data();
  gchar* sortie_brute = nullptr;
  gchar* erreurs_brutes = nullptr;
  gint statut = 0;
  GError* erreur_brute = nullptr;
  const gboolean lance = g_spawn_sync(nullptr, arguments.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                      &sortie_brute, &erreurs_brutes, &statut, &erreur_brute);
  std::unique_ptr<gchar, LibererTexte> sortie(sortie_brute);
  std::unique_ptr<gchar, LibererTexte> erreurs(erreurs_brutes);
  std::unique_ptr<GError, LibererErreur> erreur(erreur_brute);
  if (!lance) return "dpkg-deb introuvable (" + std::string(erreur ? erreur->message : "erreur inconnue") + ")";
  if (!g_spawn_check_wait_status(statut, nullptr)) return std::string("ce n'est pas un paquet Debian lisible");
  std::string lu_paquet;
  std::string lu_version;
  std::string_view reste = sortie ? std::string_view(sortie.get()) : std::string_view();
  while (!reste.empty()) {
    const std::size_t fin = reste.find('\n');
    const std::string_view ligne = reste.substr(0, fin);
    reste.remove_prefix(fin == std::string_view::npos ? reste.size() : fin + 1);
    if (ligne.starts_with("Package: ")) lu_paquet = ligne.substr(9);
    else if (ligne.starts_with("Version: ")) lu_version = ligne.substr(9);
  }
  if (lu_paquet != paquet) return "ce paquet est « " + lu_paquet + " », pas « " + std::string(paquet) + " »";
  if (lu_version != version) {
    return "ce paquet est en version « " + lu_version + " », le manifeste annonce « " + std::string(version) + " »";
  }
  return std::nullopt;
}

std::filesystem::path dossier_mises_a_jour() {
  const char* local = std::getenv("LOCALAPPDATA");
  const std::filesystem::path base =
      local != nullptr && *local != '\0' ? std::filesystem::path(local) : std::filesystem::path(g_get_user_data_dir());
  return base / "OKAPIX" / "updates";
}

std::variant<FichierProgramme, std::string> identifier_fichier(const std::filesystem::path& chemin) {
  struct stat s {};
  if (::stat(chemin.c_str(), &s) != 0) return erreur_systeme();
  return FichierProgramme{chemin, static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
}

std::variant<FichierProgramme, std::string> programme_courant() {
  std::error_code ec;
  const auto chemin = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "chemin du programme illisible : " + ec.message();
  // /proc/self/exe itself reaches the running file even when its name is gone.
  const auto ouvert = identifier_fichier("/proc/self/exe");
  if (const auto* erreur = std::get_if<std::string>(&ouvert)) return "programme ouvert introuvable : " + *erreur;
  FichierProgramme programme = std::get<FichierProgramme>(ouvert);
  programme.chemin = chemin;
  if (auto refus = verifier_programme(programme)) return *refus;
  return programme;
}

std::FILE* creer_fichier_exclusif(const std::filesystem::path& chemin) {
  // "x": O_CREAT | O_EXCL, which also refuses a symbolic link left at the path.
  return std::fopen(chemin.c_str(), "wbx");
}

std::variant<Installation, std::string> installer_telechargement(const std::filesystem::path&,
                                                                 std::string_view contenu,
                                                                 FichierProgramme& programme) {
  if (auto refus = verifier_programme(programme)) return *refus;
  auto nouveau = remplacer_atomiquement(contenu, programme.chemin);
  if (auto* erreur = std::get_if<std::string>(&nouveau)) return std::move(*erreur);
  programme = std::get<FichierProgramme>(std::move(nouveau));
  return Installation{programme.chemin, true, false};
}

}  // namespace okapix::platform
