// What a model works out from its content (line count, line index, display-line
// counts) is kept with the content and its copies, and never outlives a change.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "richedit/TextLayout.h"
#include "richedit/TextModel.h"
#include "tests/richedit/ModelTestUtil.h"

using namespace richedit;
using richedit::test::PlainModel;

namespace {

// Every character 10 pixels wide; counts how often it is asked.
class TCountingMetrics : public TMetricsSource {
 public:
  TCountingMetrics() { measure_.Advance.fill(10 * 64); }
  const TFontMeasure& Measure(const TCharFormat&) override {
    ++Asked;
    return measure_;
  }
  int Asked = 0;

 private:
  TFontMeasure measure_;
};

// The line starts of text, worked out the plain way.
std::vector<int> StartsOf(const std::string& text) {
  std::vector<int> starts{0};
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] == '\n' && text[i - 1] == '\r') starts.push_back(static_cast<int>(i) + 1);
  return starts;
}

}  // namespace

TEST(ContentFacts, CopiesShareTheLineIndexUntilOneOfThemChanges) {
  TTextModel original = PlainModel("one\r\ntwo\r\nthree\r\n");
  const auto index = original.LineIndex();
  EXPECT_EQ(index->Starts, (std::vector<int>{0, 5, 10, 17}));
  EXPECT_EQ(index->Longest, 5);
  TTextModel copy = original;
  TTextModel assigned;
  assigned.AssignContent(original);
  EXPECT_EQ(copy.LineIndex(), index);  // the same index, not worked out again
  EXPECT_EQ(assigned.LineIndex(), index);
  EXPECT_EQ(assigned.LineCount(), 3);

  copy.Select(0, 5);
  copy.ClearSelection();
  EXPECT_EQ(copy.LineIndex()->Starts, (std::vector<int>{0, 5, 12}));
  EXPECT_EQ(copy.LineCount(), 2);
  // The others keep theirs.
  EXPECT_EQ(original.LineIndex(), index);
  EXPECT_EQ(original.LineCount(), 3);
  EXPECT_EQ(assigned.LineIndex()->Starts, (std::vector<int>{0, 5, 10, 17}));
}

TEST(ContentFacts, LineCountAndIndexFollowEveryKindOfChange) {
  struct TChange {
    const char* Name;
    std::function<void(TTextModel&)> Apply;
  };
  const std::vector<TChange> changes = {
      {"typing a break", [](TTextModel& m) { m.Select(2, 0), m.ReplaceSelection("x\r\ny"); }},
      {"deleting a break", [](TTextModel& m) { m.Select(3, 2), m.ClearSelection(); }},
      {"batch delete",
       [](TTextModel& m) {
         const TRange cut[] = {{0, 5}, {8, 3}};
         m.DeleteRanges(cut);
       }},
      {"colouring only",
       [](TTextModel& m) {
         const TRange all[] = {{0, m.TextLength()}};
         m.ColourRanges(all, kRed);
       }},
      {"plain load", [](TTextModel& m) { m.LoadPlainText("a\nb\nc\nd"); }},
      {"rich load", [](TTextModel& m) { m.LoadRichText("{\\rtf1 x\\par y}"); }},
      {"clear", [](TTextModel& m) { m.Clear(); }},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.Name);
    TTextModel m = PlainModel("abc\r\ndefgh\r\nij\r\n\r\nk");
    const TTextModel saved = m;
    ASSERT_EQ(m.LineCount(), 5);
    ASSERT_EQ(m.LineIndex()->Starts.size(), 5u);
    change.Apply(m);
    EXPECT_EQ(m.LineIndex()->Starts, StartsOf(m.Text()));
    const int starts = static_cast<int>(StartsOf(m.Text()).size());
    EXPECT_EQ(m.LineCount(), m.Text().empty()             ? 0
                             : m.Text().ends_with("\r\n") ? starts - 1
                                                          : starts);
    EXPECT_EQ(saved.LineCount(), 5);
    EXPECT_EQ(saved.LineIndex()->Starts, StartsOf(saved.Text()));
  }
}

