// The test client's system calls on Windows: Winsock, and the server-only
// program started with CreateProcessW on anonymous pipes.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <thread>

#include "host/platform/texte_windows.hpp"
#include "host/tests/lan_client.hpp"

namespace okapix::tests::lan {

namespace {

using okapix::platform::large;

// The SOCKET kept in the Natif by nouvelle_socket.
SOCKET natif(const Socket& s) { return static_cast<SOCKET>(s.natif()); }

// Same conversion as on Linux: network byte order for the port, *valide false when inet_pton does
// not read the text.
sockaddr_in ipv4(const std::string& adresse, std::uint16_t port, bool* valide) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  *valide = ::inet_pton(AF_INET, adresse.c_str(), &a.sin_addr) == 1;
  return a;
}

// Both null and INVALID_HANDLE_VALUE mean no handle and are skipped. Poignee closes the handle it
// owns on reset or destruction.
struct FermerPoignee {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};
using Poignee = std::unique_ptr<void, FermerPoignee>;

// A relative program name is taken from this test program's folder, so that
// the build's own paths need not be spelled the way Windows reads them.
std::filesystem::path chemin_programme(const std::string& programme) {
  const std::filesystem::path donne(large(programme));
  // An absolute path is used as given; only a relative one is joined to this program's folder.
  if (donne.is_absolute()) return donne;
  std::wstring moi(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW truncates and returns the buffer size when the path does not fit. The
    // buffer doubles (260, then 520, and so on) until n is below the size, which is when the whole
    // path has been written.
    const DWORD n = ::GetModuleFileNameW(nullptr, moi.data(), static_cast<DWORD>(moi.size()));
    if (n < moi.size()) {
      moi.resize(n);
      break;
    }
    moi.resize(moi.size() * 2);
  }
  // lexically_normal folds "." and ".." in the text alone, without touching the disk.
  return (std::filesystem::path(moi).parent_path() / donne).lexically_normal();
}

// This process's environment with `ajouts` ("NOM=valeur", UTF-8) in place of
// any variable of the same name, as CreateProcessW takes it.
std::wstring bloc_environnement(const std::vector<std::string>& ajouts) {
  std::vector<std::wstring> entrees;
  for (const auto& ajout : ajouts) entrees.push_back(large(ajout));
  const auto meme_nom = [&](const std::wstring& entree) {
    // The name ends at the first '=' found from index 1, because Windows keeps entries whose name
    // itself begins with '='.
    const std::wstring nom = entree.substr(0, entree.find(L'=', 1));
    for (const auto& ajout : entrees) {
      // TRUE makes the comparison ignore case, matching how Windows treats variable names. The
      // added name's length is counted up to its own '='.
      if (::CompareStringOrdinal(ajout.c_str(), static_cast<int>(ajout.find(L'=')), nom.c_str(),
                                 static_cast<int>(nom.size()), TRUE) == CSTR_EQUAL) {
        return true;
      }
    }
    return false;
  };
  std::wstring bloc;
  wchar_t* const actuel = ::GetEnvironmentStringsW();
  // The block is a run of null-terminated strings ended by an empty one. Each step moves past one
  // string and its terminator.
  for (const wchar_t* e = actuel; e != nullptr && *e != L'\0'; e += std::wcslen(e) + 1) {
    const std::wstring entree(e);
    if (!meme_nom(entree)) bloc += entree + L'\0';
  }
  if (actuel != nullptr) ::FreeEnvironmentStringsW(actuel);
  for (const auto& ajout : entrees) bloc += ajout + L'\0';
  // This second terminator after the last entry is what ends the block for CreateProcessW.
  bloc += L'\0';
  return bloc;
}

// An anonymous pipe whose `heritee` end (0: reading, 1: writing) the child gets.
bool tube(Poignee& lecture, Poignee& ecriture, int heritee) {
  // Both ends are created inheritable. The end this process keeps then loses the flag, so the
  // child holds only its own end. For example, with heritee 0 the writing end stays here, and
  // closing it ends the child's input.
  SECURITY_ATTRIBUTES attributs{sizeof attributs, nullptr, TRUE};
  HANDLE l = nullptr;
  HANDLE e = nullptr;
  if (!::CreatePipe(&l, &e, &attributs, 0)) return false;
  lecture.reset(l);
  ecriture.reset(e);
  return ::SetHandleInformation(heritee == 0 ? e : l, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

Natif nouvelle_socket() {
  static std::once_flag une_fois;
  // WSAStartup runs once per process, before the first socket. Its result is ignored: a failure
  // shows up as INVALID_SOCKET below.
  std::call_once(une_fois, [] {
    WSADATA donnees{};
    (void)::WSAStartup(MAKEWORD(2, 2), &donnees);
  });
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return okapix::http::socket::INVALIDE;
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return static_cast<Natif>(s);
}

int lier(Socket& s, const std::string& adresse, std::uint16_t port) {
  bool valide = false;
  const sockaddr_in a = ipv4(adresse, port, &valide);
  // As on Linux, an unreadable address gives a nonzero code without calling bind.
  if (!valide) return WSAEINVAL;
  return ::bind(natif(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : ::WSAGetLastError();
}

int connecter(Socket& s, std::uint16_t port) {
  bool valide = false;
  const sockaddr_in a = ipv4("127.0.0.1", port, &valide);
  return ::connect(natif(s), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : ::WSAGetLastError();
}

// SD_SEND ends only the sending direction; reading the answer still works.
bool fermer_ecriture(Socket& s) { return ::shutdown(natif(s), SD_SEND) == 0; }

bool fenetre_reception(Socket& s, int octets) {
  return ::setsockopt(natif(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&octets), sizeof octets) == 0;
}

bool attendre_coupure(Socket& s, std::chrono::milliseconds limite) {
  // Hang-ups and errors are reported whatever is asked.
  WSAPOLLFD p{natif(s), 0, 0};
  // As on Linux: 1 only for a hang-up or error; a time-out or failure gives false.
  return ::WSAPoll(&p, 1, static_cast<INT>(limite.count())) == 1;
}

unsigned long identifiant_processus() { return ::GetCurrentProcessId(); }

bool droits_posix() { return false; }

// CreateFileW on a folder's name.
std::string raison_fichier_sur_dossier() { return okapix::platform::texte_erreur_systeme(ERROR_ACCESS_DENIED); }

// `processus` stays empty when the start failed. fin is set once GetExitCodeProcess has given the
// code.
struct ProcessusServeur::Systeme {
  Poignee processus;
  Poignee ecriture;  // the program's standard input
  Poignee lecture;   // its standard output
  std::optional<int> fin;
};

ProcessusServeur::ProcessusServeur(const std::string& programme, const std::vector<std::string>& arguments,
                                   const std::string& dossier_travail, const std::vector<std::string>& environnement)
    : systeme_(std::make_unique<Systeme>()) {
  Poignee entree_enfant;
  Poignee sortie_enfant;
  // The first pipe is read by the child (its input); the second is written by the child (its
  // output). On failure the handles stay empty and lire and ecrire return false.
  if (!tube(entree_enfant, systeme_->ecriture, 0) || !tube(systeme_->lecture, sortie_enfant, 1)) return;
  // Its errors go where this program's go.
  HANDLE erreurs = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_ERROR_HANDLE), ::GetCurrentProcess(), &erreurs, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  // The child gets its own copy at creation, so this duplicate is closed when the constructor
  // returns.
  const Poignee erreurs_enfant(erreurs);

  const std::filesystem::path chemin = chemin_programme(programme);
  std::wstring ligne;
  // CreateProcessW may write into the command-line buffer, which is why a mutable wstring is
  // passed through data().
  okapix::platform::ajouter_argument(ligne, chemin.wstring());
  for (const auto& a : arguments) okapix::platform::ajouter_argument(ligne, large(a));
  std::wstring bloc = bloc_environnement(environnement);
  const std::wstring dossier = large(dossier_travail);

  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESTDHANDLES;
  demarrage.hStdInput = entree_enfant.get();
  demarrage.hStdOutput = sortie_enfant.get();
  demarrage.hStdError = erreurs;
  PROCESS_INFORMATION infos{};
  // Handle inheritance is on, so the child receives the three inheritable ends.
  // CREATE_UNICODE_ENVIRONMENT tells CreateProcessW that the block holds wide characters.
  if (!::CreateProcessW(chemin.c_str(), ligne.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, bloc.data(),
                        dossier.c_str(), &demarrage, &infos)) {
    // On a failed start this side's pipe ends are dropped, so no read or write is attempted on a
    // pipe with no program behind it.
    systeme_->ecriture.reset();
    systeme_->lecture.reset();
    return;
  }
  ::CloseHandle(infos.hThread);
  systeme_->processus.reset(infos.hProcess);
}

ProcessusServeur::~ProcessusServeur() {
  fermer_entree();
  // Same order as on Linux: input closed, 3 s for the program to end, then TerminateProcess with
  // code 1 and a bounded wait.
  if (systeme_->processus && !attendre_fin(std::chrono::milliseconds(3000))) {
    ::TerminateProcess(systeme_->processus.get(), 1);
    ::WaitForSingleObject(systeme_->processus.get(), 3000);
  }
}

bool ProcessusServeur::lire(std::chrono::milliseconds limite) {
  if (!systeme_->lecture) return false;
  // An anonymous pipe cannot be waited on: its content is looked at every few
  // milliseconds until something comes, the writer is gone or time is up.
  const auto fin = Horloge::now() + limite;
  for (;;) {
    DWORD disponibles = 0;
    // PeekNamedPipe fails once the pipe is empty and its writing end has closed, which counts as
    // end of output.
    if (!::PeekNamedPipe(systeme_->lecture.get(), nullptr, 0, nullptr, &disponibles, nullptr)) return false;
    if (disponibles > 0) {
      char morceau[65536];
      DWORD lus = 0;
      // Reading no more than is available keeps ReadFile from blocking.
      if (!::ReadFile(systeme_->lecture.get(), morceau, std::min<DWORD>(disponibles, sizeof morceau), &lus, nullptr) ||
          lus == 0) {
        return false;
      }
      tampon_.append(morceau, lus);
      return true;
    }
    if (Horloge::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool ProcessusServeur::ecrire(const std::string& octets) {
  if (!systeme_->ecriture) return false;
  DWORD ecrits = 0;
  // A single WriteFile; fewer bytes written than asked counts as failure.
  return ::WriteFile(systeme_->ecriture.get(), octets.data(), static_cast<DWORD>(octets.size()), &ecrits, nullptr) &&
         ecrits == octets.size();
}

void ProcessusServeur::fermer_entree() { systeme_->ecriture.reset(); }

std::optional<int> ProcessusServeur::attendre_fin(std::chrono::milliseconds limite) {
  // A known code is returned without waiting, and a failed start returns an empty code.
  if (systeme_->fin || !systeme_->processus) return systeme_->fin;
  if (::WaitForSingleObject(systeme_->processus.get(), static_cast<DWORD>(limite.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(systeme_->processus.get(), &code)) return std::nullopt;
  // The code is stored as Windows gives it; there is no signal offset here, and a program stopped
  // by terminer gives 1.
  systeme_->fin = static_cast<int>(code);
  return systeme_->fin;
}

void ProcessusServeur::terminer() {
  // Skipped once the exit code is known.
  if (systeme_->processus && !systeme_->fin) ::TerminateProcess(systeme_->processus.get(), 1);
}

}  // namespace okapix::tests::lan
