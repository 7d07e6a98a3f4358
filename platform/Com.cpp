// The calling thread's apartment: how many successful CoInitialize calls it has
// not yet balanced with CoUninitialize.
#include "platform/Com.h"

namespace platform {
namespace {

thread_local int apartmentEntries = 0;

}  // namespace

HRESULT CoInitialize(void* reserved) {
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void* reserved, uint32_t coInit) {
  if (reserved != nullptr) return E_INVALIDARG;
  // Only the single-threaded apartment exists: the multithreaded model is refused
  // on a thread already in it, and taken as the same apartment on a fresh thread.
  if ((coInit & COINIT_APARTMENTTHREADED) == 0 && apartmentEntries > 0) return RPC_E_CHANGED_MODE;
  return ++apartmentEntries == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (apartmentEntries > 0) --apartmentEntries;
}

bool ComInitialized() {
  return apartmentEntries > 0;
}

}  // namespace platform
