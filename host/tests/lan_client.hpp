#pragma once
// A bare HTTP client over loopback for the LAN server tests, and a handle on
// the server-only program driven through its standard input and output.
// Every wait is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/tests/gunzip.hpp"

namespace okapix::tests::lan {

using Horloge = std::chrono::steady_clock;

struct ReponseBrute {
  bool recue = false;  // at least one byte came back
  int statut = 0;
  std::map<std::string, std::string> entetes;  // names lower-cased
  std::vector<std::string> lignes_tete;        // as received, status line first
  std::string corps;
  double secondes = 0;  // until the server closed (or the wait ended)
};

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

inline sockaddr_in boucle_locale(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port free right now on 127.0.0.1.
inline std::uint16_t port_libre() {
  Socket s;
  sockaddr_in a = boucle_locale(0);
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  socklen_t taille = sizeof a;
  ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &taille);
  return ntohs(a.sin_port);
}

// Holds a listening socket on 127.0.0.1:port; false when it was already taken.
inline bool occuper(Socket& s, std::uint16_t port) {
  // Closed connections of earlier tests may linger on the port in TIME_WAIT:
  // they must not keep this listener out.
  const int oui = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
  sockaddr_in a = boucle_locale(port);
  return ::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s.fd(), 1) == 0;
}

// `source`: the loopback address to connect from (127.0.0.0/8), the system's choice when empty.
inline bool se_connecter(Socket& s, std::uint16_t port, const std::string& source = "") {
  if (!source.empty()) {
    sockaddr_in locale = boucle_locale(0);
    if (::inet_pton(AF_INET, source.c_str(), &locale.sin_addr) != 1 ||
        ::bind(s.fd(), reinterpret_cast<const sockaddr*>(&locale), sizeof locale) != 0) {
      return false;
    }
  }
  const sockaddr_in a = boucle_locale(port);
  return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

// Reads until the server closes, for at most `limite`.
inline ReponseBrute lire_jusqu_a_fermeture(Socket& s, std::chrono::milliseconds limite) {
  ReponseBrute r;
  const auto debut = Horloge::now();
  std::string recu;
  char morceau[8192];
  for (;;) {
    const auto reste = limite - std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - debut);
    if (reste.count() <= 0) break;
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(reste.count())) <= 0) break;
    const ssize_t n = ::recv(s.fd(), morceau, sizeof morceau, 0);
    if (n <= 0) break;
    recu.append(morceau, static_cast<std::size_t>(n));
  }
  r.secondes = std::chrono::duration<double>(Horloge::now() - debut).count();
  r.recue = !recu.empty();
  const std::size_t fin = recu.find("\r\n\r\n");
  if (fin == std::string::npos) return r;
  std::size_t position = 0;
  while (position < fin) {
    const std::size_t eol = recu.find("\r\n", position);
    r.lignes_tete.push_back(recu.substr(position, eol - position));
    position = eol + 2;
  }
  if (!r.lignes_tete.empty() && r.lignes_tete[0].size() >= 12) r.statut = std::stoi(r.lignes_tete[0].substr(9, 3));
  for (std::size_t i = 1; i < r.lignes_tete.size(); ++i) {
    const std::string& l = r.lignes_tete[i];
    const std::size_t deux_points = l.find(':');
    std::string nom = l.substr(0, deux_points);
    for (char& c : nom) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.entetes[nom] = l.substr(deux_points + 2);
  }
  r.corps = recu.substr(fin + 4);
  return r;
}

