/*
 * Tests RunFilter, which narrows a text to the paragraphs or lines holding each word of a key in
 * turn, colours the matches red and counts them. TPlainText gives the engine a string with one red
 * flag per byte and counts its searches and its change calls; TModelText puts the rich-edit model
 * behind TModelFilterText. Reference restates a run step by step, deleting in place after every
 * match, and a seeded random test checks RunFilter against it on both models. TCountingProgress
 * records the word of each pass, the counter values shown and the search count at each cancel
 * question, so a test can cancel at a chosen question.
 */
#include "viewer/FilterEngine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "richedit/TextModel.h"
#include "viewer/ModelFilterText.h"

using platform::Utf8ToAnsi;
using namespace viewer;

namespace {

// Compares byte by byte through AnsiUpper, ignoring case; the caller keeps at + what.size() within
// the text, as Find's end bound does.
bool SameAt(const std::string& text, std::size_t at, std::string_view what) {
  for (std::size_t k = 0; k < what.size(); ++k) {
    if (platform::AnsiUpper(static_cast<unsigned char>(text[at + k])) !=
        platform::AnsiUpper(static_cast<unsigned char>(what[k]))) {
      return false;
    }
  }
  return true;
}

// Positions outside the text count as non-word, so the start and the end of the text act as word
// boundaries.
bool WordChar(const std::string& text, long at) {
  return at >= 0 && at < static_cast<long>(text.size()) &&
         platform::IsAnsiWordChar(static_cast<unsigned char>(text[at]));
}

// Forward search with the editor's contract: case ignored, optional whole words.
int Find(const std::string& text, std::string_view what, int start, int length, bool whole) {
  // end is the last start at which what still fits the window: start 0, length 10 and a 3-byte
  // word give 7; a word longer than the window makes end smaller than start, and the result is -1.
  const int end = start + length - static_cast<int>(what.size());
  for (int at = start; at <= end; ++at) {
    if (!SameAt(text, at, what)) continue;
    // A whole-word match with a word character right before or right after it is skipped, so "кот"
    // inside "котёнок" is refused.
    if (whole && (WordChar(text, at - 1) || WordChar(text, at + static_cast<long>(what.size()))))
      continue;
    return at;
  }
  return -1;
}

// A plain text with a red flag per character.
class TPlainText final : public TFilterText {
 public:
  // red_ holds one flag per byte of text_ and loses the same bytes on every deletion, so both keep
  // the same length.
  explicit TPlainText(std::string text) : text_(std::move(text)), red_(text_.size(), 0) {}
  std::string_view Text() const override { return text_; }
  int FindText(std::string_view what, int start, int length, bool whole) const override {
    // Mutable because FindText is const; the progress tests compare this count with the questions
    // asked.
    ++searches;
    return Find(text_, what, start, length, whole);
  }
  bool DeleteSpans(const std::vector<TTextSpan>& spans) override {
    // changes counts calls, one per batch of spans, not one per span.
    ++changes;
    // Spans are erased from the last one back, so each earlier span's Start still points at the
    // same bytes.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
      // The engine must never pass an empty span.
      EXPECT_GT(it->Length, 0);
      text_.erase(it->Start, it->Length);
      red_.erase(red_.begin() + it->Start, red_.begin() + it->Start + it->Length);
    }
    return true;
  }
  bool ColourSpansRed(const std::vector<TTextSpan>& spans) override {
    ++changes;
    for (const auto& s : spans)
      std::fill(red_.begin() + s.Start, red_.begin() + s.Start + s.Length, 1);
    return true;
  }
  const std::string& Str() const { return text_; }
  const std::vector<char>& Red() const { return red_; }
  int changes = 0;
  mutable int searches = 0;

 private:
  std::string text_;
  std::vector<char> red_;
};

