// How often each Windows-1251 character turns up in text: the searches scan for the
// rarest characters of a key and compare the rest only where those are found.
#pragma once

#include <array>

namespace richedit {

// How often a character (in upper case) turns up in Russian and English prose, per
// ten thousand; it only picks which character of a key the scan looks for.
constexpr std::array<unsigned short, 256> MakeLetterFrequencies() {
  std::array<unsigned short, 256> f{};
  for (int c = 0; c < 256; ++c)
    f[c] = 20;
  for (int c = '0'; c <= '9'; ++c)
    f[c] = 40;
  f[' '] = 1500;
  f['\r'] = f['\n'] = 300;
  f[','] = f['.'] = 150;
  const char* latin = "ETAOINSHRDLCUMWFGYPBVKJXQZ";
  const unsigned short latinFreq[] = {1200, 900, 800, 750, 700, 670, 630, 600, 600,
                                      420,  400, 280, 280, 240, 240, 220, 200, 200,
                                      190,  150, 100, 80,  20,  20,  10,  10};
  for (int i = 0; latin[i] != 0; ++i)
    f[static_cast<unsigned char>(latin[i])] = latinFreq[i];
  // Cyrillic upper-case letters 0xC0 (А) to 0xDF (Я), then Ё.
  const unsigned short cyrFreq[32] = {800, 160, 450, 170,  300, 850, 90,  160, 740, 120, 350,
                                      440, 320, 670, 1100, 280, 470, 550, 630, 260, 30,  100,
                                      50,  140, 70,  40,   10,  190, 170, 30,  60,  200};
  for (int i = 0; i < 32; ++i)
    f[0xC0 + i] = cyrFreq[i];
  f[0xA8] = 10;
  return f;
}

inline constexpr std::array<unsigned short, 256> kLetterFrequency = MakeLetterFrequencies();

}  // namespace richedit
