// The rich-text reader on hand-written files, one construct each, and on damaged ones.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "ModelTestUtil.h"
#include "platform/CodePage.h"
#include "richedit/TextModel.h"

using namespace richedit;
using richedit::test::AlignmentMap;

namespace {

// Reads the whole file in binary mode, so the CR LF pairs and raw bytes reach the reader as
// stored; a file that cannot be opened fails the expectation but still returns a string, so the
// test goes on and reports the mismatch per case.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(DARVENA_RICHEDIT_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Goes through LoadRichTextOrPlain, so input without the rich header loads as plain text instead
// of failing; header_only_lowercase.txt depends on that.
TTextModel Load(const std::string& bytes) {
  TTextModel m;
  m.LoadRichTextOrPlain(bytes);
  return m;
}

// The model keeps its text in the ANSI code page; converting to UTF-8 lets the expected strings be
// written as readable literals.
std::string Utf8(const TTextModel& m) {
  return platform::AnsiToUtf8(m.Text());
}

TEST(RtfReader, TextOfEachConstruct) {
  using namespace std::string_literals;
  const struct {
    const char* File;
    std::string Text;  // UTF-8
  } cases[] = {
      {"ansicpg1251.rtf", "Кот и пёс"},
      {"fcharset.rtf",
       "caf? € кот ?"
       "? ?"},
      {"cpg.rtf", "кот ?x"},
      {"unicode.rtf", "кот Ё|ё|€|?|?|Я."},
      {"groups.rtf", "abcdefgh"},
      {"character.rtf", "nbninununrnxp"},
      {"paragraphs.rtf", "one\r\ntwo\r\nthree\tfour\r\nfive\r\nsix"},
      {"alignment.rtf", "centre\r\nright\r\nleft\r\njustified\r\nlast"},
      {"named_characters.rtf", "a—b–c•d‘e’f“g”h\u00A0i\u00ADj-k\\l{m}n"},
      {"ignorable.rtf", "abc"},
      {"skipped.rtf", "abclinkd7e"},
      {"bin.rtf", "abc"},
      {"table.rtf", "a\tb\t\r\nc\t\r\nend"},
      {"missing_chars.rtf",
       "??"
       "?-?-Я"},
      {"nul_and_controls.rtf", "a\0b\rc\nde\tf"s},
      {"header_only_lowercase.txt", "{\\RTF1 upper-case header is not rich text}"},
      {"wordpad_like.rtf", "Привет, мир!\r\nCentred\r\n"},
      {"word_like.rtf", "Слово жирно\r\n"},
      {"libreoffice_like.rtf", "Первый\r\nвторой\r\n"},
      // A hyperlink shows its result; the instruction is not text.
      {"abiword_hyperlink.rtf", "See the site now.\r\n"},
      // Fields nested past the reader's depth limit keep their result and the text
      // after them.
      {"deep_fields.rtf", "before deep text after3 end"},
      // "\ansi" alone: the system's ANSI code page, Windows-1251.
      {"ansi_cyrillic.rtf", "Кот и пёс"},
  };
  // Each fixture is compared as a whole text, with its file name in the message to tell which
  // construct broke.
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(Load(Fixture(c.File))), c.Text) << c.File;
}

// Each of the eight characters of groups.rtf is checked against the format its group should have
// pushed, and the following ones against the format restored on leaving it: offset 6 takes Courier
// New at 36 half-points, and offset 7 is back to Arial 24.
TEST(RtfReader, GroupsPushAndPopTheFormat) {
  const TTextModel m = Load(Fixture("groups.rtf"));
  const TRgb red{255, 0, 0};
  const struct {
    int At;
    bool Bold, Italic;
    TRgb Color;
    const char* Font;
    int Size;
  } cases[] = {
      {0, false, false, kBlack, "Arial", 24},       {1, true, false, kBlack, "Arial", 24},
      {2, true, true, kBlack, "Arial", 24},         {3, true, true, red, "Arial", 24},
      {4, true, false, kBlack, "Arial", 24},        {5, false, false, kBlack, "Arial", 24},
      {6, false, false, kBlack, "Courier New", 36}, {7, false, false, kBlack, "Arial", 24}};
  for (const auto& c : cases) {
    const TCharFormat& f = m.FormatAt(c.At);
    EXPECT_EQ(f.Styles.Bold, c.Bold) << c.At;
    EXPECT_EQ(f.Styles.Italic, c.Italic) << c.At;
    EXPECT_EQ(f.Color, c.Color) << c.At;
    EXPECT_EQ(f.FontName, c.Font) << c.At;
    EXPECT_EQ(f.SizeHalfPoints, c.Size) << c.At;
    // The charset holds at every offset, whatever the group.
    EXPECT_EQ(f.Charset, kRussianCharset);
  }
}