// The rich-edit control's own model, as the window's editor holds it.
class TModelText {
 public:
  explicit TModelText(const std::string& text) { model_.LoadPlainText(text); }
  TModelFilterText& Filter() { return filter_; }
  std::string_view Text() const { return model_.Text(); }
  // Rebuilds per-byte red flags from the model's format spans, so the result compares directly
  // with TPlainText::Red.
  std::vector<char> Red() const {
    std::vector<char> red(model_.TextLength(), 0);
    for (const auto& span : model_.Spans(0, model_.TextLength())) {
      if (model_.Format(span.FormatIndex).Color == richedit::kRed) {
        std::fill(red.begin() + span.Start, red.begin() + span.Start + span.Length, 1);
      }
    }
    return red;
  }

 private:
  richedit::TTextModel model_;
  // filter_ is declared after model_, so it is constructed after the model it refers to.
  TModelFilterText filter_{model_};
};

// The text left after a run, one red flag per byte of it, and the count of matches.
struct TResult {
  std::string text;
  std::vector<char> red;
  std::int32_t found = 0;
};

// The run written out step by step, deleting in place after every match.
TResult Reference(std::string text, std::string key, bool block, bool whole) {
  std::vector<char> red(text.size(), 0);
  auto erase = [&](int from, int count) {
    text.erase(from, count);
    red.erase(red.begin() + from, red.begin() + from + count);
  };
  auto index = IndexParagraphs(text);
  TEmpties B = index.Bounds;
  int n = index.ParaCount;
  int tlen = static_cast<int>(text.size());
  std::int32_t found = 0;
  std::string word;
  bool ran = false;
  for (;;) {
    std::size_t P = 0, L = 0;
    // In whole-word mode the key without its last character, the appended space, is one phrase
    // searched in a single pass: "КОТ ПЁС " looks for "КОТ ПЁС".
    if (whole) {
      word = key.substr(0, key.size() - 1);
    } else {
      // Otherwise leading spaces are dropped and the word up to the next space is taken; P is the
      // index after that space, or 0 when no space is left.
      while (!key.empty() && key[0] == ' ')
        key.erase(0, 1);
      P = key.find(' ') == std::string::npos ? 0 : key.find(' ') + 1;
      L = key.size();
      // The run ends when no space is left (an empty key, or a last word that lost its space) or
      // when the rest of the key is only the previous word again, as in "КОТ КОТ ".
      if (key == word + ' ' || P == 0) break;
      word = key.substr(0, P - 1);
      // When the word was the last one (P == L), the key stays as it is, and the check after the
      // pass ends the run.
      if (P != L) key = key.substr(P);
    }
    ran = true;
    int c = 0, last = 0;
    const int len = static_cast<int>(word.size());
    for (;;) {
      c = Find(text, word, c, tlen - c, whole);
      if (c == -1) {
        // A pass without any match zeroes the whole count, earlier passes included; otherwise
        // found keeps adding up across passes.
        if (last == 0) found = 0;
        break;
      }
      ++found;
      std::fill(red.begin() + c, red.begin() + c + len, 1);
      if (block) {
        int i = last;
        // i becomes the index of the first bound beyond c, so the match lies in paragraph i - 1,
        // while the kept text ends at bound last.
        while (!(c < B[i]))
          ++i;
        // Paragraphs last to i - 2 are dropped: in "а\r\n\r\nб\r\n\r\nкот\r\n\r\nг" the bounds are
        // 0, 1, 6, 13, 18, "кот" at 10 gives i = 3, h = 6 bytes go, 13 and 18 become 7 and 12, and
        // c becomes 4.
        if (i - last >= 2) {
          const int h = B[i - 1] - B[last];
          erase(B[last], h);
          for (int j = last; j <= n; ++j)
            B[j] = j < i ? 0 : B[j] - h;
          tlen -= h;
          c -= h;
        }
        last = i;
      } else {
        // lineEnd is just past the "\r\n" after the match, or the text's end on a last line
        // without a break; s is the start of the match's line.
        const auto e = text.find("\r\n", c);
        int lineEnd = e == std::string::npos ? tlen : static_cast<int>(e) + 2;
        const auto br = c == 0 ? std::string::npos : text.rfind("\r\n", c - 1);
        const int s = br == std::string::npos ? 0 : static_cast<int>(br) + 2;
        // Lines between the end of the last kept line and the match's line are deleted, and
        // positions after them move back by h.
        if (s > last) {
          const int h = s - last;
          erase(last, h);
          tlen -= h;
          c -= h;
          lineEnd -= h;
        }
        last = lineEnd;
      }
      // The next search starts right after the match, so overlapping matches are not counted.
      c += len;
    }
    // Everything after the last kept paragraph or line goes; a pass without matches leaves last at
    // 0 and erases the whole text.
    const int from = block ? B[last] : last;
    erase(from, tlen - from);
    // A whole-word phrase runs once; the run also stops after the last word or after a pass that
    // matched nothing.
    if (whole || P == L || last <= 0) break;
    tlen = static_cast<int>(text.size());
    // The shortened text is indexed again, so the next word works on fresh bounds.
    index = IndexParagraphs(text);
    B = index.Bounds;
    n = index.ParaCount;
  }
  // A key with no searchable word, such as spaces only or one word without a space, leaves an
  // empty text.
  if (!ran) erase(0, static_cast<int>(text.size()));
  return {text, red, found};
}

