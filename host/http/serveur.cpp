#include "host/http/serveur.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>

namespace okapix::http {

namespace {

using namespace std::chrono_literals;

std::string erreur_systeme(int code) { return std::generic_category().message(code); }

void envoyer_tout(int fd, std::string_view octets, bool encore) {
  const int drapeaux = MSG_NOSIGNAL | (encore ? MSG_MORE : 0);
  while (!octets.empty()) {
    const ssize_t n = ::send(fd, octets.data(), octets.size(), drapeaux);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // write errors are ignored; the connection closes anyway
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ecrire_reponse(int fd, const ReponseHttp& reponse) {
  const bool corps = !reponse.tete_seule && reponse.statut != 304 && reponse.longueur() > 0;
  envoyer_tout(fd, entete_reponse(reponse), corps);
  if (!corps) return;
  if (reponse.morceaux.empty()) {
    envoyer_tout(fd, reponse.corps, false);
    return;
  }
  for (std::size_t i = 0; i < reponse.morceaux.size(); ++i) {
    envoyer_tout(fd, reponse.morceaux[i]->texte(), i + 1 < reponse.morceaux.size());
  }
}

// One read of at most TAILLE_LECTURE bytes; false at end of stream, error or time-out.
bool lire_morceau(int fd, std::string& tampon) {
  std::array<char, TAILLE_LECTURE> morceau;
  for (;;) {
    const ssize_t n = ::recv(fd, morceau.data(), morceau.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    tampon.append(morceau.data(), static_cast<std::size_t>(n));
    return true;
  }
}

void poser_delai_lecture(int fd, std::chrono::milliseconds delai) {
  const auto ms = std::max<std::int64_t>(1, delai.count());
  const timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// The request with its body, or nothing when the connection is to be closed unanswered.
std::optional<Requete> lire_requete(int fd, const Limites& limites) {
  // One deadline for the whole head: a client dripping bytes cannot hold the
  // thread longer than that, whatever the per-read time-out.
  const auto echeance = std::chrono::steady_clock::now() + limites.delai_tete;
  std::string tampon;
  std::optional<std::size_t> fin;
  while (!(fin = fin_tete(tampon))) {
    if (tampon.size() > TAILLE_MAX_TETE) return std::nullopt;
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(echeance - std::chrono::steady_clock::now());
    if (reste.count() <= 0) return std::nullopt;
    poser_delai_lecture(fd, std::min(reste, limites.delai_lecture));
    if (!lire_morceau(fd, tampon)) return std::nullopt;
  }
  poser_delai_lecture(fd, limites.delai_lecture);
  auto requete = analyser_tete(std::string_view(tampon).substr(0, *fin));
  if (!requete) return std::nullopt;
  requete->corps = tampon.substr(*fin + 4);
  while (requete->corps.size() < requete->longueur_contenu && lire_morceau(fd, requete->corps)) {
  }
  if (requete->corps.size() > requete->longueur_contenu) requete->corps.resize(requete->longueur_contenu);
  return requete;
}

void traiter_connexion(const Descripteur& connexion, const Gestionnaire& gerer, const Limites& limites) {
  const int fd = connexion.get();
  const int drapeaux = ::fcntl(fd, F_GETFL, 0);
  if (drapeaux >= 0) ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK);
  const auto ms = limites.delai_lecture.count();
  const timeval delai{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);
  const auto requete = lire_requete(fd, limites);
  if (!requete) return;
  ecrire_reponse(fd, preparer_envoi(*requete, gerer(*requete)));
}

// The short 503 answer; never waits on a client that does not read.
void refuser_sature(int fd) {
  const std::string corps(TEXTE_SATURE);
  const std::string reponse = entete_reponse(503, "text/plain; charset=utf-8", corps.size()) + corps;
  (void)::send(fd, reponse.data(), reponse.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Counts a connection in for as long as it lives.
class Place {
 public:
  explicit Place(std::shared_ptr<std::atomic<std::size_t>> actives) : actives_(std::move(actives)) { ++*actives_; }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() { --*actives_; }

 private:
  std::shared_ptr<std::atomic<std::size_t>> actives_;
};

}  // namespace

Descripteur& Descripteur::operator=(Descripteur&& autre) noexcept {
  if (this != &autre) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(autre.fd_, -1);
  }
  return *this;
}

Descripteur::~Descripteur() {
  if (fd_ >= 0) ::close(fd_);
}

std::variant<Ecoute, std::string> ouvrir_ecoute(const std::string& adresse, int premier_port, int essais,
                                                bool repli_systeme, std::string_view prefixe_echec) {
  sockaddr_in cible{};
  cible.sin_family = AF_INET;
  if (::inet_pton(AF_INET, adresse.c_str(), &cible.sin_addr) != 1) cible.sin_addr.s_addr = htonl(INADDR_ANY);

  const auto lier = [&](int numero) -> int {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -errno;
    // Lets a restart take its port back while closed connections linger in
    // TIME_WAIT; two listeners on one port are still refused.
    const int oui = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    cible.sin_port = htons(static_cast<std::uint16_t>(numero));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&cible), sizeof cible) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      const int erreur = errno;
      ::close(fd);
      return -erreur;
    }
    return fd;
  };

  const int fin = std::min(premier_port + std::max(essais, 1), 65536);
  int fd = -1;
  for (int numero = premier_port; numero < fin && fd < 0; ++numero) fd = lier(numero);
  if (fd < 0 && repli_systeme) fd = lier(0);
  if (fd < 0) return std::string(prefixe_echec) + " : " + erreur_systeme(-fd);

  Descripteur ecouteur(fd);
  sockaddr_in liee{};
  socklen_t taille = sizeof liee;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&liee), &taille) != 0) {
    return "Adresse locale indisponible : " + erreur_systeme(errno);
  }
  const int drapeaux = ::fcntl(fd, F_GETFL, 0);
  if (drapeaux < 0 || ::fcntl(fd, F_SETFL, drapeaux | O_NONBLOCK) != 0) {
    return "Configuration socket impossible : " + erreur_systeme(errno);
  }
  return Ecoute{std::move(ecouteur), ntohs(liee.sin_port)};
}

void servir(Descripteur ecoute, const std::function<bool()>& continuer, std::shared_ptr<const Gestionnaire> gerer,
            const Limites& limites) {
  auto actives = std::make_shared<std::atomic<std::size_t>>(0);
  while (continuer()) {
    pollfd attente{ecoute.get(), POLLIN, 0};
    const int pret = ::poll(&attente, 1, 30);
    if (pret == 0 || (pret < 0 && errno == EINTR)) continue;
    if (pret < 0) {
      std::this_thread::sleep_for(60ms);
      continue;
    }
    Descripteur connexion(::accept4(ecoute.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connexion.get() < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) std::this_thread::sleep_for(60ms);
      continue;
    }
    if (limites.connexions_max > 0 && actives->load() >= limites.connexions_max) {
      refuser_sature(connexion.get());
      continue;  // closed with its owner
    }
    try {
      std::thread([connexion = std::move(connexion), gerer, limites, place = std::make_shared<Place>(actives)]() mutable {
        try {
          traiter_connexion(connexion, *gerer, limites);
        } catch (...) {
          // Nothing may escape a connection thread.
        }
        // The slot is free before the client sees the connection end.
        place.reset();
        connexion = Descripteur();
      }).detach();
    } catch (...) {
      // No thread for it: this connection only is dropped (closed with its owner).
    }
  }
}

}  // namespace okapix::http
