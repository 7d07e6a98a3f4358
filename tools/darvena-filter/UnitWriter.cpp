#include "tools/darvena-filter/UnitWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/CodePage.h"

namespace filtertool {
namespace {

constexpr std::string_view kRedOn = "\x1b[31m";
constexpr std::string_view kColourOff = "\x1b[0m";
constexpr std::size_t kFirstCapacity = 1 << 20;
// Bytes converted between two checks of the buffer's room.
constexpr std::size_t kPiece = 1 << 16;
// Every character writes four bytes and keeps as many as it needs; a wide step
// writes sixteen.
constexpr std::size_t kSlack = 32;

#if defined(__SSE2__)
// For each set of Cyrillic letters among eight characters (bit j: character j),
// how the eight pairs (lead byte, last byte) close up into their UTF-8: a letter
// keeps both bytes, any other character its last byte only.
struct TCloseUp {
  std::array<std::array<unsigned char, 16>, 256> Shuffle{};
  std::array<unsigned char, 256> Length{};
  constexpr TCloseUp() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int j = 0; j < 8; ++j) {
        if ((m >> j) & 1) Shuffle[m][n++] = static_cast<unsigned char>(2 * j);
        Shuffle[m][n++] = static_cast<unsigned char>(2 * j + 1);
      }
      Length[m] = static_cast<unsigned char>(n);
      for (; n < 16; ++n)
        Shuffle[m][n] = 0x80;
    }
  }
};
constexpr TCloseUp kCloseUp;

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}

// Sixteen characters from In to UTF-8 at Out when each is a Cyrillic letter
// (C0 to FF, А to я) or ASCII other than CR and LF; eight when only the first eight
// are. Returns how many were written (0: the first eight need the table), and
// moves Out on.
__attribute__((target("ssse3"))) std::size_t CyrillicToUtf8(const unsigned char* In, char*& Out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In));
  const __m128i letter = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xC0))), v);
  const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xF0))), v);
  const __m128i breaks =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  const unsigned letters = static_cast<unsigned>(_mm_movemask_epi8(letter));
  const unsigned upper = static_cast<unsigned>(_mm_movemask_epi8(v));
  const unsigned ok =
      (~upper & ~static_cast<unsigned>(_mm_movemask_epi8(breaks)) & 0xFFFF) | letters;
  if ((ok & 0xFF) != 0xFF) return 0;
  // А..п (C0..EF) are D0 90..D0 BF; р..я (F0..FF) are D1 80..D1 8F.
  const __m128i lead =
      _mm_add_epi8(_mm_set1_epi8(static_cast<char>(0xD0)), _mm_and_si128(high, _mm_set1_epi8(1)));
  const __m128i last = _mm_sub_epi8(_mm_sub_epi8(v, _mm_and_si128(letter, _mm_set1_epi8(0x30))),
                                    _mm_and_si128(high, _mm_set1_epi8(0x40)));
  auto put = [&Out](__m128i pairs, unsigned mask) __attribute__((target("ssse3"))) {
    const __m128i order =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCloseUp.Shuffle[mask].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_shuffle_epi8(pairs, order));
    Out += kCloseUp.Length[mask];
  };
  put(_mm_unpacklo_epi8(lead, last), letters & 0xFF);
  if ((ok >> 8) != 0xFF) return 8;
  put(_mm_unpackhi_epi8(lead, last), letters >> 8);
  return 16;
}

// Sixteen characters copied when none is a line break; 0 otherwise.
std::size_t CopyWithoutBreaks(const unsigned char* In, char*& Out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In));
  const __m128i breaks =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  if (_mm_movemask_epi8(breaks) != 0) return 0;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), v);
  Out += 16;
  return 16;
}
#endif

}  // namespace

TUnitWriter::TUnitWriter(const TWriteStyle& Style) : color_(Style.Color) {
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
#if defined(__SSE2__)
  if (Style.Encoding == TOutputEncoding::Utf8) {
    // The wide step knows the letters' UTF-8 by rule; it runs when the table agrees.
    bool agrees = HasSsse3();
    for (int c = 0xC0; c < 0x100; ++c) {
      const std::uint32_t lead = c >= 0xF0 ? 0xD1 : 0xD0;
      const std::uint32_t last = static_cast<std::uint32_t>(c >= 0xF0 ? c - 0x70 : c - 0x30);
      agrees = agrees && code_[c] == ((2u << 24) | (last << 8) | lead);
    }
    wide_ = agrees ? TWide::Cyrillic : TWide::None;
  } else {
    wide_ = TWide::Copy;
  }
#endif
  Grow(kFirstCapacity + kPiece * 3 + kSlack);
}

void TUnitWriter::Reserve(std::size_t Bytes) {
  const std::size_t need = used_ + Bytes + kSlack;
  if (need > capacity_) Grow(std::max(need, capacity_ * 2));
}

void TUnitWriter::Grow(std::size_t Capacity) {
  // Left uninitialised: only what is written is touched, and only what is used is
  // copied.
  std::unique_ptr<char[]> larger(new char[Capacity]);
  if (used_ > 0) std::memcpy(larger.get(), buffer_.get(), used_);
  buffer_ = std::move(larger);
  capacity_ = Capacity;
}

void TUnitWriter::Append(std::string_view Bytes) {
  Reserve(Bytes.size());
  std::memcpy(buffer_.get() + used_, Bytes.data(), Bytes.size());
  used_ += Bytes.size();
}

void TUnitWriter::Convert(std::string_view Bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(Bytes.data());
  const std::size_t n = Bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t stop = std::min(n, i + kPiece);
    Reserve((stop - i) * 3);
    char* out = buffer_.get() + used_;
    // Sixteen or eight characters a step where the wide step takes them, else four
    // a step while none of them is a CR; a CR is taken alone.
    while (i < stop) {
#if defined(__SSE2__)
      if (wide_ != TWide::None && i + 16 <= stop) {
        const std::size_t done =
            wide_ == TWide::Cyrillic ? CyrillicToUtf8(in + i, out) : CopyWithoutBreaks(in + i, out);
        if (done > 0) {
          i += done;
          continue;
        }
      }
#endif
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
    used_ = static_cast<std::size_t>(out - buffer_.get());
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
    const ssize_t n = write(Fd, buffer_.get() + done, used_ - done);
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
