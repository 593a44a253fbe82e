#include "host/lan/server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/lan/api.hpp"
#include "host/lan/http.hpp"

namespace okapix::lan {

namespace {

using namespace std::chrono_literals;

std::string erreur_systeme(int code) { return std::generic_category().message(code); }

class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int liberer() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

void envoyer_tout(int fd, std::string_view octets, bool encore) {
  const int drapeaux = MSG_NOSIGNAL | (encore ? MSG_MORE : 0);
  while (!octets.empty()) {
    const ssize_t n = ::send(fd, octets.data(), octets.size(), drapeaux);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // write errors are ignored; the connection closes anyway
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ecrire_reponse(int fd, int statut, std::string_view type, std::string_view corps, bool avec_corps) {
  const bool suite = avec_corps && !corps.empty();
  envoyer_tout(fd, entete_reponse(statut, type, corps.size()), suite);
  if (suite) envoyer_tout(fd, corps, false);
}

void repondre_json(int fd, const ReponseApi& reponse) {
  if (reponse.morceaux.empty()) {
    ecrire_reponse(fd, reponse.statut, TYPE_JSON, reponse.serialiser(), true);
    return;
  }
  std::size_t longueur = 0;
  for (const auto& morceau : reponse.morceaux) longueur += morceau->size();
  envoyer_tout(fd, entete_reponse(reponse.statut, TYPE_JSON, longueur), true);
  for (std::size_t i = 0; i < reponse.morceaux.size(); ++i) {
    envoyer_tout(fd, *reponse.morceaux[i], i + 1 < reponse.morceaux.size());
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

struct Partage {
  std::shared_ptr<std::mutex> verrou;
  std::shared_ptr<WifiState> etat;
  std::shared_ptr<const LectureRessource> ressources;
};

void traiter_connexion(int descripteur, const Partage& partage) {
  Descripteur connexion(descripteur);
  const int fd = connexion.get();
  const int drapeaux = ::fcntl(fd, F_GETFL, 0);
  if (drapeaux >= 0) ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK);
  const timeval delai{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);

  std::string tampon;
  std::optional<std::size_t> fin;
  while (!(fin = fin_tete(tampon))) {
    if (tampon.size() > TAILLE_MAX_TETE) return;
    if (!lire_morceau(fd, tampon)) return;
  }
  auto requete = analyser_tete(std::string_view(tampon).substr(0, *fin));
  if (!requete) return;

  requete->corps = tampon.substr(*fin + 4);
  while (requete->corps.size() < requete->longueur_contenu && lire_morceau(fd, requete->corps)) {
  }
  if (requete->corps.size() > requete->longueur_contenu) requete->corps.resize(requete->longueur_contenu);

  const Route route = router(requete->methode, requete->chemin);
  switch (route) {
    case Route::Options:
      ecrire_reponse(fd, 204, TYPE_TEXTE, "", true);
      return;
    case Route::MethodeRefusee:
      ecrire_reponse(fd, 405, TYPE_TEXTE, "Method Not Allowed", true);
      return;
    case Route::Interface: {
      const ReponseHttp reponse = repondre_interface(requete->chemin, partage.ressources.get(), "../dist");
      ecrire_reponse(fd, reponse.statut, reponse.type_contenu, reponse.corps, requete->methode != "HEAD");
      return;
    }
    default: {
      ReponseApi reponse;
      {
        const std::lock_guard<std::mutex> garde(*partage.verrou);
        reponse = traiter_api(*partage.etat, route, *requete, maintenant_ms());
      }
      repondre_json(fd, reponse);
      return;
    }
  }
}

void boucle_acceptation(int descripteur, std::shared_ptr<std::atomic<bool>> en_marche,
                        std::shared_ptr<SuiviEcoute> ecoute, std::uint64_t generation, Partage partage) {
  Descripteur ecouteur(descripteur);
  while (en_marche->load() && ecoute->generation.load() == generation) {
    pollfd attente{ecouteur.get(), POLLIN, 0};
    const int pret = ::poll(&attente, 1, 30);
    if (pret == 0 || (pret < 0 && errno == EINTR)) continue;
    if (pret < 0) {
      std::this_thread::sleep_for(60ms);
      continue;
    }
    const int connexion = ::accept4(ecouteur.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connexion < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) std::this_thread::sleep_for(60ms);
      continue;
    }
    try {
      std::thread([connexion, partage] {
        try {
          traiter_connexion(connexion, partage);
        } catch (...) {
          // Nothing may escape a connection thread; the socket is already closed.
        }
      }).detach();
    } catch (...) {
      ::close(connexion);  // no thread for it: drop this connection only
    }
  }
  ::close(ecouteur.liberer());
  ecoute->boucles.fetch_sub(1);
}

bool adresse_lan_valable(const sockaddr_in& adresse) {
  const std::uint32_t ip = ntohl(adresse.sin_addr.s_addr);
  const bool boucle = (ip >> 24) == 127;
  const bool nulle = ip == 0;
  const bool locale_lien = (ip >> 16) == ((169u << 8) | 254u);
  return !boucle && !nulle && !locale_lien;
}

}  // namespace

std::optional<Ressource> charger_ressource(std::string_view chemin, const LectureRessource* embarquees,
                                           const std::filesystem::path& dossier_secours) {
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
  if (chemin.find("..") != std::string_view::npos) return std::nullopt;
  const std::string type(type_contenu_lan(chemin));
  if (embarquees != nullptr && *embarquees) {
    std::string cle(1, '/');  // the table is keyed from the root: "/index.html"
    cle.append(chemin);
    if (auto contenu = (*embarquees)(cle)) return Ressource{std::move(*contenu), type};
  }
  if (chemin.empty()) return std::nullopt;
  const std::filesystem::path fichier = dossier_secours / std::string(chemin);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fichier, ec)) return std::nullopt;
  std::ifstream flux(fichier, std::ios::binary);
  if (!flux) return std::nullopt;
  std::string contenu((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
  if (flux.bad()) return std::nullopt;
  return Ressource{std::move(contenu), type};
}

ReponseHttp repondre_interface(std::string_view chemin, const LectureRessource* embarquees,
                               const std::filesystem::path& dossier_secours) {
  if (!est_route_index(chemin)) {
    const std::size_t barre = chemin.rfind('/');
    const std::string_view segment = barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
    if (segment.find('.') != std::string_view::npos) {
      auto ressource = charger_ressource(chemin, embarquees, dossier_secours);
      if (!ressource) return {404, std::string(TYPE_TEXTE), "Not Found"};
      return {200, std::move(ressource->type_contenu), std::move(ressource->contenu)};
    }
  }
  const auto index = charger_ressource("index.html", embarquees, dossier_secours);
  if (!index) return {404, std::string(TYPE_TEXTE), "index.html introuvable"};
  return {200, std::string(TYPE_HTML), inserer_marqueur(index->contenu)};
}

std::string detecter_ip_locale() {
  static constexpr std::array<const char*, 7> cibles{"192.168.1.1",   "192.168.0.1", "192.168.137.1", "192.168.43.1",
                                                     "10.0.0.1",      "172.16.0.1",  "8.8.8.8"};
  for (const char* cible : cibles) {
    Descripteur udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (udp.get() < 0) continue;
    sockaddr_in locale{};
    locale.sin_family = AF_INET;
    locale.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(udp.get(), reinterpret_cast<const sockaddr*>(&locale), sizeof locale) != 0) continue;
    sockaddr_in distante{};
    distante.sin_family = AF_INET;
    distante.sin_port = htons(80);
    ::inet_pton(AF_INET, cible, &distante.sin_addr);
    // A UDP "connect" only picks the route; nothing is sent.
    if (::connect(udp.get(), reinterpret_cast<const sockaddr*>(&distante), sizeof distante) != 0) continue;
    sockaddr_in lue{};
    socklen_t taille = sizeof lue;
    if (::getsockname(udp.get(), reinterpret_cast<sockaddr*>(&lue), &taille) != 0 || lue.sin_family != AF_INET) continue;
    if (!adresse_lan_valable(lue)) continue;
    char texte[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &lue.sin_addr, texte, sizeof texte) == nullptr) continue;
    return texte;
  }
  return "127.0.0.1";
}

std::variant<Ecoute, std::string> ouvrir_ecoute(const std::string& adresse, int port) {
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

  const int debut = port == 0 ? PORT_PAR_DEFAUT : port;
  const int fin = std::min(debut + PORTS_ESSAYES, 65536);
  int fd = -1;
  for (int numero = debut; numero < fin && fd < 0; ++numero) fd = lier(numero);
  if (fd < 0) fd = lier(0);
  if (fd < 0) return "Impossible d'ouvrir le port Wi-Fi local : " + erreur_systeme(-fd);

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
  return Ecoute{ecouteur.liberer(), ntohs(liee.sin_port)};
}

std::optional<std::string> lancer_boucle_acceptation(const WifiRuntime& runtime, int descripteur) {
  runtime.ecoute->boucles.fetch_add(1);
  const std::uint64_t generation = runtime.ecoute->generation.load();
  Partage partage{runtime.verrou, runtime.etat, runtime.ressources};
  try {
    std::thread(boucle_acceptation, descripteur, runtime.en_marche, runtime.ecoute, generation, std::move(partage))
        .detach();
  } catch (const std::system_error& e) {
    ::close(descripteur);
    runtime.ecoute->boucles.fetch_sub(1);
    return e.code().message();
  }
  return std::nullopt;
}

}  // namespace okapix::lan
