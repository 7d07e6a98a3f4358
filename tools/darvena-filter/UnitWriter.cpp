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
    std::uint32_t code = static_cast<std::uint32_t>(bytes.size()) << 24;
    for (std::size_t k = 0; k < bytes.size() && k < 3; ++k)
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
    // Four characters a step while none of them is a CR; a CR is taken alone.
    while (i < stop) {
      if (i + 4 <= stop) {
        const unsigned char c0 = in[i], c1 = in[i + 1], c2 = in[i + 2], c3 = in[i + 3];
        if (c0 != '\r' && c1 != '\r' && c2 != '\r' && c3 != '\r') {
          const std::uint32_t k0 = code_[c0], k1 = code_[c1], k2 = code_[c2], k3 = code_[c3];
          std::memcpy(out, &k0, 4);
          out += k0 >> 24;
          std::memcpy(out, &k1, 4);
          out += k1 >> 24;
          std::memcpy(out, &k2, 4);
          out += k2 >> 24;
          std::memcpy(out, &k3, 4);
          out += k3 >> 24;
          i += 4;
          continue;
        }
      }
      const unsigned char c = in[i];
      const std::uint32_t k = code_[c];
      std::memcpy(out, &k, 4);
      out += k >> 24;
      ++i;
      if (c == '\r' && i < n && in[i] == '\n') ++i;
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
