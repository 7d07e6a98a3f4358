// COM as the shell's objects need it: a thread enters an apartment with
// CoInitialize before it creates any object, and leaves it with CoUninitialize.
// Only the single-threaded apartment exists; the state belongs to the calling
// thread.
#pragma once

#include <cstdint>

namespace platform {

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FB);

inline constexpr uint32_t COINIT_APARTMENTTHREADED = 0x2;
inline constexpr uint32_t COINIT_MULTITHREADED = 0x0;

[[nodiscard]] constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
[[nodiscard]] constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The HRESULT that carries a Windows error code (HRESULT_FROM_WIN32).
[[nodiscard]] constexpr HRESULT HResultFromWin32(uint32_t error) {
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFF) | 0x80070000u);
}

// Enters the single-threaded apartment on the calling thread: S_OK the first time,
// S_FALSE when the thread is in it already (each success needs its CoUninitialize).
HRESULT CoInitialize(void* reserved = nullptr);
// The same with a model: COINIT_APARTMENTTHREADED, or RPC_E_CHANGED_MODE for the
// multithreaded one on a thread already in an apartment.
HRESULT CoInitializeEx(void* reserved, uint32_t coInit);
// Leaves the apartment once for each successful CoInitialize.
void CoUninitialize();
// Whether the calling thread is in an apartment (objects may be created).
[[nodiscard]] bool ComInitialized();

}  // namespace platform