TFilterOutcome FilterAll(TPlainText& model, const TFilterRequest& request,
                         TFilterProgress* progress) {
  const auto index = IndexParagraphs(model.Str());
  return RunFilter(model, index.Bounds, index.ParaCount, request, progress);
}

// No progress object is given, so nothing can cancel the run.
TResult RunOn(const std::string& text, const std::string& key, bool block, bool whole) {
  TPlainText model(text);
  const auto outcome = FilterAll(model, {key, block, whole}, nullptr);
  EXPECT_FALSE(outcome.Cancelled);
  return {model.Str(), model.Red(), outcome.Found};
}

// The red characters of a result, as the words they make, joined by "|".
std::string RedWords(const TResult& r) {
  std::string out;
  for (std::size_t k = 0; k < r.text.size(); ++k) {
    if (!r.red[k]) continue;
    if (k == 0 || !r.red[k - 1]) out += out.empty() ? "" : "|";
    out += r.text[k];
  }
  return out;
}

// Turns UTF-8 literals into Windows-1251, the single-byte text the engine and both models work on.
std::string A(const char* utf8) {
  return Utf8ToAnsi(utf8);
}

}  // namespace

// In "a word again after another counts again", the pass for КОТ finds 2, the one for ПЁС finds 1
// and cuts the second line, and КОТ again finds 1 more, giving 4.
TEST(FilterEngine, Examples) {
  struct TCase {
    const char* name;
    const char* text;
    const char* key;  // with the space the window appends
    bool block, whole;
    const char* result;
    std::int32_t found;
    const char* red;
  } cases[] = {
      {"two words, paragraphs", "кот\r\n\r\nкот и пёс\r\n\r\nпёс", "КОТ ПЁС ", true, false,
       "\r\n\r\nкот и пёс", 3, "кот|пёс"},
      {"phrase as a whole word", "Кот пёс\r\n\r\nкот  пёс\r\n\r\nкотпёс\r\n\r\nкот пёсик",
       "КОТ ПЁС ", true, true, "Кот пёс", 1, "Кот пёс"},
      {"fragment of a word", "котёнок\r\nпёс", "КОТ ", false, false, "котёнок\r\n", 1, "кот"},
      {"whole word refuses a fragment", "котёнок\r\nпёс", "КОТ ", false, true, "", 0, ""},
      {"twice on one line", "кот и кот\r\nпёс\r\n", "КОТ ", false, false, "кот и кот\r\n", 2,
       "кот|кот"},
      {"last line without a break", "пёс\r\nкот", "КОТ ", false, false, "кот", 1, "кот"},
      {"first paragraph keeps no separator", "кот\r\n\r\nпёс", "КОТ ", true, false, "кот", 1,
       "кот"},
      {"only paragraph 3", "а\r\n\r\nб\r\n\r\nкот\r\n\r\nг", "КОТ ", true, false, "\r\n\r\nкот", 1,
       "кот"},
      {"no match", "кот\r\n\r\nпёс", "ДОМ ", true, false, "", 0, ""},
      {"second word without match", "кот\r\n\r\nпёс", "КОТ ДОМ ", true, false, "", 0, ""},
      {"spaces only", "кот", "    ", false, false, "", 0, ""},
      {"spaces around words", "кот пёс\r\nкот\r\n", "  КОТ   ПЁС ", false, false, "кот пёс\r\n", 3,
       "кот|пёс"},
      {"a repeated word ends the run", "кот кот\r\nкот", "КОТ КОТ ", false, false, "кот кот\r\nкот",
       3, "кот|кот|кот"},
      {"a word again after another counts again", "кот пёс\r\nкот", "КОТ ПЁС КОТ ", false, false,
       "кот пёс\r\n", 4, "кот|пёс"},
      {"lines keep their whole text", "длинная строка про кот\r\nx\r\n", "КОТ ", false, false,
       "длинная строка про кот\r\n", 1, "кот"},
      {"a separator alone between paragraphs", "кот\r\n\r\n\r\n\r\nкот", "КОТ ", true, false,
       "кот\r\n\r\nкот", 2, "кот|кот"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunOn(A(c.text), A(c.key), c.block, c.whole);
    EXPECT_EQ(r.text, A(c.result));
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(RedWords(r), A(c.red));
  }
}

TEST(FilterEngine, LongKeys) {
  // 255 characters with the space: the last word lost its space and is not searched.
  const std::string text = A("кот\r\nпёс\r\n");
  // In Windows-1251 each Cyrillic letter is one byte, so 4 + 251 = 255.
  std::string key = A("КОТ ") + std::string(251, 'Z');
  ASSERT_EQ(key.size(), 255u);
  auto r = RunOn(text, key, false, false);
  EXPECT_EQ(r.text, A("кот\r\n"));
  EXPECT_EQ(r.found, 1);
  // A single word that fills the key is not searched at all.
  r = RunOn(text, std::string(255, 'Z'), false, false);
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(r.found, 0);
  // As a phrase the key loses its last character.
  r = RunOn(A("кот пZ\r\n"), A("КОТ ПZ") + "Q", false, true);
  EXPECT_EQ(r.text, A("кот пZ\r\n"));
}

TEST(FilterEngine, AppliesEachPassInOneStep) {
  std::string text;
  for (int k = 0; k < 500; ++k)
    text += k % 3 ? A("пёс и кот\r\n") : A("мышь\r\n");
  TPlainText model(text);
  const auto outcome = FilterAll(model, {A("КОТ ПЁС "), false, false}, nullptr);
  // 167 of the 500 lines have k divisible by 3 and read "мышь"; the other 333 each hold one "кот"
  // and one "пёс", 666 matches in all.
  EXPECT_EQ(outcome.Found, 333 * 2);
  // Colour and delete in the first pass; the second only colours, nothing goes.
  EXPECT_EQ(model.changes, 3);
}

TEST(FilterEngine, MatchesTheStepByStepRun) {
  const char* tokens[] = {"кот", "пёс", "КОТ", "котёнок", " ", " ", "\r\n", "\r\n", "x", "Пёс"};
  const char* keys[] = {"КОТ ", "ПЁС ",         "КОТ ПЁС ", "ПЁС КОТ ",
                        "X ",   "КОТ ПЁС КОТ ", "КОТ  X ",  "ДОМ "};
  // A fixed seed makes every run try the same texts; " " and "\r\n" appear twice among the tokens,
  // so they come up more often.
  std::mt19937 rng(6);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // count can be 0, so the empty text is tried too.
    const int count = rng() % 40;
    for (int k = 0; k < count; ++k)
      text += A(tokens[rng() % std::size(tokens)]);
    for (const char* key : keys) {
      for (int mode = 0; mode < 4; ++mode) {
        // Bit 0 of mode chooses paragraphs and bit 1 whole words, so all four combinations run for
        // each key.
        const bool block = mode & 1, whole = mode & 2;
        SCOPED_TRACE(testing::PrintToString(text) + " / " + key + " / " + std::to_string(mode));
        const auto want = Reference(text, A(key), block, whole);
        const auto got = RunOn(text, A(key), block, whole);
        ASSERT_EQ(got.text, want.text);
        ASSERT_EQ(got.red, want.red);
        ASSERT_EQ(got.found, want.found);
        // The same on the editor's model.
        TModelText model(text);
        const auto index = IndexParagraphs(model.Text());
        const auto outcome = RunFilter(model.Filter(), index.Bounds, index.ParaCount,
                                       {A(key), block, whole}, nullptr);
        ASSERT_EQ(std::string(model.Text()), want.text);
        ASSERT_EQ(model.Red(), want.red);
        ASSERT_EQ(outcome.Found, want.found);
      }
    }
  }
}

