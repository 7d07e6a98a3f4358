// File names crossing between the host (UTF-8 bytes) and the programs
// (Windows-1251).
//
// A host name whose every character Windows-1251 has converts to that text. Any
// other name cannot be written in the code page without loss ("γδ.txt" and
// "αβ.txt" would both become "??.txt"), so its Windows form keeps the host's bytes:
// kHostNameMark, then the name's bytes as they are. No Windows name holds that
// character, so such a component is never taken for a converted one, and it leads
// back to its very file only.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Opens a component that holds the host's bytes of its name.
inline constexpr char kHostNameMark = '\x01';

// The Windows form of one host name (no separators).
[[nodiscard]] std::string HostNameToAnsi(std::string_view utf8);
// The host name (UTF-8 bytes) of one Windows name, converted or kept.
[[nodiscard]] std::string AnsiToHostName(std::string_view ansi);
// The Windows form of a host path: each component as HostNameToAnsi makes it,
// separators kept.
[[nodiscard]] std::string HostPathToAnsi(std::string_view utf8);
// A path as a person reads it, in Windows-1251: each kept component converted as
// well as the code page allows (characters it lacks become "?").
[[nodiscard]] std::string DisplayFileName(std::string_view ansi);

}  // namespace platform
