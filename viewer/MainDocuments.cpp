// Opening and closing documents.
#include <QCoreApplication>
#include <QFileDialog>
#include <new>
#include <optional>

#include "platform/HostNames.h"
#include "platform/Machine.h"
#include "platform/WinPath.h"
#include "viewer/DocumentFile.h"
#include "viewer/DocumentTable.h"
#include "viewer/DocumentText.h"
#include "viewer/MainForm.h"
#include "viewer/MessagePump.h"
#include "viewer/Messages.h"
#include "viewer/QtText.h"

namespace viewer {
namespace {

const QColor kWindowColor(255, 255, 255);  // clWindow

// Holds Loading for the lifetime of one load.
class TLoadingScope {
 public:
  TLoadingScope() { Loading = true; }
  ~TLoadingScope() { Loading = false; }
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;
};

}  // namespace

void TMainForm::ShowWholeText() {
  TF& D = Docs[CurDoc];
  Editor->LoadRichText(D.WholeText);
  // A document read from a rich-text file is read once: from then on its whole text
  // is kept as the editor holds it, and every later showing costs no reading.
  if (!D.WholeText.SavedContent()) D.WholeText = Editor->SaveRichStream();
  D.ShowsWholeText = true;
}

void TMainForm::ShowFiltered() {
  TF& D = Docs[CurDoc];
  Editor->LoadRichText(D.Filtered);
  D.ShowsWholeText = false;
}

bool TMainForm::LoadDocument() {
  if (CloseRequested) return false;
  const TLoadingScope loading;
  const std::uint8_t oldDocCount = DocCount;
  const std::uint8_t oldCurDoc = CurDoc;
  DocsBeforeLoad = oldDocCount;
  CurDocBeforeLoad = oldCurDoc;
  ++DocCount;
  CurDoc = DocCount;
  TF& D = Docs[CurDoc];
  bool tabAdded = false;
  // After each chance the window had to close: a closed window ends the load, which
  // leaves the table as it was; the program is ending.
  const auto closed = [&] {
    if (!CloseRequested) return false;
    if (tabAdded) TabControl->DeleteTab(CurDoc - 1);
    D.WholeText.clear();
    D.Filtered.clear();
    TEmpties().swap(D.Bounds);
    DocCount = oldDocCount;
    CurDoc = oldCurDoc;
    Busy = false;
    Editor->setUpdatesEnabled(true);
    return true;
  };

  ProgressBox->SetTextCentred(true);
  SetStatusText(Ansi("Загружается файл ") + platform::DisplayFileName(D.FileName) + "...");
  ProgressBox->ShowPainted();
  if (closed()) return false;
  // The long steps of a large document let window messages through as they go; a
  // window closed meanwhile ends the step at hand.
  TMessagePump pump;
  const richedit::TTextModel::TGoOn goOn = WhileOpen(pump);

  D.WholeText.clear();
  bool loaded = false;
  std::int64_t size = 0;
  std::optional<TDecodedText> decoded;
  const bool plain = !IsRichTextName(D.FileName);
  bool breaksAreCrLf = false;
  richedit::TRichStream text;
  const std::string name = D.FileName;
  const std::string programFolder = ProgramFolder();
  const richedit::TCharFormat format = Editor->DefaultFormat();
  try {
    // Reading the file, decoding it, and making its line breaks CR LF or reading its
    // rich text touch nothing but the bytes and a model of their own: they run
    // beside the message loop.
    RunWhilePumping(
        [&] {
          std::optional<std::string> bytes = ReadDocumentFile(name, programFolder);
          if (!bytes) return;
          size = static_cast<std::int64_t>(bytes->size());
          decoded = DecodePlainDocument(*bytes, name);
          if (plain) {
            breaksAreCrLf = richedit::TTextModel::MakeBreaksCrLf(*bytes);
            text = richedit::TRichStream(std::move(*bytes));
          } else {
            // Read as the editor would read it on first showing the document.
            richedit::TTextModel model;
            model.SetDefaultFormat(format);
            model.LoadRichTextOrPlain(*bytes);
            text = richedit::TRichStream::Saved(model);
          }
          loaded = true;
        },
        pump);
    D.WholeText = std::move(text);
  } catch (const std::bad_alloc&) {
    loaded = false;
  }
  if (closed()) return false;
  if (!loaded) {
    HideProgressBox();
    DocCount = oldDocCount;
    CurDoc = oldCurDoc;
    D.WholeText.clear();
    ShowMessage(this, Ansi("Не удалось загрузить файл ") + platform::DisplayFileName(D.FileName));
    return false;
  }
  D.BigFile = size > kBigFileSize;
  // A document not in Windows-1251 says so, and how many of its characters could not
  // be shown, while it loads.
  if (decoded && decoded->Encoding != TTextEncoding::Cp1251) {
    SetStatusText(Ansi("Загружается файл ") + D.FileName + " (" + DecodedTextNote(*decoded) +
                  ")...");
    QCoreApplication::processEvents();
  }
  D.Filtered.clear();

  if (CurDoc == 1) {
    CloseCmd->setEnabled(true);
    CloseAllCmd->setEnabled(true);
    SelectAllCmd->setEnabled(true);
    Editor->setEnabled(true);
    Editor->SetColor(kWindowColor);
    KeyPanel->show();
    TabControl->show();
  }
  D.Key.clear();
  D.WholeWord = false;

  // Plain text (and anything not named exactly .rtf) becomes rich text in the
  // buffer's font; a .RTF in capitals is taken as plain text on purpose.
  if (plain) {
    try {
      BufRichEdit->SetPlainText(true);
      BufRichEdit->AdoptStream(D.WholeText.TakeBytes(), breaksAreCrLf);
      BufRichEdit->SetPlainText(false);
      BufRichEdit->SaveToStream(D.WholeText);
      BufRichEdit->SetPlainText(true);
      BufRichEdit->Clear();
    } catch (const std::exception&) {
      BufRichEdit->SetPlainText(true);
      BufRichEdit->Clear();
      ShowMessage(this, Ansi("Проблема с BufRichEdit\rСообщите разработчику"));
    }
  }

  Editor->setUpdatesEnabled(false);
  ShowWholeText();

  std::string caption = platform::DisplayFileName(platform::ExtractFileName(D.FileName));
  if (!ToolsForm->ShowExtCheckBox->isChecked()) caption = platform::RemoveFileExt(caption);
  const int tab = TabControl->AddTab(ToQt(caption));
  if (decoded) TabControl->SetHint(tab, ToQt(Ansi("Кодировка: ") + DecodedTextNote(*decoded)));
  tabAdded = true;

  if (D.BigFile) SetStatusText(Ansi("Определение нужного типа фильтрации..."));
  QCoreApplication::processEvents();
  if (closed()) return false;

  Busy = true;
  const std::optional<int> L = Editor->LineCount(goOn);
  if (closed()) return false;
  D.TextLen = Editor->TextLength();
  try {
    std::optional<TParagraphIndex> index = IndexParagraphs(Editor->Text(), goOn);
    if (closed()) return false;
    D.Bounds = std::move(index->Bounds);
    D.ParaCount = index->ParaCount;
    D.BoundsCapacity = index->BoundsCapacity;
  } catch (const std::bad_alloc&) {
    // Without a boundary table the document is one paragraph.
    ShowMessage(this, Ansi("Недостаточно памяти"));
    D.Bounds.assign({0, D.TextLen});
    D.ParaCount = 1;
    D.BoundsCapacity = 2;
  }
  D.BlockFilter = ChooseBlockFilter(*L, D.ParaCount);

  if (D.BigFile) SetStatusText(Ansi("Подготовка оболочки просмотра..."));
  QCoreApplication::processEvents();
  if (closed()) return false;

  D.WordWrap = true;
  // The wrapped lines are counted here, where messages go on; the count is kept
  // with the text for the window to show.
  SetEditorWordWrap(D.WordWrap);
  (void)Editor->LineCount(goOn);
  if (closed()) return false;
  ShowCurrentDocument();
  if (closed()) return false;

  Busy = false;
  Editor->setUpdatesEnabled(true);
  HideProgressBox();
  SetStatusText(Ansi("Если это окно не исчезло, отодвиньте его в сторону!"));
  QCoreApplication::processEvents();
  return true;
}

void TMainForm::CloseCmdExecute() {
  if (DocCount == 0 || Refused()) return;
  TabControl->DeleteTab(CurDoc - 1);
  TF& D = Docs[CurDoc];
  D.WholeText.clear();
  D.Filtered.clear();
  TEmpties().swap(D.Bounds);
  if (DocCount > 1 && CurDoc < DocCount) {
    for (int k = CurDoc; k < DocCount; ++k)
      Docs[k] = std::move(Docs[k + 1]);
  }
  if (DocCount > 1 && CurDoc == DocCount) --CurDoc;
  --DocCount;
  ShowCurrentDocument();
}

void TMainForm::CloseAllCmdExecute() {
  if (Refused()) return;
  for (int k = DocCount; k > 0; --k)
    CloseCmdExecute();
}

void TMainForm::FileOpenCmdExecute() {
  if (Refused()) return;
  if (DocCount >= kMaxDocs) {
    ShowMessage(this, Ansi("Сначала закройте какой-нибудь документ"));
    return;
  }
  const QString picked = QFileDialog::getOpenFileName(
      this, QString(), QString(),
      QString::fromUtf8("Текстовые файлы TXT и RTF (*.txt *.rtf);;Любые файлы (*)"));
  if (picked.isEmpty()) return;
  const std::string full = platform::ToWindowsPath(picked.toStdString());
  Docs[DocCount + 1].FileName = platform::RelativeFileName(ProgramFileName(), full);
  LoadDocument();
}

}  // namespace viewer
