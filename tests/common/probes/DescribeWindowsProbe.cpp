// Prints the description of the machine's Windows, as the viewer makes it at start.
#include <cstdio>

#include "common/OsDescriptionUnit.h"
#include "platform/CodePage.h"

int main() {
  std::puts(platform::AnsiToUtf8(darvena::DescribeWindows()).c_str());
  return 0;
}
