// The first thing a program of the product does with the machine: make sure it can
// be used, and tell the user plainly when it cannot.
#pragma once

#include <string>

namespace darvena {

// Whether the machine (the folder that holds drive C: and the registry) can be
// used. When its folder cannot be created, a box with the caption says so in one
// sentence, naming the folder; the program should then end.
[[nodiscard]] bool MachineReady(const std::string& Caption);

}  // namespace darvena
