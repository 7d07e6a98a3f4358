// A document's file mapped for reading where it lies: nothing is copied, and the
// pages a pass has finished with are handed back, so that the program's memory
// stays that of the stretch in hand whatever the file's size.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace filtertool {

class TMappedFile {
 public:
  // The regular file at PosixPath mapped whole, or nullptr when it is no regular
  // file, cannot be opened or mapped, or holds more than MaxSize bytes. Should the
  // file shrink while it is read (another program truncating it), the read of a
  // lost page cannot go on: FaultMessage goes to standard error and the program
  // ends with exit code 2, instead of dying of the signal the system sends.
  [[nodiscard]] static std::unique_ptr<TMappedFile> Open(const std::string& PosixPath,
                                                         std::size_t MaxSize,
                                                         const std::string& FaultMessage);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  [[nodiscard]] std::string_view Bytes() const { return {data_, size_}; }

  // Gives back the pages that lie wholly in front of To and at or behind the page
  // holding From. Reading them again later reads the file again.
  void Release(std::size_t From, std::size_t To) const;

 private:
  TMappedFile(const char* Data, std::size_t Size) : data_(Data), size_(Size) {}
  const char* data_;
  std::size_t size_;
};

}  // namespace filtertool