namespace {
class TCountingProgress final : public TFilterProgress {
 public:
  void PassStarted(std::string_view word) override { words.emplace_back(word); }
  void FoundChanged(std::int32_t found) override { shown.push_back(found); }
  // Records how many searches the model had seen at each question; the question numbered
  // cancelAfter + 1 cancels, and the default 1 << 30 lies beyond any question count here.
  bool CancelRequested() override {
    if (model != nullptr) searchesAtPoll.push_back(model->searches);
    return ++polls > cancelAfter;
  }
  std::vector<std::string> words;
  std::vector<std::int32_t> shown;
  int polls = 0;
  int cancelAfter = 1 << 30;
  // With a model: how many searches it had seen at each question.
  const TPlainText* model = nullptr;
  std::vector<int> searchesAtPoll;
};

// The 1-based number of the first question of a run that no search follows before
// the next question: one asked inside a long step. 0 when there is none.
int FirstQuestionInsideAStep(const std::string& text, const TFilterRequest& request) {
  TPlainText model(text);
  TCountingProgress progress;
  progress.model = &model;
  (void)FilterAll(model, request, &progress);
  // at[k] == at[k + 1] means no search ran between questions k + 1 and k + 2 (1-based), so
  // question k + 1 is the one returned.
  const std::vector<int>& at = progress.searchesAtPoll;
  for (std::size_t k = 0; k + 1 < at.size(); ++k)
    if (at[k] == at[k + 1]) return static_cast<int>(k) + 1;
  return 0;
}
}  // namespace

