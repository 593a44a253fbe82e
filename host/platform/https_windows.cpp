// WinHTTP, Windows' own HTTP client: no libcurl nor OpenSSL to ship, the
// system's certificate store and proxy settings apply.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "host/base/texte.hpp"
#include "host/platform/https.hpp"
#include "host/platform/texte_windows.hpp"

namespace okapix::platform {

namespace {

struct FermerInternet {
  void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Poignee = std::unique_ptr<void, FermerInternet>;

std::string texte_systeme(DWORD code) {
  wchar_t* tampon = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                     FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&tampon), 0,
                                 nullptr);
  std::string texte = n > 0 && tampon != nullptr ? etroit(std::wstring_view(tampon, n)) : std::string();
  if (tampon != nullptr) LocalFree(tampon);
  texte = std::string(host::rogner(texte));
  return texte.empty() ? "erreur " + std::to_string(code) : texte;
}

// WinHTTP's failures in curl's wording, so the page reads the same messages
// on both systems.
std::string texte_erreur(DWORD code, std::string_view hote) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "curl: (28) Timeout was reached";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "curl: (6) Could not resolve host: " + std::string(hote);
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "curl: (7) Failed to connect to " + std::string(hote);
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      return "curl: (60) SSL certificate problem: " + host::utf8_valide(texte_systeme(code));
    default:
      return "curl: (56) " + host::utf8_valide(texte_systeme(code));
  }
}

// A Location header made absolute against the address that answered it, as
// curl's redirect address is.
std::string resoudre(const std::string& base, const std::string& cible) {
  if (cible.find("://") != std::string::npos) return cible;
  const std::size_t schema = base.find("://");
  const std::size_t debut_chemin = base.find('/', schema == std::string::npos ? 0 : schema + 3);
  const std::string origine = base.substr(0, debut_chemin);
  if (cible.starts_with("//")) return base.substr(0, schema + 1) + cible;
  if (cible.starts_with("/")) return origine + cible;
  std::string chemin = debut_chemin == std::string::npos ? "/" : base.substr(debut_chemin);
  chemin = chemin.substr(0, chemin.find_first_of("?#"));
  return origine + chemin.substr(0, chemin.rfind('/') + 1) + cible;
}

}  // namespace

ReponseHttps requete_https(const RequeteHttps& requete) {
  ReponseHttps reponse;
  const auto fin = std::chrono::steady_clock::now() + requete.delai;
  if (!requete.chemin_ca.empty()) {
    // WinHTTP trusts the system's store only; the tests' own certificates are
    // for the Linux client.
    reponse.erreur = "curl: (77) certificats de test non pris en charge par WinHTTP";
    return reponse;
  }
  std::wstring url = large(requete.url);
  URL_COMPONENTS morceaux{};
  morceaux.dwStructSize = sizeof morceaux;
  morceaux.dwHostNameLength = static_cast<DWORD>(-1);
  morceaux.dwUrlPathLength = static_cast<DWORD>(-1);
  morceaux.dwExtraInfoLength = static_cast<DWORD>(-1);
  morceaux.dwSchemeLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &morceaux)) {
    reponse.erreur = "curl: (3) URL using bad/illegal format or missing URL";
    return reponse;
  }
  if (morceaux.nScheme != INTERNET_SCHEME_HTTPS) {
    reponse.erreur = "curl: (1) Protocol not supported or disabled";
    return reponse;
  }
  const std::wstring hote(morceaux.lpszHostName, morceaux.dwHostNameLength);
  std::wstring chemin(morceaux.lpszUrlPath, morceaux.dwUrlPathLength);
  if (morceaux.lpszExtraInfo != nullptr) chemin.append(morceaux.lpszExtraInfo, morceaux.dwExtraInfoLength);
  if (chemin.empty()) chemin = L"/";
  const std::string hote_texte = etroit(hote);

  const std::wstring agent = large(requete.agent);
  Poignee session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
  // Windows before 8.1 knows no automatic proxy setting.
  if (!session) {
    session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (!session) {
    reponse.erreur = texte_erreur(GetLastError(), hote_texte);
    return reponse;
  }
  const int delai = static_cast<int>(std::max<long long>(1, requete.delai.count()));
  WinHttpSetTimeouts(session.get(), delai, delai, delai, delai);
  Poignee connexion(WinHttpConnect(session.get(), hote.c_str(), morceaux.nPort, 0));
  Poignee demande;
  if (connexion) {
    demande.reset(WinHttpOpenRequest(connexion.get(), L"GET", chemin.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  }
  if (!demande) {
    reponse.erreur = texte_erreur(GetLastError(), hote_texte);
    return reponse;
  }
  DWORD jamais = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(demande.get(), WINHTTP_OPTION_REDIRECT_POLICY, &jamais, sizeof jamais);
  std::wstring entetes;
  for (const auto& e : requete.entetes) entetes += large(e) + L"\r\n";
  const bool envoyee =
      WinHttpSendRequest(demande.get(), entetes.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : entetes.c_str(),
                         entetes.empty() ? 0 : static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
      WinHttpReceiveResponse(demande.get(), nullptr);
  if (!envoyee) {
    reponse.erreur = texte_erreur(GetLastError(), hote_texte);
    return reponse;
  }
  DWORD statut = 0;
  DWORD taille = sizeof statut;
  WinHttpQueryHeaders(demande.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &statut, &taille, WINHTTP_NO_HEADER_INDEX);
  reponse.statut = static_cast<long>(statut);
  if (statut >= 300 && statut <= 399) {
    DWORD octets = 0;
    WinHttpQueryHeaders(demande.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &octets, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && octets > 0) {
      std::wstring lieu(octets / sizeof(wchar_t), L'\0');
      if (WinHttpQueryHeaders(demande.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, lieu.data(),
                              &octets, WINHTTP_NO_HEADER_INDEX)) {
        lieu.resize(octets / sizeof(wchar_t));
        reponse.redirection = resoudre(requete.url, etroit(lieu));
      }
    }
  }
  for (;;) {
    if (std::chrono::steady_clock::now() >= fin) {
      reponse.erreur = "curl: (28) Operation timed out after " + std::to_string(requete.delai.count()) + " milliseconds";
      return reponse;
    }
    DWORD disponible = 0;
    if (!WinHttpQueryDataAvailable(demande.get(), &disponible)) {
      reponse.erreur = texte_erreur(GetLastError(), hote_texte);
      return reponse;
    }
    if (disponible == 0) break;
    if (disponible > requete.limite - reponse.corps.size()) {
      reponse.trop_long = true;
      reponse.erreur = "curl: (23) Failure writing output to destination";
      return reponse;
    }
    const std::size_t avant = reponse.corps.size();
    reponse.corps.resize(avant + disponible);
    DWORD lus = 0;
    if (!WinHttpReadData(demande.get(), reponse.corps.data() + avant, disponible, &lus)) {
      reponse.corps.resize(avant);
      reponse.erreur = texte_erreur(GetLastError(), hote_texte);
      return reponse;
    }
    reponse.corps.resize(avant + lus);
  }
  reponse.recue = true;
  return reponse;
}

}  // namespace okapix::platform
