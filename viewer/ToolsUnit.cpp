/*
 * Builds the settings dialog of six check boxes and keeps them in step with boolean values under
 * the product key. FormCreate reads them when the dialog is made for a main form, and done,
 * through FormClose, writes all six back. The toggled handlers are connected before the values are
 * read, so a stored value that differs from a box's default already acts on the main form's tool
 * bar and tab captions. Two handlers keep the two start-up choices exclusive, and OptBitBtn
 * restores a recommended set through the same handlers.
 */
#include "viewer/ToolsUnit.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <exception>
#include <utility>

#include "common/CommonUnit.h"
#include "platform/WinPath.h"
#include "viewer/DocumentTable.h"
#include "viewer/MainForm.h"
#include "viewer/ProgramIcon.h"
#include "viewer/QtText.h"
#include "viewer/Title.h"

namespace viewer {
namespace {

// The height of the tool buttons while they show no captions.
constexpr int kToolButtonHeight = 23;

QCheckBox* AddCheckBox(QWidget* group, QVBoxLayout* layout, const char* name, const char* caption,
                       const char* hint, bool checked) {
  // The box gets its default before any handler is connected, so that default acts on nothing.
  auto* box = new QCheckBox(QString::fromUtf8(caption), group);
  box->setObjectName(name);
  if (hint != nullptr) box->setToolTip(QString::fromUtf8(hint));
  box->setChecked(checked);
  box->setCursor(Qt::PointingHandCursor);
  layout->addWidget(box);
  return box;
}

using TStoredValues = std::array<std::pair<const char*, QCheckBox*>, 6>;

// The stored values with their boxes, in the order they are read and written.
TStoredValues StoredValues(const TToolsForm& form) {
  // The order matters while reading: OpenAgain is set before OpenWorkFolder, so when both are
  // stored as true the later one wins and OpenAgain ends unchecked through its partner's handler.
  return {{{"ShowToolBar", form.ShowToolBarCheckBox},
           {"ShowToolBtnCap", form.ShowToolBtnCaptionsCheckBox},
           {"ShowDocTypes", form.ShowExtCheckBox},
           {"OpenAgain", form.OpenAgainCheckBox},
           {"OpenWorkFolder", form.OpenWorkFolderCheckBox},
           {"CloneKey", form.CloneKeyCheckBox}}};
}

}  // namespace

TToolsForm::TToolsForm(TMainForm* MainForm_, QWidget* parent)
    : QDialog(parent), MainForm(MainForm_) {
  setObjectName("ToolsForm");
  setWindowTitle(QString::fromUtf8("Настройки"));
  setWindowIcon(ProgramIcon());
  setFont(QFont("Arial"));
  auto* layout = new QVBoxLayout(this);

  auto* look = new QGroupBox(QString::fromUtf8(" Внешний вид "), this);
  auto* lookLayout = new QVBoxLayout(look);
  ShowToolBarCheckBox = AddCheckBox(look, lookLayout, "ShowToolBarCheckBox",
                                    "Показывать панель инструментов", nullptr, true);
  ShowToolBtnCaptionsCheckBox =
      AddCheckBox(look, lookLayout, "ShowToolBtnCaptionsCheckBox",
                  "Показывать подписи кнопок в панели инструментов", nullptr, false);
  ShowExtCheckBox =
      AddCheckBox(look, lookLayout, "ShowExtCheckBox", "Показывать файловый тип документов",
                  "На закладке окна дополнять имя файла его расширением", false);
  layout->addWidget(look);

  auto* behaviour = new QGroupBox(QString::fromUtf8(" Поведение "), this);
  auto* behaviourLayout = new QVBoxLayout(behaviour);
  OpenAgainCheckBox =
      AddCheckBox(behaviour, behaviourLayout, "OpenAgainCheckBox",
                  "При запуске открывать документы предыдущей сессии",
                  "При старте программы открывать те же документы, что и в прошлый раз", true);
  OpenWorkFolderCheckBox =
      AddCheckBox(behaviour, behaviourLayout, "OpenWorkFolderCheckBox",
                  "При запуске открывать все документы из рабочей папки",
                  "При старте программы открывать все файлы документов из текущей папки", false);
  CloneKeyCheckBox = AddCheckBox(behaviour, behaviourLayout, "CloneKeyCheckBox",
                                 "Клонировать текущую строку поиска во все окна документов",
                                 "То, что вводится в строку поиска, автоматически\nстановится "
                                 "ключом поиска для всех открытых документов",
                                 false);
  layout->addWidget(behaviour);

  auto* buttons = new QHBoxLayout;
  OptBitBtn = new QPushButton(QString::fromUtf8("Оптимум"), this);
  OptBitBtn->setObjectName("OptBitBtn");
  // Enter presses the button that has the focus, else OK.
  OptBitBtn->setAutoDefault(true);
  OptBitBtn->setCursor(Qt::PointingHandCursor);
  OKBitBtn = new QPushButton("OK", this);
  OKBitBtn->setObjectName("OKBitBtn");
  OKBitBtn->setDefault(true);
  OKBitBtn->setCursor(Qt::PointingHandCursor);
  buttons->addWidget(OptBitBtn);
  buttons->addStretch();
  buttons->addWidget(OKBitBtn);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The fixed-size constraint gives the dialog its final size here, so rect() is right for
  // centring it on the primary screen's free area.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // Handlers run on every change of state, the user's or the program's.
  connect(ShowToolBarCheckBox, &QCheckBox::toggled, this, &TToolsForm::ShowToolBarCheckBoxClick);
  connect(ShowToolBtnCaptionsCheckBox, &QCheckBox::toggled, this,
          &TToolsForm::ShowToolBtnCaptionsCheckBoxClick);
  connect(ShowExtCheckBox, &QCheckBox::toggled, this, &TToolsForm::ShowExtCheckBoxClick);
  connect(OpenAgainCheckBox, &QCheckBox::toggled, this, &TToolsForm::OpenAgainCheckBoxClick);
  connect(OpenWorkFolderCheckBox, &QCheckBox::toggled, this,
          &TToolsForm::OpenWorkFolderCheckBoxClick);
  connect(OptBitBtn, &QPushButton::clicked, this, &TToolsForm::OptBitBtnClick);
  connect(OKBitBtn, &QPushButton::clicked, this, &QDialog::accept);

  // Without a main form nothing is read: the dialog keeps its defaults, and its handlers touch
  // only the boxes.
  if (MainForm != nullptr) FormCreate();
}

void TToolsForm::FormCreate() {
  platform::TRegistry* reg = darvena::Reg;
  if (reg != nullptr) {
    darvena::OpenProductKey();
    try {
      for (const auto& [name, box] : StoredValues(*this)) {
        // A missing value leaves the default; setChecked emits toggled only on a change, so only
        // values that differ from the default run a handler.
        if (reg->ValueExists(name)) box->setChecked(reg->ReadBool(name));
      }
    } catch (const std::exception&) {
      // Swallowed on purpose: a value that cannot be read (one of another type, a
      // damaged store) and every value after it keep their defaults.
    }
    // Reached whether the loop finished or threw, so the key is always closed.
    reg->CloseKey();
  }
  if (MainForm != nullptr) {
    // Documents are numbered from 1 (document k is on tab k-1), so Docs[CurDoc] is the current
    // one; its key becomes the cloned key, and with cloning off or no documents there is none.
    if (CloneKeyCheckBox->isChecked() && DocCount > 0)
      MainForm->ClonedKey = Docs[CurDoc].Key;
    else
      MainForm->ClonedKey.clear();
  }
}

void TToolsForm::FormClose() {
  platform::TRegistry* reg = darvena::Reg;
  if (reg == nullptr) return;  // no store outside a program's lifetime
  darvena::OpenProductKey();
  try {
    for (const auto& [name, box] : StoredValues(*this))
      reg->WriteBool(name, box->isChecked());
  } catch (const std::exception&) {
    // Swallowed on purpose: the values not yet written keep their old contents and
    // the options stay as the user set them.
  }
  reg->CloseKey();
}

// QDialog sends accept, reject and closing the window through done, so the values are written on
// every way out, before the dialog hides.
void TToolsForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TToolsForm::ShowToolBarCheckBoxClick() {
  const bool on = ShowToolBarCheckBox->isChecked();
  // Captions make no sense without a tool bar, so their box is disabled while the bar is hidden;
  // this part runs even without a main form.
  ShowToolBtnCaptionsCheckBox->setEnabled(on);
  if (MainForm != nullptr) MainForm->ToolBar1->setVisible(on);
}

void TToolsForm::ShowToolBtnCaptionsCheckBoxClick() {
  if (MainForm == nullptr) return;
  const bool on = ShowToolBtnCaptionsCheckBox->isChecked();
  QToolBar* bar = MainForm->ToolBar1;
  bar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  for (QAction* action : bar->actions()) {
    QWidget* button = bar->widgetForAction(action);
    // Actions without a widget of their own, and separators, keep their size.
    if (button == nullptr || action->isSeparator()) continue;
    if (on) {
      // With captions the buttons take the height their picture and text need.
      button->setMinimumHeight(0);
      button->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
      // Without captions every button is held to the same fixed height.
      button->setFixedHeight(kToolButtonHeight);
    }
  }
}

void TToolsForm::ShowExtCheckBoxClick() {
  if (MainForm == nullptr || DocCount == 0) return;
  TTabControl* tabs = MainForm->TabControl;
  const bool withExt = ShowExtCheckBox->isChecked();
  for (int k = 1; k <= DocCount; ++k) {
    // With the extension, the caption is rebuilt from the file's path; without it, the extension
    // is cut from the caption shown. Example: notes.txt stays notes.txt when checked and becomes
    // notes when unchecked.
    const std::string caption = withExt ? platform::ExtractFileName(Docs[k].FileName)
                                        : platform::RemoveFileExt(FromQt(tabs->Caption(k - 1)));
    tabs->SetCaption(k - 1, ToQt(caption));
  }
  // The window title follows the current document's new caption, quoted after the program title.
  MainForm->setWindowTitle(ToQt(ProgramTitle()) + " \"" + tabs->Caption(CurDoc - 1) + "\"");
}

void TToolsForm::OpenAgainCheckBoxClick() {
  // Unchecking the partner runs its handler too, which does nothing when a box goes off, so the
  // pair cannot loop; both may be off at once.
  if (OpenAgainCheckBox->isChecked()) OpenWorkFolderCheckBox->setChecked(false);
}

void TToolsForm::OpenWorkFolderCheckBoxClick() {
  if (OpenWorkFolderCheckBox->isChecked()) OpenAgainCheckBox->setChecked(false);
}

void TToolsForm::OptBitBtnClick() {
  ShowToolBarCheckBox->setChecked(true);
  ShowToolBtnCaptionsCheckBox->setChecked(false);
  ShowExtCheckBox->setChecked(false);
  // OpenWorkFolder is not set here: turning OpenAgain on unchecks it through the handler, and if
  // OpenAgain was already on, the exclusion has kept it off.
  OpenAgainCheckBox->setChecked(true);
  CloneKeyCheckBox->setChecked(true);
}

}  // namespace viewer