TEST(FilterEngine, ReportsPassesAndCounterSteps) {
  std::string text;
  for (int k = 0; k < 50; ++k)
    text += "ab\r\n";
  TPlainText model(text);
  TCountingProgress progress;
  // "A B " on 50 lines of "ab": 50 matches for A, then 50 for B, the count carrying over to 100.
  const auto outcome = FilterAll(model, {"A B ", false, false}, &progress);
  EXPECT_EQ(outcome.Found, 100);
  EXPECT_EQ(progress.words, (std::vector<std::string>{"A", "B"}));
  std::vector<std::int32_t> want;
  // The counter is reported at each of the first 15 values and then only at multiples of 16, so
  // 100 itself is not in the list.
  for (int k = 1; k <= 15; ++k)
    want.push_back(k);
  for (int k = 16; k <= 100; k += 16)
    want.push_back(k);
  EXPECT_EQ(progress.shown, want);
  // Each word takes 51 searches, 50 hits and one failure, which gives 102 questions.
  EXPECT_EQ(progress.polls, 102);  // before every search, the failing ones included
}

TEST(FilterEngine, CancelStopsBeforeTheNextSearch) {
  const std::string text = "a\r\nb\r\na\r\n";
  TPlainText model(text);
  TCountingProgress progress;
  // The first question passes and one search finds the first "a"; the second question cancels,
  // before anything is coloured or deleted.
  progress.cancelAfter = 1;
  const auto outcome = FilterAll(model, {"A ", false, false}, &progress);
  EXPECT_TRUE(outcome.Cancelled);
  EXPECT_EQ(progress.polls, 2);
  EXPECT_EQ(model.changes, 0);
}

