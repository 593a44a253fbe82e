#include "host/platform/webview_gtk.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <sys/random.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <variant>

#include "host/base/texte.hpp"
#include "host/platform/folders.hpp"

namespace okapix::platform {

namespace {

struct LibererObjet {
  void operator()(gpointer objet) const { g_object_unref(objet); }
};
template <typename T>
using Objet = std::unique_ptr<T, LibererObjet>;

// Frozen globals the page calls; arguments cross as one JSON text. The launch's
// secret stays inside this closure: a frame or script that posts to the channel
// by itself cannot send it, and the host answers only messages that carry it.
constexpr std::string_view SCRIPT_PONT = R"JS((() => {
  if (window.top !== window) return;
  const canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.okapix;
  if (!canal) return;
  const jeton = '@JETON@';
  const envoyer = canal.postMessage.bind(canal);
  const invoke = (commande, args) => {
    let message;
    try {
      message = JSON.stringify({ commande: String(commande), arguments: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(new Error('Arguments non transmissibles : ' + (e && e.message ? e.message : String(e))));
    }
    return envoyer({ jeton, message }).then((r) => (r === undefined ? null : r));
  };
  const definir = (nom, valeur) =>
    Object.defineProperty(window, nom, { value: Object.freeze(valeur), writable: false, configurable: false, enumerable: false });
  definir('__OKAPIX__', { core: Object.freeze({ invoke }) });
  definir('__OKAPIX_INTERNALS__', { invoke });
})();)JS";

constexpr std::string_view MARQUE_JETON = "@JETON@";

// 128 random bits in hex, new at every launch; nothing when the system has no random source.
std::optional<std::string> jeton_lancement() {
  unsigned char octets[16];
  std::size_t lus = 0;
  while (lus < sizeof octets) {
    const ssize_t n = getrandom(octets + lus, sizeof octets - lus, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    lus += static_cast<std::size_t>(n);
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string jeton;
  for (const unsigned char o : octets) {
    jeton.push_back(HEX[o >> 4]);
    jeton.push_back(HEX[o & 0x0F]);
  }
  return jeton;
}

std::string script_pont(const std::string& jeton) {
  std::string script(SCRIPT_PONT);
  script.replace(script.find(MARQUE_JETON), MARQUE_JETON.size(), jeton);
  return script;
}

constexpr const char* CANAL = "okapix";

struct EtatShell {
  const ProprietesShell* proprietes = nullptr;
  const RappelsShell* rappels = nullptr;
  std::string jeton;
  GtkWidget* fenetre = nullptr;
  WebKitWebView* vue = nullptr;
};

void terminer_requete_introuvable(WebKitURISchemeRequest* requete, const char* chemin) {
  GError* erreur = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Ressource introuvable : %s", chemin);
  webkit_uri_scheme_request_finish_error(requete, erreur);
  g_error_free(erreur);
}

void servir_ressource(WebKitURISchemeRequest* requete, gpointer donnees) {
  const auto* etat = static_cast<const EtatShell*>(donnees);
  const char* chemin = webkit_uri_scheme_request_get_path(requete);
  auto fichier = etat->rappels->fichier ? etat->rappels->fichier(chemin != nullptr && *chemin != '\0' ? chemin : "/")
                                        : std::nullopt;
  if (!fichier) {
    terminer_requete_introuvable(requete, chemin != nullptr ? chemin : "");
    return;
  }
  const std::string* contenu = &fichier->contenu;
  const auto taille = static_cast<gint64>(contenu->size());
  // The stream reads its own copy of the bytes for as long as WebKit needs it.
  GBytes* octets = g_bytes_new(contenu->data(), contenu->size());
  Objet<GInputStream> flux(g_memory_input_stream_new_from_bytes(octets));
  g_bytes_unref(octets);
  Objet<WebKitURISchemeResponse> reponse(webkit_uri_scheme_response_new(flux.get(), taille));
  webkit_uri_scheme_response_set_status(reponse.get(), 200, nullptr);
  const std::string_view type = fichier->type_contenu;
  const std::string mime(type.substr(0, type.find(';')));
  webkit_uri_scheme_response_set_content_type(reponse.get(), mime.c_str());
  // Headers given here replace the ones WebKit derives, so the type goes in too.
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(entetes, "Content-Type", std::string(type).c_str());
  soup_message_headers_append(entetes, "Content-Security-Policy", etat->proprietes->politique_securite.c_str());
  soup_message_headers_append(entetes, "Cache-Control", "no-cache");
  soup_message_headers_append(entetes, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(reponse.get(), entetes);
  webkit_uri_scheme_request_finish_with_response(requete, reponse.get());
}

struct ReponseDifferee {
  WebKitScriptMessageReply* reponse;  // one reference, given back here
  JSCContext* contexte_js;            // one reference, given back here
  host::Resultat resultat;
};

// On the window's loop: answers the page and lets go of the reply.
gboolean repondre_sur_boucle(gpointer donnees) {
  std::unique_ptr<ReponseDifferee> r(static_cast<ReponseDifferee*>(donnees));
  const std::string valeur = host::utf8_valide(r->resultat.valeur());
  if (r->resultat.est_erreur()) {
    webkit_script_message_reply_return_error_message(r->reponse, valeur.c_str());
  } else {
    Objet<JSCValue> retour(r->resultat.est_rien() ? jsc_value_new_null(r->contexte_js)
                                                  : jsc_value_new_string(r->contexte_js, valeur.c_str()));
    webkit_script_message_reply_return_value(r->reponse, retour.get());
  }
  webkit_script_message_reply_unref(r->reponse);
  g_object_unref(r->contexte_js);
  return G_SOURCE_REMOVE;
}

// The message's text when it comes from the bridge of the window's own page:
// the page is one of the application's, and the message carries the launch's
// secret that only the bridge script of the top frame holds.
std::variant<std::string, const char*> message_du_pont(const EtatShell& etat, JSCValue* message) {
  const char* page = webkit_web_view_get_uri(etat.vue);
  if (page == nullptr || !g_str_has_prefix(page, etat.proprietes->prefixe_pages.c_str())) {
    return "Appel natif refusé : page non autorisée.";
  }
  if (!jsc_value_is_object(message)) return "Appel natif refusé : cadre non autorisé.";
  Objet<JSCValue> jeton(jsc_value_object_get_property(message, "jeton"));
  std::unique_ptr<char, decltype(&g_free)> jeton_texte(
      jeton && jsc_value_is_string(jeton.get()) ? jsc_value_to_string(jeton.get()) : nullptr, g_free);
  if (!jeton_texte || !host::egal_temps_constant(jeton_texte.get(), etat.jeton)) {
    return "Appel natif refusé : cadre non autorisé.";
  }
  Objet<JSCValue> contenu(jsc_value_object_get_property(message, "message"));
  if (!contenu || !jsc_value_is_string(contenu.get())) return "Appel natif illisible : message JSON invalide.";
  std::unique_ptr<char, decltype(&g_free)> texte(jsc_value_to_string(contenu.get()), g_free);
  return std::string(texte ? texte.get() : "");
}

gboolean recevoir_appel(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reponse,
                        gpointer donnees) {
  auto* etat = static_cast<EtatShell*>(donnees);
  auto lu = message_du_pont(*etat, message);
  if (const auto* refus = std::get_if<const char*>(&lu)) {
    webkit_script_message_reply_return_error_message(reponse, *refus);
    return TRUE;
  }
  const std::string& texte = std::get<std::string>(lu);
  if (!etat->rappels->message) {
    webkit_script_message_reply_return_error_message(reponse, "Appel natif indisponible.");
    return TRUE;
  }
  // The reply is kept until the answer comes, possibly from a worker thread.
  webkit_script_message_reply_ref(reponse);
  auto* contexte_js = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(message)));
  etat->rappels->message(texte, [reponse, contexte_js](host::Resultat resultat) {
    g_idle_add(repondre_sur_boucle, new ReponseDifferee{reponse, contexte_js, std::move(resultat)});
  });
  return TRUE;
}

WebKitWebView* vue_pour_automation(WebKitAutomationSession*, gpointer donnees) {
  return static_cast<EtatShell*>(donnees)->vue;
}

void automation_demarree(WebKitWebContext*, WebKitAutomationSession* session, gpointer donnees) {
  const auto* etat = static_cast<const EtatShell*>(donnees);
  const ProprietesShell& proprietes = *etat->proprietes;
  unsigned majeure = 0, mineure = 0, corrective = 0;
  std::sscanf(proprietes.version.c_str(), "%u.%u.%u", &majeure, &mineure, &corrective);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, proprietes.nom_programme.c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(majeure), static_cast<guint64>(mineure),
                                      static_cast<guint64>(corrective));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(vue_pour_automation), donnees);
}

