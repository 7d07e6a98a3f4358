// The running marker that setup and uninstall share with the viewer: the named
// object "darvena_memfile", held until the program ends.
#pragma once

#include "platform/KernelObjects.h"

namespace darvena {

// The name of the viewer's running marker.
inline constexpr const char* RunMarkerName = "darvena_memfile";

// The handle CreateRunMarker keeps open for the rest of the program.
extern platform::TKernelHandle RunMarker;

// Creates the marker (64 bytes, read/write). True when it did not exist before;
// when it did (a viewer runs), the window of class "TMainForm", if there is one,
// is posted WM_QUIT, and the program goes on without waiting for the viewer.
bool CreateRunMarker();

}  // namespace darvena