// Sends raw bytes and reads the answer (10 s at most).
inline ReponseBrute envoyer_brut(std::uint16_t port, const std::string& octets,
                                 std::chrono::milliseconds limite = std::chrono::milliseconds(10'000),
                                 const std::string& source = "") {
  Socket s;
  if (!se_connecter(s, port, source)) return {};
  std::size_t envoye = 0;
  while (envoye < octets.size()) {
    const ssize_t n = ::send(s.fd(), octets.data() + envoye, octets.size() - envoye, MSG_NOSIGNAL);
    if (n <= 0) break;
    envoye += static_cast<std::size_t>(n);
  }
  return lire_jusqu_a_fermeture(s, limite);
}

// `entetes`: further header lines, each ending with CR LF.
inline ReponseBrute envoyer(std::uint16_t port, const std::string& methode, const std::string& cible,
                            const std::string& corps = "", const std::string& jeton = "",
                            const std::string& entetes = "", const std::string& source = "") {
  std::string requete = methode + " " + cible + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + entetes;
  if (!jeton.empty()) requete += "Authorization: Bearer " + jeton + "\r\n";
  // Every POST says what it carries, an empty body included.
  if (methode == "POST" || !corps.empty()) {
    requete += "Content-Type: application/json\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n";
  }
  return envoyer_brut(port, requete + "\r\n" + corps, std::chrono::milliseconds(10'000), source);
}


// The server-only program with pipes on its standard input and output.
class ProcessusServeur {
 public:
  // `environnement`: "NOM=valeur" entries added to this process's environment.
  ProcessusServeur(const std::string& programme, const std::vector<std::string>& arguments,
                   const std::string& dossier_travail, const std::vector<std::string>& environnement = {}) {
    // Built before fork: the child only calls async-signal-safe functions.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programme.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    for (const auto& e : environnement) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int entree[2];
    int sortie[2];
    if (::pipe2(entree, O_CLOEXEC) != 0 || ::pipe2(sortie, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(entree[0], 0);
      ::dup2(sortie[1], 1);
      if (::chdir(dossier_travail.c_str()) != 0) ::_exit(126);
      ::execve(programme.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(entree[0]);
    ::close(sortie[1]);
    ecriture_ = entree[1];
    lecture_ = sortie[0];
  }
  ~ProcessusServeur() {
    fermer_entree();
    if (pid_ > 0 && !attendre_fin(std::chrono::milliseconds(3000))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (lecture_ >= 0) ::close(lecture_);
  }
  ProcessusServeur(const ProcessusServeur&) = delete;
  ProcessusServeur& operator=(const ProcessusServeur&) = delete;

  pid_t pid() const { return pid_; }

  // One line of output, or nothing after `limite`.
  std::optional<std::string> ligne(std::chrono::milliseconds limite = std::chrono::milliseconds(5000)) {
    const auto debut = Horloge::now();
    for (;;) {
      const std::size_t fin = tampon_.find('\n');
      if (fin != std::string::npos) {
        std::string l = tampon_.substr(0, fin);
        tampon_.erase(0, fin + 1);
        return l;
      }
      const auto reste = limite - std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - debut);
      if (reste.count() <= 0 || lecture_ < 0) return std::nullopt;
      pollfd p{lecture_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(reste.count())) <= 0) return std::nullopt;
      char morceau[65536];
      const ssize_t n = ::read(lecture_, morceau, sizeof morceau);
      if (n <= 0) return std::nullopt;
      tampon_.append(morceau, static_cast<std::size_t>(n));
    }
  }

  // Sends one command line and returns the answer line.
  std::optional<std::string> commande(const std::string& texte) {
    const std::string l = texte + "\n";
    if (ecriture_ < 0 || ::write(ecriture_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return std::nullopt;
    return ligne();
  }

  void fermer_entree() {
    if (ecriture_ >= 0) ::close(ecriture_);
    ecriture_ = -1;
  }

  // Exit status once the process has ended within `limite`.
  std::optional<int> attendre_fin(std::chrono::milliseconds limite) {
    const auto debut = Horloge::now();
    while (pid_ > 0 && Horloge::now() - debut < limite) {
      int statut = 0;
      if (::waitpid(pid_, &statut, WNOHANG) == pid_) {
        pid_ = -1;
        fin_ = statut;
        return statut;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ <= 0) return fin_;
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int ecriture_ = -1;
  int lecture_ = -1;
  std::string tampon_;
  std::optional<int> fin_;
};

}  // namespace okapix::tests::lan
