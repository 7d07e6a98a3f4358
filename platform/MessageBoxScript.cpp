/*
 * Answers message boxes without showing them, driven by two environment variables:
 * DARVENA_MSGBOX_ANSWERS lists answer names in order, and DARVENA_MSGBOX_TRANSCRIPT names a file
 * that gets one tab-separated line per box. The box's ordinal picks its answer. With a transcript,
 * the ordinal is the number of lines already in the file. Without one, it is a counter kept by
 * this process. FormatMessageBoxRecord writes the line format and ParseMessageBoxRecord reads it
 * back, with Escape/Unescape converting text between Windows-1251 and escaped UTF-8.
 */
#include "platform/MessageBoxScript.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/CodePage.h"

namespace platform {
namespace {

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Converts to UTF-8 first, then doubles backslashes and writes tab, CR and LF as \t, \r and \n. A
// field therefore never holds a raw tab (the field separator) or a newline (the line separator).
// For example, "a<tab>b" becomes the four characters a, \, t, b.
std::string Escape(const std::string& ansi) {
  std::string out;
  for (char c : AnsiToUtf8(ansi)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '\\') {
      out += utf8[i];
      continue;
    }
    if (++i == utf8.size()) return std::nullopt;
    switch (utf8[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return Utf8ToAnsi(out);
}

// Accepts only "0x" or "0X" followed by exactly `digits` hex digits, in either case. With digits
// 4, "0x0419" gives 1049, while "0x419" fails on its length.
std::optional<uint32_t> ParseHex(const std::string& s, size_t digits) {
  if (s.size() != digits + 2 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return std::nullopt;
  uint32_t v = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    // At most eight digits are ever asked for, so the value fits in 32 bits.
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

// Commas, spaces, tabs, CR, LF and semicolons all separate answers, and runs of them yield no
// empty entries: "yes,, no" gives ["yes", "no"].
std::vector<std::string> SplitAnswers(const std::string& list) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : list) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The answer for box number `index` of this request: from the list when it names
// one of the box's buttons, else the default button.
int ChooseAnswer(const TMessageBoxRequest& request, size_t index) {
  // DefaultButton is used as an index into Buttons with no range check, so it must be valid.
  const int fallback = request.Buttons[request.DefaultButton].Id;
  const std::vector<std::string> answers = SplitAnswers(EnvOrEmpty("DARVENA_MSGBOX_ANSWERS"));
  // A box past the end of the list, such as the third box when two answers are given, quietly gets
  // the default button.
  if (index >= answers.size()) return fallback;
  // An answer naming a result that none of this box's buttons has falls back to the default, with
  // a warning that numbers answers from 1.
  const int wanted = MessageBoxResultFromName(answers[index]);
  for (const TMessageBoxButton& b : request.Buttons)
    if (b.Id == wanted) return wanted;
  std::fprintf(stderr,
               "DARVENA_MSGBOX_ANSWERS: answer %zu \"%s\" names no button of the box \"%s\"; "
               "answering %s\n",
               index + 1, answers[index].c_str(), AnsiToUtf8(request.Caption).c_str(),
               MessageBoxResultName(fallback).c_str());
  return fallback;
}

// Boxes answered in this process when there is no transcript to count them in.
size_t boxesWithoutTranscript = 0;
// Boxes may come from any thread: one box at a time is counted and written, so that
// each takes its own answer and its own transcript line.
std::mutex scriptedBoxLock;

}  // namespace

// Either variable being non-empty turns scripting on, even when the other is unset.
bool ScriptedMessageBoxesActive() {
  return !EnvOrEmpty("DARVENA_MSGBOX_TRANSCRIPT").empty() ||
         !EnvOrEmpty("DARVENA_MSGBOX_ANSWERS").empty();
}

int ShowScriptedMessageBox(const TMessageBoxRequest& request) {
  // The lock is held across the file work below, so the counting and the writing of one box never
  // interleave with another thread's box.
  const std::lock_guard<std::mutex> oneBoxAtATime(scriptedBoxLock);
  TMessageBoxRecord record;
  record.Caption = request.Caption;
  record.Text = request.Text;
  record.Flags = request.Flags;
  record.HasLanguage = request.HasLanguage;
  record.Language = request.Language;

  const std::string transcript = EnvOrEmpty("DARVENA_MSGBOX_TRANSCRIPT");
  if (transcript.empty()) {
    // Post-increment, so the first box without a transcript gets index 0.
    return ChooseAnswer(request, boxesWithoutTranscript++);
  }
  // O_APPEND sends every write to the end of the file, even after the lseek used for counting. The
  // file is created with mode 0644 when it is missing.
  const int fd = ::open(transcript.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "DARVENA_MSGBOX_TRANSCRIPT: cannot open %s\n", transcript.c_str());
    // When the file cannot be opened, the in-process counter numbers the box instead.
    return ChooseAnswer(request, boxesWithoutTranscript++);
  }
  // Counting and appending under one lock keeps the numbering right when several
  // processes share the transcript.
  ::flock(fd, LOCK_EX);
  // Each '\n' ends one earlier box, so the count of newlines from the start of the file is this
  // box's index.
  size_t lines = 0;
  char buf[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    for (ssize_t i = 0; i < n; ++i)
      lines += buf[i] == '\n';
  record.Answer = ChooseAnswer(request, lines);
  const std::string line = FormatMessageBoxRecord(record) + "\n";
  // Loops over partial writes; a failed or zero-byte write ends the loop, and the answer is still
  // returned.
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return record.Answer;
}

// Flags always take eight hex digits, and the language takes four digits or the word "none". For
// example, flags 0x24 are written as "0x00000024".
std::string FormatMessageBoxRecord(const TMessageBoxRecord& record) {
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%08X", record.Flags);
  char language[16] = "none";
  if (record.HasLanguage) std::snprintf(language, sizeof language, "0x%04X", record.Language);
  return "caption=" + Escape(record.Caption) + "\ttext=" + Escape(record.Text) +
         "\tflags=" + flags + "\tlanguage=" + language +
         "\tanswer=" + MessageBoxResultName(record.Answer);
}

// Splits at every tab. Escape encodes tabs inside text, so a valid line has exactly five fields,
// in the fixed order of kKeys, each starting with its key.
std::optional<TMessageBoxRecord> ParseMessageBoxRecord(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  static const char* const kKeys[] = {"caption=", "text=", "flags=", "language=", "answer="};
  if (fields.size() != 5) return std::nullopt;
  for (size_t i = 0; i < 5; ++i) {
    const std::string key = kKeys[i];
    if (fields[i].compare(0, key.size(), key) != 0) return std::nullopt;
    fields[i].erase(0, key.size());
  }
  TMessageBoxRecord r;
  const auto caption = Unescape(fields[0]);
  const auto text = Unescape(fields[1]);
  const auto flags = ParseHex(fields[2], 8);
  if (!caption || !text || !flags) return std::nullopt;
  r.Caption = *caption;
  r.Text = *text;
  r.Flags = *flags;
  // Any language value other than "none" must be 0x followed by four hex digits.
  if (fields[3] != "none") {
    const auto language = ParseHex(fields[3], 4);
    if (!language) return std::nullopt;
    r.HasLanguage = true;
    r.Language = static_cast<uint16_t>(*language);
  }
  r.Answer = MessageBoxResultFromName(fields[4]);
  // An answer name that maps to a negative result rejects the whole line.
  if (r.Answer < 0) return std::nullopt;
  return r;
}

}  // namespace platform
