#include "host/platform/serveur_navigateur.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include "host/assets/asset_table.hpp"

namespace okapix::platform {

namespace {

constexpr std::size_t TAILLE_MAX_TETE = 16 * 1024;
constexpr int CONNEXIONS_MAX = 32;

class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  Descripteur(Descripteur&& autre) noexcept : fd_(autre.fd_) { autre.fd_ = -1; }
  int get() const { return fd_; }

 private:
  int fd_;
};

ReponseHttp erreur(int statut, std::string raison) {
  ReponseHttp r;
  r.statut = statut;
  r.raison = std::move(raison);
  r.type = "text/plain; charset=utf-8";
  r.corps = r.raison + "\n";
  return r;
}

void envoyer_tout(int fd, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t n = ::send(fd, octets.data(), octets.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
}

void servir_connexion(Descripteur connexion) {
  timeval delai{5, 0};
  ::setsockopt(connexion.get(), SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
  ::setsockopt(connexion.get(), SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);
  std::string tete;
  char tampon[4096];
  while (tete.find("\r\n\r\n") == std::string::npos && tete.size() < TAILLE_MAX_TETE) {
    const ssize_t n = ::recv(connexion.get(), tampon, sizeof tampon, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    tete.append(tampon, static_cast<std::size_t>(n));
  }
  ReponseHttp reponse;
  const auto fin_ligne = tete.find("\r\n");
  const auto espace1 = tete.find(' ');
  const auto espace2 = espace1 == std::string::npos ? std::string::npos : tete.find(' ', espace1 + 1);
  if (fin_ligne == std::string::npos || espace2 == std::string::npos || espace2 > fin_ligne) {
    reponse = erreur(400, "Bad Request");
  } else {
    reponse = repondre_requete(std::string_view(tete).substr(0, espace1),
                               std::string_view(tete).substr(espace1 + 1, espace2 - espace1 - 1));
  }
  envoyer_tout(connexion.get(), serialiser_reponse(reponse));
}

}  // namespace

ReponseHttp repondre_requete(std::string_view methode, std::string_view cible) {
  if (methode != "GET" && methode != "HEAD") return erreur(405, "Method Not Allowed");
  const auto fin_chemin = cible.find_first_of("?#");
  const std::string_view chemin = cible.substr(0, fin_chemin);
  if (chemin.empty() || chemin.front() != '/') return erreur(400, "Bad Request");
  const auto cle = host::resoudre_chemin(chemin);
  if (!cle) return erreur(404, "Not Found");
  auto contenu = host::lire_ressource(*cle);
  if (!contenu) return erreur(500, "Internal Server Error");
  ReponseHttp r;
  r.type = std::string(host::type_contenu(*cle));
  r.corps = std::move(*contenu);
  r.tete_seule = methode == "HEAD";
  return r;
}

std::string serialiser_reponse(const ReponseHttp& reponse) {
  std::string sortie = "HTTP/1.1 " + std::to_string(reponse.statut) + " " + reponse.raison + "\r\n";
  sortie += "Content-Type: " + reponse.type + "\r\n";
  sortie += "Content-Length: " + std::to_string(reponse.corps.size()) + "\r\n";
  sortie += "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
  if (!reponse.tete_seule) sortie += reponse.corps;
  return sortie;
}

std::string servir_interface(std::uint16_t port) {
  Descripteur ecoute(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (ecoute.get() < 0) return std::strerror(errno);
  const int un = 1;
  ::setsockopt(ecoute.get(), SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never another interface
  if (::bind(ecoute.get(), reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) return std::strerror(errno);
  if (::listen(ecoute.get(), 16) != 0) return std::strerror(errno);
  socklen_t longueur = sizeof adresse;
  ::getsockname(ecoute.get(), reinterpret_cast<sockaddr*>(&adresse), &longueur);
  std::cout << "Interface servie sur http://127.0.0.1:" << ntohs(adresse.sin_port) << "/ (Ctrl+C pour arrêter)"
            << std::endl;

  static std::atomic<int> actives{0};
  for (;;) {
    const int fd = ::accept4(ecoute.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return std::strerror(errno);
    }
    Descripteur connexion(fd);
    if (actives.load() >= CONNEXIONS_MAX) continue;  // closes it: too many at once
    ++actives;
    std::thread([c = std::move(connexion)]() mutable {
      servir_connexion(std::move(c));
      --actives;
    }).detach();
  }
}

}  // namespace okapix::platform
