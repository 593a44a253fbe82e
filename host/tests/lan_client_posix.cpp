// The test client's system calls on Linux: BSD sockets, fork and exec.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "host/tests/lan_client.hpp"

namespace okapix::tests::lan {

namespace {

// Natif values made by nouvelle_socket hold the int descriptor, so this cast gives it back for the
// BSD calls.
int fd(Natif s) { return static_cast<int>(s); }

// The port is stored in network byte order. *valide is false when inet_pton does not read
// `adresse` as dotted IPv4, and sin_addr then stays zero from the value-initialisation.
sockaddr_in ipv4(const std::string& adresse, std::uint16_t port, bool* valide) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  *valide = ::inet_pton(AF_INET, adresse.c_str(), &a.sin_addr) == 1;
  return a;
}

}  // namespace

Natif nouvelle_socket() {
  // SOCK_CLOEXEC sets close-on-exec in the same call. A server started through ProcessusServeur's
  // fork and execve therefore does not keep a copy of a test socket, which would hold a connection
  // open after the test closed it.
  const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return f < 0 ? okapix::http::socket::INVALIDE : static_cast<Natif>(f);
}

int lier(Socket& s, const std::string& adresse, std::uint16_t port) {
  bool valide = false;
  const sockaddr_in a = ipv4(adresse, port, &valide);
  // An address that does not parse is reported as EINVAL without calling bind, so callers see a
  // nonzero code just as for a refused bind.
  if (!valide) return EINVAL;
  return ::bind(fd(s.natif()), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
}

int connecter(Socket& s, std::uint16_t port) {
  bool valide = false;
  // `valide` is not checked because the literal always parses.
  const sockaddr_in a = ipv4("127.0.0.1", port, &valide);
  return ::connect(fd(s.natif()), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
}

// Only the sending side ends: the server reads end of stream while this side can still read its
// answer.
bool fermer_ecriture(Socket& s) { return ::shutdown(fd(s.natif()), SHUT_WR) == 0; }

// true only means setsockopt accepted the value; the system may adjust the size it really uses.
bool fenetre_reception(Socket& s, int octets) {
  return ::setsockopt(fd(s.natif()), SOL_SOCKET, SO_RCVBUF, &octets, sizeof octets) == 0;
}

bool attendre_coupure(Socket& s, std::chrono::milliseconds limite) {
  // Errors and hang-ups are reported whatever is asked.
  pollfd p{fd(s.natif()), 0, 0};
  // With no events asked, poll returns 1 only for an error or hang-up. A time-out (0) and a
  // failure (-1) both give false.
  return ::poll(&p, 1, static_cast<int>(limite.count())) == 1;
}

unsigned long identifiant_processus() { return static_cast<unsigned long>(::getpid()); }

bool droits_posix() { return true; }

// The generic category's message for EISDIR, the code a write on a folder's name gets here.
std::string raison_fichier_sur_dossier() { return std::generic_category().message(EISDIR); }

// pid is -1 before a successful fork and once the child is reaped. The descriptors are -1 when
// closed. fin keeps the exit code so that later attendre_fin calls still return it.
struct ProcessusServeur::Systeme {
  pid_t pid = -1;
  int ecriture = -1;
  int lecture = -1;
  std::optional<int> fin;
};

ProcessusServeur::ProcessusServeur(const std::string& programme, const std::vector<std::string>& arguments,
                                   const std::string& dossier_travail, const std::vector<std::string>& environnement)
    : systeme_(std::make_unique<Systeme>()) {
  // Built before fork: the child only calls async-signal-safe functions.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programme.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Added entries follow the inherited ones; an inherited variable of the same name is not
  // removed.
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (const auto& e : environnement) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int entree[2];
  int sortie[2];
  // Every pipe end is close-on-exec. dup2 copies onto 0 and 1 without that flag, so only the
  // child's standard input and output survive execve. If this fails, pid and both descriptors stay
  // -1, and lire and ecrire return false.
  if (::pipe2(entree, O_CLOEXEC) != 0 || ::pipe2(sortie, O_CLOEXEC) != 0) return;
  systeme_->pid = ::fork();
  if (systeme_->pid == 0) {
    ::dup2(entree[0], 0);
    ::dup2(sortie[1], 1);
    // Exit code 126 means the folder change failed and 127 means execve failed. attendre_fin
    // reports both like the program's own code.
    if (::chdir(dossier_travail.c_str()) != 0) ::_exit(126);
    ::execve(programme.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(entree[0]);
  ::close(sortie[1]);
  // The child's ends were closed just above. Without that, the child's exit would never show as
  // end of file on `lecture`, and closing `ecriture` would never end the child's input.
  systeme_->ecriture = entree[1];
  systeme_->lecture = sortie[0];
}

ProcessusServeur::~ProcessusServeur() {
  // Closing the input first lets a server that reads commands until end of input stop by itself.
  // If it has not ended within 3 s, it is killed and then reaped with a blocking waitpid.
  fermer_entree();
  if (systeme_->pid > 0 && !attendre_fin(std::chrono::milliseconds(3000))) {
    ::kill(systeme_->pid, SIGKILL);
    ::waitpid(systeme_->pid, nullptr, 0);
  }
  if (systeme_->lecture >= 0) ::close(systeme_->lecture);
}

bool ProcessusServeur::lire(std::chrono::milliseconds limite) {
  if (systeme_->lecture < 0) return false;
  pollfd p{systeme_->lecture, POLLIN, 0};
  // A time-out, a poll failure and (below) a read of 0 at end of output all give false. At most 64
  // KiB is appended per call, possibly part of a line, which ligne keeps looping over.
  if (::poll(&p, 1, static_cast<int>(limite.count())) <= 0) return false;
  char morceau[65536];
  const ssize_t n = ::read(systeme_->lecture, morceau, sizeof morceau);
  if (n <= 0) return false;
  tampon_.append(morceau, static_cast<std::size_t>(n));
  return true;
}

bool ProcessusServeur::ecrire(const std::string& octets) {
  return systeme_->ecriture >= 0 &&
         ::write(systeme_->ecriture, octets.data(), octets.size()) == static_cast<ssize_t>(octets.size());
}

void ProcessusServeur::fermer_entree() {
  if (systeme_->ecriture >= 0) ::close(systeme_->ecriture);
  systeme_->ecriture = -1;
}

std::optional<int> ProcessusServeur::attendre_fin(std::chrono::milliseconds limite) {
  const auto debut = Horloge::now();
  while (systeme_->pid > 0 && Horloge::now() - debut < limite) {
    int statut = 0;
    if (::waitpid(systeme_->pid, &statut, WNOHANG) == systeme_->pid) {
      systeme_->pid = -1;
      // For example, a child ended by SIGTERM (15) gives 143. The loop checks every 10 ms until
      // `limite`; once reaped, pid is -1 and later calls return the stored code.
      systeme_->fin = WIFSIGNALED(statut) ? 128 + WTERMSIG(statut) : WEXITSTATUS(statut);
      return systeme_->fin;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (systeme_->pid <= 0) return systeme_->fin;
  return std::nullopt;
}

void ProcessusServeur::terminer() {
  // Only while the child has not been reaped, so a reused pid is never signalled.
  if (systeme_->pid > 0) ::kill(systeme_->pid, SIGTERM);
}

}  // namespace okapix::tests::lan
