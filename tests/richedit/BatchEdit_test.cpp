// The batch edits ask their caller throughout, and a "no" at any question leaves
// the model as it was; what they change is what edits one at a time would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richedit/TextModel.h"
#include "tests/richedit/ModelTestUtil.h"

using namespace richedit;
using richedit::test::ColourMap;
using richedit::test::PlainModel;

namespace {

// 40,000 lines "ab", every other one coloured, and the ranges of the others.
struct TLongText {
  TTextModel Model;
  std::vector<TRange> EveryOtherLine;
  TLongText() {
    std::string text;
    for (int k = 0; k < 40000; ++k)
      text += "ab\r\n";
    Model = PlainModel(text);
    std::vector<TRange> coloured;
    for (int k = 0; k < 40000; k += 2) {
      coloured.push_back({4 * k, 2});
      EveryOtherLine.push_back({4 * k + 4, 4});
    }
    Model.ColourRanges(coloured, kRed);
  }
};

}  // namespace

TEST(BatchEdit, AsksThroughoutAndANoAtAnyQuestionChangesNothing) {
  struct TEdit {
    const char* Name;
    bool (*Apply)(TTextModel&, const std::vector<TRange>&, const TTextModel::TGoOn&);
  };
  const TEdit edits[] = {
      {"delete", [](TTextModel& m, const std::vector<TRange>& r,
                    const TTextModel::TGoOn& goOn) { return m.DeleteRanges(r, goOn); }},
      {"colour",
       [](TTextModel& m, const std::vector<TRange>& r, const TTextModel::TGoOn& goOn) {
         return m.ColourRanges(r, TRgb{0, 0, 255}, goOn);
       }},
  };
  for (const TEdit& edit : edits) {
    // Alone, and with its text shared by a saved copy (which the deletion copies).
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(std::string(edit.Name) + (shared ? ", shared" : ""));
      TLongText t;
      const TTextModel saved = shared ? t.Model : TTextModel();
      TTextModel m = t.Model;
      int questions = 0;
      ASSERT_TRUE(edit.Apply(m, t.EveryOtherLine, [&questions] { return ++questions, true; }));
      // 20,000 ranges, some 40,000 runs and 160,000 characters: a question every
      // thousand steps or so, so that a caller can let messages through often.
      EXPECT_GE(questions, 40);
      for (const int no : {1, questions / 2, questions}) {
        TTextModel tried = t.Model;
        const auto revision = tried.Revision();
        int asked = 0;
        EXPECT_FALSE(edit.Apply(tried, t.EveryOtherLine, [&asked, no] { return ++asked < no; }));
        EXPECT_EQ(asked, no);
        EXPECT_EQ(tried.Revision(), revision);
        EXPECT_EQ(tried.Text(), t.Model.Text());
        EXPECT_EQ(ColourMap(tried), ColourMap(t.Model));
      }
    }
  }
}

// Deleting from just after a CR up to an LF joins the two into a break again, and
// no format run may start between them, whatever format the LF had.
TEST(BatchEdit, DeletionsThatJoinACrToAnLfKeepTheBreakWhole) {
  struct TCase {
    TRange Red;
    const char* Colours;
  } cases[] = {
      {{3, 3}, "kkkk"},  // "b\r\n" red: the LF took the red, the c after it is black
      {{3, 4}, "kkkr"},  // "b\r\nc" red
  };
  for (const TCase& c : cases) {
    TTextModel a = PlainModel("a\r\nb\r\nc");
    a.ColourRanges(std::span(&c.Red, 1), kRed);
    TTextModel b = a;
    const TRange cut[] = {{2, 3}};  // "\nb\r"
    a.DeleteRanges(cut);
    b.Select(2, 3);
    b.ClearSelection();
    EXPECT_EQ(a.Text(), "a\r\nc");
    EXPECT_EQ(ColourMap(a), c.Colours);
    EXPECT_EQ(ColourMap(b), c.Colours);
    for (const TFormatSpan& span : a.Spans(0, a.TextLength()))
      EXPECT_FALSE(span.Start > 0 && a.Text()[span.Start] == '\n') << span.Start;
  }
}