TEST(ContentFacts, DisplayCountsAreKeptWithTheContentForEachWidthAndMeasurer) {
  // Ten lines of 20 characters: at 100 pixels each wraps into two.
  std::string text;
  for (int k = 0; k < 10; ++k)
    text += "aaaa bbbb cccc dddd\r\n";
  const TTextModel saved = PlainModel(text);
  TCountingMetrics metrics;
  {
    TTextLayout layout(saved, metrics);
    layout.SetWrapWidth(100);
    EXPECT_EQ(layout.DisplayLineCount(), 20);
    layout.SetWrapWidth(1000);
    EXPECT_EQ(layout.DisplayLineCount(), 10);
  }
  // A content shown again brings both counts with it: nothing is measured.
  TTextModel shown;
  shown.AssignContent(saved);
  TTextLayout layout(shown, metrics);
  metrics.Asked = 0;
  layout.SetWrapWidth(100);
  EXPECT_EQ(layout.DisplayLineCount(), 20);
  layout.SetWrapWidth(1000);
  EXPECT_EQ(layout.DisplayLineCount(), 10);
  EXPECT_EQ(metrics.Asked, 0);
  // Another width, another measurer, a change: counted anew.
  layout.SetWrapWidth(60);
  EXPECT_EQ(layout.DisplayLineCount(), 40);
  EXPECT_GT(metrics.Asked, 0);
  TCountingMetrics other;
  TTextLayout otherLayout(shown, other);
  otherLayout.SetWrapWidth(100);
  EXPECT_EQ(otherLayout.DisplayLineCount(), 20);
  EXPECT_GT(other.Asked, 0);
  shown.Select(0, 21);
  shown.ClearSelection();
  layout.SetWrapWidth(100);
  EXPECT_EQ(layout.DisplayLineCount(), 18);
  // A count given up half-way is not kept.
  TTextModel big = PlainModel(std::string(1 << 20, 'a') + "\r\n" + std::string(1 << 20, 'b'));
  TTextLayout bigLayout(big, metrics);
  bigLayout.SetWrapWidth(100);
  int asked = 0;
  EXPECT_FALSE(bigLayout.DisplayLineCount([&asked] { return ++asked < 1; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(bigLayout.DisplayLineCount([] { return true; }), 2 * (((1 << 20) + 9) / 10));
}

// The first scan of a large text asks its caller every megabyte: told to stop it
// keeps nothing, and a later count is right, with line breaks across the places
// where it asked.
TEST(ContentFacts, TheFirstScanAsksAndCanBeStopped) {
  // Lines of about a thousand characters, with a break that starts one character
  // before the first megabyte ends and one that starts two before the second.
  std::string text;
  for (const std::size_t breakAt :
       {(std::size_t{1} << 20) - 1, (std::size_t{2} << 20) - 2, std::size_t{3} << 20}) {
    while (text.size() + 1100 < breakAt)
      text += std::string(1000 + text.size() % 7, 'a') + "\r\n";
    text += std::string(breakAt - text.size(), 'b') + "\r\n";
  }
  TTextModel model = PlainModel(text);
  ASSERT_EQ(model.Text(), text);
  EXPECT_FALSE(model.LineCount([] { return false; }).has_value());
  EXPECT_EQ(model.LineIndex([] { return false; }), nullptr);
  int questions = 0;
  const std::optional<int> count = model.LineCount([&questions] { return ++questions > 0; });
  EXPECT_EQ(questions, 3);  // at each whole megabyte of the 3 MB and two characters
  const std::vector<int> starts = StartsOf(text);
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, static_cast<int>(starts.size()) - 1);  // the text ends with a break
  EXPECT_EQ(model.LineIndex()->Starts, starts);
  questions = 0;
  EXPECT_EQ(model.LineCount([&questions] { return ++questions > 0; }), count);
  EXPECT_EQ(questions, 0);  // kept with the content
}
