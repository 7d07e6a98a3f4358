// Starts as a program of the machine does, asking for the rights its manifest
// names, and prints whether it runs elevated.
#include <cstdio>

#include "platform/Machine.h"

int main() {
  platform::ElevateAsManifestAsks();
  std::puts(platform::ProcessElevated() ? "elevated" : "not elevated");
  return 0;
}