gboolean fermer_sur_signal(gpointer donnees) {
  auto* etat = static_cast<EtatShell*>(donnees);
  if (etat->fenetre != nullptr) gtk_widget_destroy(etat->fenetre);
  return G_SOURCE_CONTINUE;
}

void fenetre_detruite(GtkWidget*, gpointer donnees) {
  auto* etat = static_cast<EtatShell*>(donnees);
  etat->fenetre = nullptr;
  etat->vue = nullptr;
  gtk_main_quit();
}

void signaler(const EtatShell& etat, EtapeFenetre etape) {
  if (etat.rappels->etape) etat.rappels->etape(etape);
}

gboolean fenetre_affichee(GtkWidget*, GdkEvent*, gpointer donnees) {
  signaler(*static_cast<const EtatShell*>(donnees), EtapeFenetre::Affichee);
  return FALSE;
}

void chargement_change(WebKitWebView*, WebKitLoadEvent evenement, gpointer donnees) {
  if (evenement == WEBKIT_LOAD_FINISHED) signaler(*static_cast<const EtatShell*>(donnees), EtapeFenetre::PageChargee);
}

bool navigation_permise(const EtatShell& etat, const char* adresse) {
  if (adresse == nullptr) return false;
  if (etat.rappels->navigation) return etat.rappels->navigation(adresse);
  return g_str_has_prefix(adresse, etat.proprietes->prefixe_pages.c_str());
}

