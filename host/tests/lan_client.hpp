#pragma once
// A bare HTTP client over loopback for the LAN server tests, and a handle on
// the server-only program driven through its standard input and output.
// Every wait is bounded. Waits, sends and reads go through the HTTP core's
// socket layer; the few calls it has no use for (a client's connect, a
// half-close, starting a program with pipes) are in lan_client_posix.cpp and
// lan_client_windows.cpp, one of which the build picks.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/http/socket.hpp"
#include "host/tests/gunzip.hpp"

namespace okapix::tests::lan {

using Horloge = std::chrono::steady_clock;
using Natif = okapix::http::socket::Natif;

struct ReponseBrute {
  bool recue = false;  // at least one byte came back
  int statut = 0;
  std::map<std::string, std::string> entetes;  // names lower-cased
  std::vector<std::string> lignes_tete;        // as received, status line first
  std::string corps;
  double secondes = 0;  // until the server closed (or the wait ended)
};

// A fresh IPv4 TCP socket, not inherited by programs the tests start.
Natif nouvelle_socket();

class Socket {
 public:
  Socket() : natif_(nouvelle_socket()) {}
  ~Socket() { okapix::http::socket::fermer(natif_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Natif natif() const { return natif_; }
  // Takes `autre` in place of this socket, which is closed.
  void remplacer(Natif autre) {
    okapix::http::socket::fermer(natif_);
    natif_ = autre;
  }

 private:
  Natif natif_;
};

// Binds to `adresse` (dotted IPv4) and `port`: 0, else the system's error code.
int lier(Socket& s, const std::string& adresse, std::uint16_t port);
// Connects to 127.0.0.1:port (blocking): 0, else the system's error code.
int connecter(Socket& s, std::uint16_t port);
// Ends the sending side; the peer reads the end of the stream.
bool fermer_ecriture(Socket& s);
// The size the system gives the socket's receive buffer.
bool fenetre_reception(Socket& s, int octets);
// Waits at most `limite` for the connection to end or fail, without reading.
bool attendre_coupure(Socket& s, std::chrono::milliseconds limite);

// Holds a listening socket on 127.0.0.1:port, as the servers themselves
// listen (a port left in TIME_WAIT binds, a port someone listens on does
// not); false when it was already taken.
inline bool occuper(Socket& s, std::uint16_t port) {
  auto ecoute = okapix::http::socket::ecouter("127.0.0.1", port);
  if (!std::holds_alternative<Natif>(ecoute)) return false;
  s.remplacer(std::get<Natif>(ecoute));
  return true;
}

// A port free right now on 127.0.0.1.
inline std::uint16_t port_libre() {
  Socket s;
  if (!occuper(s, 0)) return 0;
  const auto port = okapix::http::socket::port_local(s.natif());
  return std::holds_alternative<std::uint16_t>(port) ? std::get<std::uint16_t>(port) : 0;
}

// `source`: the loopback address to connect from (127.0.0.0/8), the system's choice when empty.
inline bool se_connecter(Socket& s, std::uint16_t port, const std::string& source = "") {
  if (!source.empty() && lier(s, source, 0) != 0) return false;
  return connecter(s, port) == 0;
}

// Sends every byte (10 s at most); false once the connection is closed or failed.
inline bool envoyer_tout(Socket& s, std::string_view octets) {
  const auto limite = Horloge::now() + std::chrono::seconds(10);
  while (!octets.empty()) {
    bool reessayer = false;
    const auto n = okapix::http::socket::envoyer(s.natif(), octets, false, &reessayer);
    if (!n) return false;
    if (reessayer) {
      if (Horloge::now() >= limite ||
          okapix::http::socket::attendre(s.natif(), false, std::chrono::milliseconds(100)) ==
              okapix::http::socket::Attente::Erreur) {
        return false;
      }
      continue;
    }
    octets.remove_prefix(*n);
  }
  return true;
}

// Whether bytes (or the end of the stream) can be read within `limite`.
inline bool lisible(Socket& s, std::chrono::milliseconds limite) {
  return okapix::http::socket::attendre(s.natif(), true, limite) == okapix::http::socket::Attente::Pret;
}

// One read of at most `taille` bytes, waiting at most `limite`; 0 at the end
// of the stream, on error or when nothing came.
inline std::size_t recevoir(Socket& s, char* tampon, std::size_t taille, std::chrono::milliseconds limite) {
  bool interrompue = false;
  return okapix::http::socket::recevoir(s.natif(), tampon, taille, limite, &interrompue);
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
    const std::size_t n = recevoir(s, morceau, sizeof morceau, reste);
    if (n == 0) break;
    recu.append(morceau, n);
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
  (void)envoyer_tout(s, octets);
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

// This process's number, as the system shows it (the durable writes name
// their temporary file after it).
unsigned long identifiant_processus();

// Whether files carry POSIX permission bits here (not on Windows, where a
// file takes its folder's access rules).
bool droits_posix();

// The system's text for writing a file whose name a folder holds.
std::string raison_fichier_sur_dossier();

// The server-only program with pipes on its standard input and output.
class ProcessusServeur {
 public:
  // `environnement`: "NOM=valeur" entries added to this process's environment.
  ProcessusServeur(const std::string& programme, const std::vector<std::string>& arguments,
                   const std::string& dossier_travail, const std::vector<std::string>& environnement = {});
  ~ProcessusServeur();
  ProcessusServeur(const ProcessusServeur&) = delete;
  ProcessusServeur& operator=(const ProcessusServeur&) = delete;

  // One line of output, or nothing after `limite`.
  std::optional<std::string> ligne(std::chrono::milliseconds limite = std::chrono::milliseconds(5000)) {
    const auto debut = Horloge::now();
    for (;;) {
      const std::size_t fin = tampon_.find('\n');
      if (fin != std::string::npos) {
        std::string l = tampon_.substr(0, fin);
        tampon_.erase(0, fin + 1);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        return l;
      }
      const auto reste = limite - std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - debut);
      if (reste.count() <= 0 || !lire(reste)) return std::nullopt;
    }
  }

  // Sends one command line and returns the answer line.
  std::optional<std::string> commande(const std::string& texte) {
    if (!ecrire(texte + "\n")) return std::nullopt;
    return ligne();
  }

  void fermer_entree();

  // The exit code once the process has ended within `limite` (128 + the
  // signal's number when a signal ended it).
  std::optional<int> attendre_fin(std::chrono::milliseconds limite);

  // Asks the system to end the program: SIGTERM, or on Windows
  // TerminateProcess (a console program there has no such request to catch).
  void terminer();

 private:
  struct Systeme;
  // Appends what the program wrote within `limite` to the buffer; false at
  // the end of its output or when nothing came.
  bool lire(std::chrono::milliseconds limite);
  bool ecrire(const std::string& octets);

  std::unique_ptr<Systeme> systeme_;
  std::string tampon_;
};

}  // namespace okapix::tests::lan
