#include "host/http/serveur.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace okapix::http {

namespace {

using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

std::string erreur_systeme(int code) { return std::generic_category().message(code); }

// Milliseconds left before `echeance`, rounded up; 0 once it has passed.
std::chrono::milliseconds reste_avant(Horloge::time_point echeance) {
  const auto reste = std::chrono::ceil<std::chrono::milliseconds>(echeance - Horloge::now());
  return std::max(reste, 0ms);
}

// Sends all of `octets` before `echeance`, each wait for room at most
// `delai`; false when the client stopped taking them in time or the
// connection failed. Waiting for room first, then sending what fits, means a
// client that reads a byte now and then cannot hold the thread past the
// deadline.
bool envoyer_tout(int fd, std::string_view octets, bool encore, Horloge::time_point echeance,
                  std::chrono::milliseconds delai) {
  const int drapeaux = MSG_NOSIGNAL | MSG_DONTWAIT | (encore ? MSG_MORE : 0);
  while (!octets.empty()) {
    const auto reste = reste_avant(echeance);
    if (reste.count() <= 0) return false;
    pollfd attente{fd, POLLOUT, 0};
    const int pret = ::poll(&attente, 1, static_cast<int>(std::min(reste, delai).count()));
    if (pret < 0 && errno == EINTR) continue;
    if (pret <= 0) return false;
    const ssize_t n = ::send(fd, octets.data(), octets.size(), drapeaux);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// False when the answer could not be sent whole in time.
bool ecrire_reponse(int fd, const ReponseHttp& reponse, const Limites& limites) {
  const auto echeance = Horloge::now() + limites.delai_envoi;
  const auto envoyer = [&](std::string_view octets, bool encore) {
    return envoyer_tout(fd, octets, encore, echeance, limites.delai_lecture);
  };
  const bool corps = !reponse.tete_seule && reponse.statut != 304 && reponse.longueur() > 0;
  if (!envoyer(entete_reponse(reponse), corps)) return false;
  if (!corps) return true;
  if (reponse.morceaux.empty()) return envoyer(reponse.corps, false);
  for (std::size_t i = 0; i < reponse.morceaux.size(); ++i) {
    if (!envoyer(reponse.morceaux[i]->texte(), i + 1 < reponse.morceaux.size())) return false;
  }
  return true;
}

void poser_delai_lecture(int fd, std::chrono::milliseconds delai) {
  const auto ms = std::max<std::int64_t>(1, delai.count());
  const timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// One read of at most TAILLE_LECTURE bytes, waiting at most `delai` and never
// past `echeance`; false at end of stream, error, time-out or deadline.
bool lire_morceau(int fd, std::string& tampon, Horloge::time_point echeance, std::chrono::milliseconds delai) {
  std::array<char, TAILLE_LECTURE> morceau;
  for (;;) {
    const auto reste = reste_avant(echeance);
    if (reste.count() <= 0) return false;
    poser_delai_lecture(fd, std::min(reste, delai));
    const ssize_t n = ::recv(fd, morceau.data(), morceau.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    tampon.append(morceau.data(), static_cast<std::size_t>(n));
    return true;
  }
}

// The request with its body, or nothing when the connection is to be closed unanswered.
std::optional<Requete> lire_requete(int fd, const Limites& limites) {
  // One deadline for the whole head and one for the whole body: a client
  // dripping bytes cannot hold the thread longer than that, whatever the
  // per-read time-out.
  const auto echeance_tete = Horloge::now() + limites.delai_tete;
  std::string tampon;
  std::optional<std::size_t> fin;
  while (!(fin = fin_tete(tampon))) {
    if (tampon.size() > TAILLE_MAX_TETE) return std::nullopt;
    if (!lire_morceau(fd, tampon, echeance_tete, limites.delai_lecture)) return std::nullopt;
  }
  auto requete = analyser_tete(std::string_view(tampon).substr(0, *fin));
  if (!requete) return std::nullopt;
  requete->corps = tampon.substr(*fin + 4);
  const auto echeance_corps = Horloge::now() + limites.delai_corps;
  while (requete->corps.size() < requete->longueur_contenu &&
         lire_morceau(fd, requete->corps, echeance_corps, limites.delai_lecture)) {
  }
  if (requete->corps.size() > requete->longueur_contenu) requete->corps.resize(requete->longueur_contenu);
  return requete;
}

// Drops what is still queued for the client and resets the connection at
// close, instead of leaving the system to trickle it out.
void abandonner(int fd) {
  const linger immediat{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediat, sizeof immediat);
}

void traiter_connexion(const Descripteur& connexion, std::string adresse, const Gestionnaire& gerer,
                       const Limites& limites) {
  const int fd = connexion.get();
  const int drapeaux = ::fcntl(fd, F_GETFL, 0);
  if (drapeaux >= 0) ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK);
  auto requete = lire_requete(fd, limites);
  if (!requete) return;
  requete->adresse_source = std::move(adresse);
  if (!ecrire_reponse(fd, preparer_envoi(*requete, gerer(*requete)), limites)) abandonner(fd);
}

// The short 503 answer; never waits on a client that does not read.
void refuser_sature(int fd) {
  const std::string corps(TEXTE_SATURE);
  const std::string reponse = entete_reponse(503, TYPE_TEXTE_UTF8, corps.size()) + corps;
  (void)::send(fd, reponse.data(), reponse.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The peer's IP address as text: dotted IPv4 or IPv6; empty for any other family.
std::string texte_adresse(const sockaddr_storage& pair) {
  std::array<char, INET6_ADDRSTRLEN> texte{};
  const void* octets = nullptr;
  if (pair.ss_family == AF_INET) octets = &reinterpret_cast<const sockaddr_in&>(pair).sin_addr;
  else if (pair.ss_family == AF_INET6) octets = &reinterpret_cast<const sockaddr_in6&>(pair).sin6_addr;
  if (octets == nullptr || ::inet_ntop(pair.ss_family, octets, texte.data(), texte.size()) == nullptr) return {};
  return texte.data();
}

// Connections being served, in all and by peer address.
class Occupation {
 public:
  // Counts one more connection from `adresse` unless that passes a limit.
  bool prendre(const std::string& adresse, const Limites& limites) {
    const std::lock_guard<std::mutex> garde(verrou_);
    std::size_t& de_l_adresse = par_adresse_[adresse];
    if (limites.connexions_max > 0 &&
        (total_ >= limites.connexions_max || de_l_adresse >= limites.part_par_adresse())) {
      if (de_l_adresse == 0) par_adresse_.erase(adresse);
      return false;
    }
    ++total_;
    ++de_l_adresse;
    return true;
  }
  void rendre(const std::string& adresse) {
    const std::lock_guard<std::mutex> garde(verrou_);
    --total_;
    const auto it = par_adresse_.find(adresse);
    if (it != par_adresse_.end() && --it->second == 0) par_adresse_.erase(it);
  }

 private:
  std::mutex verrou_;
  std::size_t total_ = 0;
  std::map<std::string, std::size_t> par_adresse_;
};

// One place taken in the occupation, given back when the connection ends.
class Place {
 public:
  Place(std::shared_ptr<Occupation> occupation, std::string adresse)
      : occupation_(std::move(occupation)), adresse_(std::move(adresse)) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() { occupation_->rendre(adresse_); }

 private:
  std::shared_ptr<Occupation> occupation_;
  std::string adresse_;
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
  auto occupation = std::make_shared<Occupation>();
  while (continuer()) {
    pollfd attente{ecoute.get(), POLLIN, 0};
    const int pret = ::poll(&attente, 1, 30);
    if (pret == 0 || (pret < 0 && errno == EINTR)) continue;
    if (pret < 0) {
      std::this_thread::sleep_for(60ms);
      continue;
    }
    sockaddr_storage pair{};
    socklen_t taille = sizeof pair;
    Descripteur connexion(::accept4(ecoute.get(), reinterpret_cast<sockaddr*>(&pair), &taille, SOCK_CLOEXEC));
    if (connexion.get() < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) std::this_thread::sleep_for(60ms);
      continue;
    }
    std::string adresse = texte_adresse(pair);
    if (!occupation->prendre(adresse, limites)) {
      refuser_sature(connexion.get());
      continue;  // closed with its owner
    }
    auto place = std::make_shared<Place>(occupation, adresse);
    try {
      std::thread([connexion = std::move(connexion), adresse = std::move(adresse), gerer, limites,
                   place = std::move(place)]() mutable {
        try {
          traiter_connexion(connexion, std::move(adresse), *gerer, limites);
        } catch (...) {
          // Nothing may escape a connection thread.
        }
        // The place is free before the client sees the connection end.
        place.reset();
        connexion = Descripteur();
      }).detach();
    } catch (...) {
      // No thread for it: this connection only is dropped (closed with its
      // owner, its place given back with the last handle on it).
    }
  }
}

}  // namespace okapix::http