// The view never leaves the application's pages and never opens a window of its own.
gboolean decider_politique(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer donnees) {
  const auto* etat = static_cast<const EtatShell*>(donnees);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* requete = action ? webkit_navigation_action_get_request(action) : nullptr;
    if (!navigation_permise(*etat, requete ? webkit_uri_request_get_uri(requete) : nullptr)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// Injected at document start in the top frame, and only into pages under `prefixe`.
void ajouter_script(WebKitUserContentManager* contenu, const std::string& source, const std::string& prefixe) {
  const std::string motif = prefixe + "*";
  const char* const liste[] = {motif.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, liste, nullptr);
  webkit_user_content_manager_add_script(contenu, script);
  webkit_user_script_unref(script);
}

// WebDriver ends a session (and a page may call window.close()) through the view.
void vue_fermee(WebKitWebView*, gpointer donnees) { fermer_sur_signal(donnees); }

void poser_icone(GtkWindow* fenetre, const EtatShell& etat) {
  if (!etat.rappels->fichier || etat.proprietes->chemin_icone.empty()) return;
  const auto fichier = etat.rappels->fichier(etat.proprietes->chemin_icone);
  const std::string* png = fichier ? &fichier->contenu : nullptr;
  if (!png) return;
  Objet<GdkPixbufLoader> chargeur(gdk_pixbuf_loader_new());
  const bool lu = gdk_pixbuf_loader_write(chargeur.get(), reinterpret_cast<const guchar*>(png->data()), png->size(),
                                          nullptr) &&
                  gdk_pixbuf_loader_close(chargeur.get(), nullptr);
  if (GdkPixbuf* image = lu ? gdk_pixbuf_loader_get_pixbuf(chargeur.get()) : nullptr) {
    gtk_window_set_icon(fenetre, image);
  }
}

}  // namespace

std::variant<int, std::string> lancer_fenetre(const ProprietesShell& proprietes, const RappelsShell& rappels,
                                              int& argc, char**& argv) {
  g_set_prgname(proprietes.nom_programme.c_str());
  g_set_application_name(proprietes.nom_application.c_str());
  if (!gtk_init_check(&argc, &argv)) {
    return std::string("affichage indisponible (ni DISPLAY ni WAYLAND_DISPLAY utilisable) ; "
                       "essayez --navigateur");
  }

  EtatShell etat;
  // Caught from here on: a signal that arrives while the view is being built is
  // handled as soon as the main loop runs, by closing the window.
  const guint source_int = g_unix_signal_add(SIGINT, fermer_sur_signal, &etat);
  const guint source_term = g_unix_signal_add(SIGTERM, fermer_sur_signal, &etat);
  etat.proprietes = &proprietes;
  etat.rappels = &rappels;
  if (auto jeton = jeton_lancement()) {
    etat.jeton = std::move(*jeton);
  } else {
    g_source_remove(source_int);
    g_source_remove(source_term);
    return std::string("source d'aléa du système indisponible");
  }

  const std::filesystem::path donnees = dossier_donnees_webview();
  const std::string dossier_donnees = (donnees / "donnees").string();
  const std::string dossier_cache = (donnees / "cache").string();
  Objet<WebKitWebsiteDataManager> gestionnaire(webkit_website_data_manager_new(
      "base-data-directory", dossier_donnees.c_str(), "base-cache-directory", dossier_cache.c_str(), nullptr));
  Objet<WebKitWebContext> contexte_web(webkit_web_context_new_with_website_data_manager(gestionnaire.get()));

  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte_web.get());
  webkit_web_context_register_uri_scheme(contexte_web.get(), proprietes.schema.c_str(), servir_ressource, &etat, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(securite, proprietes.schema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, proprietes.schema.c_str());

  if (proprietes.automation) {
    webkit_web_context_set_automation_allowed(contexte_web.get(), TRUE);
    g_signal_connect(contexte_web.get(), "automation-started", G_CALLBACK(automation_demarree), &etat);
  }

  Objet<WebKitUserContentManager> contenu(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(contenu.get(), CANAL, nullptr)) {
    g_source_remove(source_int);
    g_source_remove(source_term);
    return std::string("canal de commandes natives indisponible");
  }
  g_signal_connect(contenu.get(), "script-message-with-reply-received::okapix", G_CALLBACK(recevoir_appel), &etat);
  ajouter_script(contenu.get(), script_pont(etat.jeton), proprietes.prefixe_pages);
  if (!proprietes.script_page.empty()) ajouter_script(contenu.get(), proprietes.script_page, proprietes.prefixe_pages);

  auto* vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte_web.get(),
                                           "user-content-manager", contenu.get(), "is-controlled-by-automation",
                                           proprietes.automation ? TRUE : FALSE, nullptr));
  etat.vue = vue;
  // Pages painted without compositing: the screens use no 3D transform, canvas or WebGL,
  // and the GL stack behind compositing (software GL where there is no GPU) cost the web
  // process about 100 MiB of its own memory with the modules open.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(vue),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  etat.fenetre = fenetre;
  gtk_window_set_title(GTK_WINDOW(fenetre), proprietes.titre.c_str());
  gtk_window_set_default_size(GTK_WINDOW(fenetre), proprietes.largeur, proprietes.hauteur);
  gtk_window_set_resizable(GTK_WINDOW(fenetre), proprietes.redimensionnable);
  gtk_window_set_decorated(GTK_WINDOW(fenetre), proprietes.decoree);
  gtk_widget_set_size_request(GTK_WIDGET(vue), proprietes.largeur_min, proprietes.hauteur_min);
  poser_icone(GTK_WINDOW(fenetre), etat);
  gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue));

  g_signal_connect(fenetre, "destroy", G_CALLBACK(fenetre_detruite), &etat);
  g_signal_connect(vue, "close", G_CALLBACK(vue_fermee), &etat);
  g_signal_connect(vue, "decide-policy", G_CALLBACK(decider_politique), &etat);
  if (rappels.etape) {
    g_signal_connect(fenetre, "map-event", G_CALLBACK(fenetre_affichee), &etat);
    g_signal_connect(vue, "load-changed", G_CALLBACK(chargement_change), &etat);
  }

  webkit_web_view_load_uri(vue, proprietes.adresse_page.c_str());
  if (proprietes.visible) gtk_widget_show_all(fenetre);
  gtk_main();

  g_source_remove(source_int);
  g_source_remove(source_term);
  return 0;
}

}  // namespace okapix::platform
