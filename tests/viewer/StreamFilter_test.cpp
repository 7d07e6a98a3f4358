// The streamed run against the loaded one: the document loaded into the model and
// narrowed by RunFilter is the reference for every kept byte, red character, match
// count and line count; the file's bytes are streamed in stretches of every size.
#include "viewer/StreamFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "richedit/TextModel.h"
#include "viewer/FileBreaks.h"
#include "viewer/ModelFilterText.h"
#include "viewer/Paragraphs.h"

using platform::Utf8ToAnsi;
using namespace viewer;

namespace {

struct TResult {
  std::string Text;  // line breaks as CR LF
  std::vector<char> Red;
  std::int64_t Found = 0;
  std::int64_t Lines = 0;
  friend bool operator==(const TResult&, const TResult&) = default;
};

// Loaded as the viewer loads a plain-text document, then filtered.
TResult Loaded(const std::string& bytes, const TFilterRequest& request) {
  richedit::TTextModel model;
  EXPECT_TRUE(model.LoadPlainText(bytes));
  const TParagraphIndex index = IndexParagraphs(model.Text());
  TModelFilterText text(model);
  const TFilterOutcome outcome = RunFilter(text, index.Bounds, index.ParaCount, request, nullptr);
  TResult r;
  r.Text = model.Text();
  r.Red.assign(r.Text.size(), 0);
  for (const auto& span : model.Spans(0, model.TextLength())) {
    if (model.Format(span.FormatIndex).Color == richedit::kRed) {
      std::fill(r.Red.begin() + span.Start, r.Red.begin() + span.Start + span.Length, 1);
    }
  }
  r.Found = outcome.Found;
  r.Lines = model.LineCount();
  return r;
}

// Kept units with their breaks made CR LF, as the model would hold them.
class TCollected final : public TKeptUnits {
 public:
  void Keep(std::string_view unit, const std::vector<TByteSpan>& red) override {
    std::vector<char> flags(unit.size(), 0);
    for (std::size_t k = 0; k < red.size(); ++k) {
      // Spans ascend and never touch: the model would have joined them.
      if (k > 0) {
        EXPECT_GT(red[k].Start, red[k - 1].Start + red[k - 1].Length);
      }
      ASSERT_GT(red[k].Length, 0u);
      std::fill(flags.begin() + red[k].Start, flags.begin() + red[k].Start + red[k].Length, 1);
    }
    for (std::size_t i = 0; i < unit.size(); ++i) {
      if (IsBreakByte(unit[i])) {
        if (unit[i] == '\r' && i + 1 < unit.size() && unit[i + 1] == '\n') ++i;
        result.Text += "\r\n";
        result.Red.insert(result.Red.end(), {0, 0});
      } else {
        result.Text += unit[i];
        result.Red.push_back(flags[i]);
      }
    }
  }
  TResult result;
};

// Streamed in stretches of about Stretch bytes (0: one stretch).
TResult Streamed(const std::string& bytes, const TFilterRequest& request, std::size_t stretch,
                 bool counted = true) {
  const TStreamFilter filter(request, counted);
  TCollected kept;
  TStreamTally tally;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t to = stretch == 0 ? bytes.size() : filter.CutAt(bytes, from, from + stretch);
    EXPECT_GT(to, from);
    tally.Append(filter.Run(bytes, from, to, kept));
    from = to;
  }
  kept.result.Found = tally.Found();
  kept.result.Lines = tally.Lines();
  return kept.result;
}

std::string A(const char* utf8) {
  return Utf8ToAnsi(utf8);
}

// Random documents of words in either case, spaces, punctuation and every kind of
// line break, runs of empty lines included.
std::string RandomText(std::mt19937& rng, int tokens) {
  static const char* const kTokens[] = {
      "кот",   "КОТ", "Кот", "котёнок",  "пёс",  "ПЁС",  "Пёс",  "x",
      "X",     "_",   "ё",   " ",        " ",    " ",    ",",    "\r\n",
      "\r\n",  "\n",  "\r",  "\r\n\r\n", "\n\n", "\r\r", "\n\r", "\r\n\r\n\r\n",
      "дом-а",
  };
  std::string text;
  for (int k = 0; k < tokens; ++k)
    text += A(kTokens[rng() % std::size(kTokens)]);
  return text;
}

const char* const kKeys[] = {
    "КОТ ", "ПЁС ", "КОТ ПЁС ", "ПЁС КОТ ", "X ", "КОТ ПЁС КОТ ", "КОТ КОТ ", "КОТ  X ", "ДОМ ",
    "    ", " ",    "КОТ ПЁ",   "Ё ",       "_ ", "КОТЁНОК ",     "Т П ",     "КОТ, ",   "ОТ КОТ ",
};

}  // namespace

// Every key shape, both modes, with and without whole words, over documents with
// every kind of break, streamed whole and in stretches from one byte up: units
// straddle the stretch boundaries, and keys are longer than a stretch's tail.
TEST(StreamFilter, MatchesTheLoadedRun) {
  std::mt19937 rng(17);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomText(rng, static_cast<int>(rng() % 50));
    for (const char* key : kKeys) {
      for (int mode = 0; mode < 4; ++mode) {
        const TFilterRequest request{A(key), (mode & 1) != 0, (mode & 2) != 0};
        SCOPED_TRACE(testing::PrintToString(text) + " / " + key + " / " + std::to_string(mode));
        const TResult want = Loaded(text, request);
        for (const std::size_t stretch : {0, 1, 2, 5, 13}) {
          SCOPED_TRACE(stretch);
          const TResult got = Streamed(text, request, stretch);
          ASSERT_EQ(got.Text, want.Text);
          ASSERT_EQ(got.Red, want.Red);
          ASSERT_EQ(got.Found, want.Found);
          ASSERT_EQ(got.Lines, want.Found == 0 ? 0 : want.Lines);
        }
        // Deciding units without counting keeps the same text.
        const TResult decided = Streamed(text, request, 7, false);
        ASSERT_EQ(decided.Text, want.Text);
        ASSERT_EQ(decided.Found > 0, want.Found > 0);
      }
    }
  }
}

TEST(StreamFilter, RefusesKeysWithLineBreaks) {
  EXPECT_TRUE(TStreamFilter::CanStream({A("КОТ ПЁС "), false, false}));
  EXPECT_FALSE(TStreamFilter::CanStream({"A\nB ", false, false}));
  EXPECT_FALSE(TStreamFilter::CanStream({"A\r ", true, true}));
}

// The counting pass gives what loading gives: the mode rule's line and paragraph
// counts and the loaded text's length.
TEST(FileBreaks, MeasureAsTheLoaderCounts) {
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(rng, static_cast<int>(rng() % 200));
    SCOPED_TRACE(testing::PrintToString(text));
    richedit::TTextModel model;
    ASSERT_TRUE(model.LoadPlainText(text));
    const TTextShape shape = MeasureText(text);
    EXPECT_EQ(shape.Lines, model.LineCount());
    EXPECT_EQ(shape.ParaCount, IndexParagraphs(model.Text()).ParaCount);
    EXPECT_EQ(static_cast<std::int64_t>(text.size()) + shape.ShortBreaks, model.TextLength());
  }
}
