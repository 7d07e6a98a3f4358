// Internal to the platform layer: deleting a folder tree without ever following a
// symbolic link out of it.
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform::detail {

// Deletes the folder posix (not a symbolic link to one) with everything in it.
// Symbolic links inside are removed as links; read-only files and folders are
// deleted as the shell deletes them. Goes on past an entry it cannot delete, so
// that what can go is gone and the rest stays whole (no file is ever half deleted).
// 0 on success, else the Windows error code of the first failure.
[[nodiscard]] uint32_t RemoveTree(const std::filesystem::path& posix);

}  // namespace platform::detail