namespace {
// A run of Request on Text, cancelled at the first question it asks inside a long
// step (Question: its number).
struct TStoppedInsideAStep {
  TStoppedInsideAStep(const std::string& text, const TFilterRequest& request) : model(text) {
    question = FirstQuestionInsideAStep(text, request);
    // cancelAfter = question - 1 makes exactly that question the one that cancels.
    progress.cancelAfter = question - 1;
    outcome = FilterAll(model, request, &progress);
  }
  TPlainText model;
  TCountingProgress progress;
  int question = 0;
  TFilterOutcome outcome;
};
}  // namespace

// Between two searches a large run has long steps of its own: keeping a list of
// hundreds of thousands of matches, indexing a megabyte of paragraphs again for the
// next word. They ask as well, and a cancel there stops the run.
TEST(FilterEngine, LongStepsBetweenSearchesAsk) {
  std::string lines;
  for (int k = 0; k < 300000; ++k)
    lines += "a\r\n";
  const TStoppedInsideAStep growing(lines, {"A ", false, false});
  ASSERT_GT(growing.question, 0);
  EXPECT_TRUE(growing.outcome.Cancelled);
  EXPECT_EQ(growing.model.changes, 0);
  // Every search follows a question, so a cancel at question n leaves n - 1 searches done.
  EXPECT_EQ(growing.model.searches, growing.question - 1);

  std::string paragraphs;
  for (int k = 0; k < 160000; ++k)
    paragraphs += "a b\r\n\r\n";
  // 160000 paragraphs of 8 bytes make 1,280,000 bytes, more than 1 << 20.
  ASSERT_GT(paragraphs.size(), std::size_t{1} << 20);
  const TStoppedInsideAStep indexing(paragraphs, {"A B ", true, false});
  // After the first word's searches: its 160,000 matches and the one that failed.
  ASSERT_EQ(indexing.question, 160002);
  EXPECT_TRUE(indexing.outcome.Cancelled);
  // Only the first pass began; the cancel came while preparing for the second word.
  EXPECT_EQ(indexing.progress.words, std::vector<std::string>{"A"});
}

// A word found only far into a long text is looked for a stretch at a time, asking
// before each, and found wherever it lies, also across the stretches' edges.
TEST(FilterEngine, RareWordInALongTextAsks) {
  // 9 << 20 bytes are 9 MiB of "x"; the offsets put " кот " at the start, across the 2 MiB mark (2
  // MiB - 2 to 2 MiB + 2), with "кот" starting right at 4 MiB, and at the very end.
  constexpr std::size_t kLength = 9 << 20;
  for (const std::size_t at :
       {std::size_t{0}, (std::size_t{2} << 20) - 2, (std::size_t{4} << 20) - 1, kLength - 5}) {
    SCOPED_TRACE(at);
    std::string text(kLength, 'x');
    text.replace(at, 5, A(" кот "));
    TPlainText model(text);
    TCountingProgress progress;
    const auto outcome = FilterAll(model, {A("КОТ "), false, true}, &progress);
    EXPECT_EQ(outcome.Found, 1);
    // at >> 21 counts the whole 2 MiB blocks before the word, so a word at 4 MiB - 1 needs at
    // least 2 questions.
    EXPECT_GE(progress.polls, static_cast<int>(at >> 21) + 1);
    const std::vector<char>& red = model.Red();
    // Only the three bytes of "кот" are red, the first of them at at + 1, after the leading space.
    EXPECT_EQ(std::count(red.begin(), red.end(), 1), 3);
    EXPECT_EQ(red[at + 1], 1);
  }
  std::string text(kLength, 'x');
  text += A(" кот");
  TPlainText model(text);
  TCountingProgress progress;
  // With the word only after 9 MiB the run must ask at least five times, so the third question
  // cancels and nothing is changed.
  progress.cancelAfter = 2;
  EXPECT_TRUE(FilterAll(model, {A("КОТ "), false, true}, &progress).Cancelled);
  EXPECT_EQ(model.changes, 0);
}
