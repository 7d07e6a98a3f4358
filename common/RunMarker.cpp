/*
 * Creates the viewer's running marker and, when a viewer already holds it, asks that viewer to
 * quit.
 */
#include "common/RunMarker.h"

#include "platform/PlatformError.h"
#include "platform/WindowClasses.h"

namespace darvena {

platform::TKernelHandle RunMarker;

bool CreateRunMarker() {
  platform::TCreateMappingResult marker =
      platform::CreateFileMapping(RunMarkerName, 64, platform::kPageReadWrite);
  // The handle is kept even when the marker already existed, so this program holds it too.
  RunMarker = std::move(marker.Handle);
  if (marker.LastError != platform::kErrorAlreadyExists) return true;
  const platform::HWND viewer = platform::FindWindow("TMainForm");
  if (viewer != platform::HWND{}) platform::PostMessage(viewer, platform::WM_QUIT, 0, 0);
  return false;
}

}  // namespace darvena
