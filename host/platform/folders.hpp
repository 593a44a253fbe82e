#pragma once
// Where files land on this system: the documents folder for saved files and
// the web view's data folder, with the environment overrides tests rely on.
#include <filesystem>
#include <optional>
#include <string>

namespace okapix::platform {

// Inputs of the documents-folder choice; empty values count as unset.
struct SourcesDocuments {
  std::optional<std::string> userprofile;
  std::optional<std::string> localappdata;
  std::optional<std::string> documents_xdg;
  std::filesystem::path temporaire;
};

// USERPROFILE/Documents, else LOCALAPPDATA, else the XDG documents folder,
// else the temporary folder. The caller appends the application folder.
std::filesystem::path choisir_dossier_documents(const SourcesDocuments& sources);

// The same choice from this process's environment.
std::filesystem::path dossier_documents();

// An environment variable naming a folder, read in the system's own spelling
// (UTF-16 on Windows, where a narrow read loses what the ANSI code page cannot
// hold); nothing when unset or empty.
std::optional<std::filesystem::path> dossier_environnement(const char* nom);

// Web view data: OKAPIX_DATA_DIR when set, else $XDG_DATA_HOME/okapix-folkora/webview.
std::filesystem::path dossier_donnees_webview();

}  // namespace okapix::platform
