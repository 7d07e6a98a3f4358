// darvena-filter's run over a mapped Windows-1251 file: measured, filtered and
// written stretch by stretch, on every core, in the file's order. Documents that
// need the whole loaded text (rich text, another encoding, standard input, a key
// with a line break, the rich-text output) take the loaded path instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/darvena-filter/FilterOptions.h"
#include "tools/darvena-filter/MappedFile.h"
#include "tools/darvena-filter/ResultWriter.h"
#include "viewer/FilterEngine.h"

namespace filtertool {

// A document ready to be streamed.
class TStreamedDocument {
 public:
  // The document Options name (FileName: its Windows name) mapped, when it can be
  // streamed with the key Key (as the run takes it); otherwise nullptr, and the
  // loaded path reads it (and tells whatever is wrong with it).
  [[nodiscard]] static std::unique_ptr<TStreamedDocument> Open(const TFilterOptions& Options,
                                                               const std::string& FileName,
                                                               const std::string& Key);

  // The filtering mode the loaded document would get (one pass over the file).
  [[nodiscard]] bool ChooseBlockFilter() const;

  struct TOutcome {
    std::int64_t Found = 0;
    // Lines of the kept text, as the model counts them.
    std::int64_t Lines = 0;
    bool Written = true;
  };
  // Filters the document for Request and writes the kept text to standard output
  // as Style asks; Counted: the count of matches is wanted (colour counts them
  // too), not only whether there are any. Stretches of Stretch bytes (0: the default) go to as many
  // threads as there are cores.
  [[nodiscard]] TOutcome Filter(const viewer::TFilterRequest& Request, const TWriteStyle& Style,
                                bool Counted, std::size_t Stretch = 0) const;

 private:
  explicit TStreamedDocument(std::unique_ptr<TMappedFile> File) : file_(std::move(File)) {}
  std::unique_ptr<TMappedFile> file_;
};

}  // namespace filtertool
