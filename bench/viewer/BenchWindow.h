// What the window benches share: a generated dictionary at rest on the disk, and the
// main window as the user finds it, offscreen.
#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <cstddef>
#include <filesystem>

#include "bench/corpus/Corpus.h"
#include "viewer/MainForm.h"

namespace bench {

// Writes a dictionary of Size bytes to corpus.txt in Folder (under the temporary
// folder) and waits until it is on the disk: a document is read at rest, none of it
// still being written out.
inline std::filesystem::path WriteDictionaryAtRest(const char* Folder, std::size_t Size) {
  const auto folder = std::filesystem::temp_directory_path() / Folder;
  std::filesystem::create_directories(folder);
  const auto file = folder / "corpus.txt";
  WriteCorpus(file, TCorpusShape::Dictionary, Size);
  sync();
  return file;
}

// The main window with its settings form and status box, shown, its timer stopped.
struct TBenchWindow {
  TBenchWindow() : Form(&Tools, &Progress) {
    Form.Timer1->stop();
    Form.show();
    QCoreApplication::processEvents();
  }
  viewer::TToolsForm Tools;
  viewer::TProgressBox Progress;
  viewer::TMainForm Form;
};

}  // namespace bench
