#pragma once
// Settings of this process that each system makes its own way.
#include <string>
#include <vector>

namespace okapix::platform {

// Large blocks (snapshots and their texts, megabytes each, allocated and freed
// by many short threads) are handed back to the system when freed, so that
// the process does not keep growing under load.
void rendre_grands_blocs();

// A write to a pipe or socket whose reader has gone fails with an error
// instead of ending the process.
void ignorer_tube_rompu();

// The program's arguments after its name, in UTF-8. Windows hands `main` its
// arguments through the ANSI code page, which loses letters it cannot hold
// (a folder named with them would not be found): they are read again in UTF-16.
std::vector<std::string> arguments_programme(int argc, char** argv);

}  // namespace okapix::platform
