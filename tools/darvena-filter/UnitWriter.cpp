#include "tools/darvena-filter/UnitWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/CodePage.h"

namespace filtertool {
namespace {

constexpr std::string_view kRedOn = "\x1b[31m";
constexpr std::string_view kColourOff = "\x1b[0m";
constexpr std::size_t kFlushAt = 1 << 20;
// Bytes converted between two checks of the buffer's room.
constexpr std::size_t kPiece = 1 << 16;
// Every character writes four bytes and keeps as many as it needs.
constexpr std::size_t kSlack = 4;

}  // namespace

TUnitWriter::TUnitWriter(const TWriteStyle& Style, int Fd) : color_(Style.Color), fd_(Fd) {
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    std::string bytes = Style.Encoding == TOutputEncoding::Utf8 ? platform::AnsiToUtf8(one) : one;
    // CR and LF are both a line break (a CR LF is one; Convert skips its LF).
    if (c == '\r' || c == '\n') bytes = Style.Crlf ? "\r\n" : "\n";
    length_[c] = static_cast<std::uint8_t>(bytes.size());
    std::uint32_t code = 0;
    for (std::size_t k = 0; k < bytes.size() && k < 4; ++k)
      code |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    code_[c] = code;
  }
  buffer_.resize(kFlushAt + kPiece * 3 + 64);
}

void TUnitWriter::Reserve(std::size_t Bytes) {
  if (fd_ >= 0 && used_ >= kFlushAt) WriteOut(fd_);
  const std::size_t need = used_ + Bytes + kSlack;
  if (need > buffer_.size()) buffer_.resize(std::max(need, buffer_.size() * 2));
}

void TUnitWriter::Append(std::string_view Bytes) {
  Reserve(Bytes.size());
  std::memcpy(buffer_.data() + used_, Bytes.data(), Bytes.size());
  used_ += Bytes.size();
}

void TUnitWriter::Convert(std::string_view Bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(Bytes.data());
  const std::size_t n = Bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t stop = std::min(n, i + kPiece);
    Reserve((stop - i) * 3);
    char* out = buffer_.data() + used_;
    for (; i < stop; ++i) {
      const unsigned char c = in[i];
      std::memcpy(out, &code_[c], 4);
      out += length_[c];
      if (c == '\r' && i + 1 < n && in[i + 1] == '\n') ++i;
    }
    used_ = static_cast<std::size_t>(out - buffer_.data());
  }
}

void TUnitWriter::Keep(std::string_view Unit, const std::vector<viewer::TByteSpan>& Red) {
  if (!color_) {
    Convert(Unit);
    return;
  }
  std::size_t from = 0;
  for (const viewer::TByteSpan& span : Red) {
    Convert(Unit.substr(from, span.Start - from));
    Append(kRedOn);
    Convert(Unit.substr(span.Start, span.Length));
    Append(kColourOff);
    from = span.Start + span.Length;
  }
  Convert(Unit.substr(from));
}

void TUnitWriter::EndText() {
  Convert("\n");
}

bool TUnitWriter::WriteOut(int Fd) {
  std::size_t done = 0;
  while (done < used_ && !failed_) {
    const ssize_t n = write(Fd, buffer_.data() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
  return !failed_;
}

}  // namespace filtertool