TEST(RtfReader, CharacterFormattingWords) {
  const TTextModel m = Load(Fixture("character.rtf"));
  // n b n i n u n u n r n x p
  const char* expected = "-B-I-U-U-R-*p";
  // The combined case is tested first, since bold, italic, underline and red together would
  // otherwise match "B"; a character with no style or colour maps to "p" only at 24 half-points,
  // else to "-", one letter for each of the 13 characters.
  for (int i = 0; i < m.TextLength(); ++i) {
    const TCharFormat& f = m.FormatAt(i);
    std::string got;
    if (f.Styles.Bold && f.Styles.Italic && f.Styles.Underline && f.Color == kRed) {
      got = "*";
    } else if (f.Styles.Bold) {
      got = "B";
    } else if (f.Styles.Italic) {
      got = "I";
    } else if (f.Styles.Underline) {
      got = "U";
    } else if (f.Color == kRed) {
      got = "R";
    } else {
      got = f.SizeHalfPoints == 24 ? "p" : "-";
    }
    EXPECT_EQ(got, std::string(1, expected[i])) << "character " << i;
  }
}

TEST(RtfReader, ParagraphAlignment) {
  // AlignmentMap gives one letter per paragraph: the trailing break in wordpad_like.rtf leaves an
  // empty third paragraph, hence three letters for two lines.
  EXPECT_EQ(AlignmentMap(Load(Fixture("alignment.rtf"))), "crllc");
  EXPECT_EQ(AlignmentMap(Load(Fixture("wordpad_like.rtf"))), "lcc");
  EXPECT_EQ(AlignmentMap(Load(Fixture("libreoffice_like.rtf"))), "lrr");
}

TEST(RtfReader, BulletedParagraphs) {
  // The shape word processors write: the rendered bullet in \pntext (not text), the
  // bullet itself in {\*\pn ...}, carried over \par until \pard; a numbered list and
  // a \pn inside a skipped table are not bullets.
  const TTextModel m = Load(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\pn\\pnlvlblt}}"
      "\\pard{\\pntext\\f0\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
      "\\fi-200\\li200\\qc one\\par{\\pntext\\'95\\tab}two\\par\\pard three\\par"
      "{\\*\\pn\\pnlvlbody\\pndec}four\\par\\pard{\\*\\pn\\pnlvlblt}}");
  // No bullet character appears in the text, so the \pntext groups yield nothing; of the five
  // paragraphs, the first two are bulleted (carried over \par), "three" is not after \pard, "four"
  // has a numbered \pn, and the empty last one takes the final bullet \pn.
  EXPECT_EQ(m.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(richedit::test::BulletMap(m), "**--*");
  // \qc is carried to "two" by \par and reset to left by the \pard before "three".
  EXPECT_EQ(AlignmentMap(m), "cclll");
}

TEST(RtfReader, FormatsOfRealWorldShapes) {
  const TTextModel word = Load(Fixture("word_like.rtf"));
  EXPECT_EQ(word.FormatAt(0).FontName, "Calibri");
  EXPECT_EQ(word.FormatAt(0).SizeHalfPoints, 22);
  EXPECT_FALSE(word.FormatAt(0).Styles.Bold);
  // Offset 6 is the first letter of the second word, after five letters and a space.
  EXPECT_TRUE(word.FormatAt(6).Styles.Bold);
  EXPECT_EQ(word.FormatAt(6).Color, kRed);

  const TTextModel office = Load(Fixture("libreoffice_like.rtf"));
  EXPECT_EQ(office.FormatAt(0).FontName, "Liberation Sans");
  // Offset 8 is the first character of the second paragraph: six letters plus the CR LF.
  EXPECT_EQ(office.FormatAt(8).Color, (TRgb{128, 128, 128}));
  EXPECT_TRUE(office.FormatAt(8).Styles.Italic);

  const TTextModel pad = Load(Fixture("wordpad_like.rtf"));
  // "Привет, " is eight bytes in Windows-1251, so offset 8 is "м" and offset 11 is "!", which is
  // past the bold run.
  EXPECT_EQ(platform::AnsiToUtf8(pad.Text().substr(8)), "мир!\r\nCentred\r\n");
  EXPECT_TRUE(pad.FormatAt(8).Styles.Bold);
  EXPECT_EQ(pad.FormatAt(8).Color, kRed);
  EXPECT_FALSE(pad.FormatAt(11).Styles.Bold);
}

