#pragma once
// The one media-type table of the host: the LAN server, --navigateur and the
// window's okapix:// scheme all answer with it.
#include <string_view>

namespace okapix::http {

// Media type from the end of the lower-cased path; "application/octet-stream"
// for anything unknown or a path shorter than 3 characters.
std::string_view type_contenu(std::string_view chemin);

}  // namespace okapix::http