TEST(RtfReader, DamagedFilesReadAsFarAsTheyGo) {
  const struct {
    const char* File;
    const char* StartsWith;
  } cases[] = {
      {"bad_unbalanced_close.rtf", "a"},
      {"bad_truncated.rtf", "bold"},
      {"bad_truncated_word.rtf", "text\r\nmore"},
      {"bad_huge_numbers.rtf", "xyz"},
      {"bad_long_word.rtf", "ab"},
      {"bad_hex.rtf", "azzbL"},
  };
  for (const auto& c : cases) {
    const std::string bytes = Fixture(c.File);
    const TTextModel m = Load(bytes);
    // A damaged file must still give the text before the damage and never more characters than it
    // has bytes.
    EXPECT_TRUE(m.Text().starts_with(c.StartsWith)) << c.File << ": " << m.Text();
    EXPECT_LE(m.TextLength(), static_cast<int>(bytes.size())) << c.File;
  }
  EXPECT_EQ(Load(Fixture("bad_unbalanced_close.rtf")).Text(), "a");
  // The oversized size word leaves character 1 at 3276 half-points.
  EXPECT_EQ(Load(Fixture("bad_huge_numbers.rtf")).FormatAt(1).SizeHalfPoints, 3276);
}

TEST(RtfReader, DeepNestingNeedsNoStackOfItsOwnSize) {
  // 200000 nested groups would exhaust a call stack if each level recursed; because they all
  // close, "out" is read at the top level after "deep".
  const std::string closed =
      "{\\rtf1\\ansi" + std::string(200000, '{') + "deep" + std::string(200000, '}') + "out}";
  EXPECT_EQ(Load(closed).Text(), "deepout");
  std::string open = "{\\rtf1\\ansi";
  // 100000 groups, each switching bold on, are never closed: at the end of input the text is still
  // kept with the innermost format.
  for (int i = 0; i < 100000; ++i)
    open += "{\\b";
  open += " x";
  const TTextModel m = Load(open);
  EXPECT_EQ(m.Text(), "x");
  EXPECT_TRUE(m.FormatAt(0).Styles.Bold);
}

// Damage of every kind at random places in the fixtures: the reader must come back
// with no more text than the input has bytes (and, under the sanitizers, cleanly).
// Damage to the header makes plain text of the file, which is not this test's concern.
TEST(RtfReader, SurvivesRandomDamage) {
  const char* files[] = {"word_like.rtf", "libreoffice_like.rtf",
                         "skipped.rtf",   "unicode.rtf",
                         "table.rtf",     "bin.rtf"};
  // A fixed seed makes every round repeatable, so the reported round number reproduces a failure.
  std::mt19937 rng(1);
  const char* pieces[] = {"{", "}", "\\", "\\'", "\\u", "\\bin", "\\*", "\\uc9", "-", "9", "\\par"};
  for (const char* file : files) {
    const std::string original = Fixture(file);
    for (int round = 0; round < 300; ++round) {
      std::string bytes = original;
      // Four edits per round: insert a piece the reader treats specially, erase up to 7 bytes, or
      // overwrite one byte with a random value.
      for (int k = 0; k < 4; ++k) {
        const std::size_t at = rng() % bytes.size();
        switch (rng() % 3) {
          case 0:
            bytes.insert(at, pieces[rng() % std::size(pieces)]);
            break;
          case 1:
            bytes.erase(at, rng() % 8);
            break;
          default:
            bytes[at] = static_cast<char>(rng());
            break;
        }
      }
      // A quarter of the rounds truncate as well: rng() % (size - 4) is 0..size-5, so the new size
      // is 5..size, e.g. 5..100 for 100 bytes.
      if (rng() % 4 == 0) bytes.resize(5 + rng() % (bytes.size() - 4));
      const TTextModel m = Load(bytes);
      // The load is done before this check, so inputs that fall back to plain text are still read;
      // they are exempt from the bound only because plain loading turns a lone "\n" into "\r\n"
      // and can grow the text.
      if (!TTextModel::IsRichText(bytes)) continue;  // read as plain text instead
      ASSERT_LE(m.TextLength(), static_cast<int>(bytes.size())) << file << " round " << round;
    }
  }
}

}  // namespace
