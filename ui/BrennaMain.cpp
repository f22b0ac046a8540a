/*
 * Builds and drives the main window. The constructor sets up the generated form, the read-only
 * statistics fields, the status panels and the results list, then a search observer that writes
 * into those displays; it then connects the controls and calls FormCreate, which resets the search
 * state, reads system folders and locale separators, sets the global flags and opens the ini file.
 * One eventFilter, installed on several children, filters typed characters in the size edits,
 * makes the check boxes follow keyboard toggles, turns the donation note into a link and gives the
 * folder list Delete, menu keys, paste, type-to-enter-path and drops. The help and web controls
 * call OpenLink, and any control whose TWebLinks address is empty is hidden. Captions set in code
 * are rebuilt on each LanguageChange.
 */
#include "ui/BrennaMain.h"

#include "actions/journal/RunJournals.h"
#include "common/ReadOnlyField.h"
#include "engine/ProductVersion.h"
#include "platform/DesktopShell.h"
#include "platform/FileSystem.h"
#include "results/ResultsList.h"
#include "ui/AppForms.h"
#include "ui/FolderPathEntry.h"
#include "ui/Fonts.h"
#include "ui/HelpPage.h"
#include "ui/LinkOpener.h"
#include "ui/WindowSearchObserver.h"
#include "ui_BrennaMain.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace quorvel {
namespace {

// A white step title on its gradient bar: four non-breaking spaces, the step
// in bold, then its text with the blanks kept.
QString HeaderText(const QString& step, const QString& text) {
    // For example, step "Step 1:" and text "  Select" give four &nbsp;, then <b>Step 1:</b>, then
    // the text inside a pre-spaced span. Escaping keeps a < or & in a translation from being read
    // as markup, and the pre style keeps the leading blanks that rich text would otherwise
    // collapse.
    return QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b>%1</b><span style=\"white-space:pre\">%2</span>")
        .arg(step.toHtmlEscaped(), text.toHtmlEscaped());
}

QString GradientSheet(const char* name, const char* top, const char* bottom) {
    // The #name selector applies the gradient to that one widget only, not to its children; it
    // runs top to bottom, from y1:0 to y2:1.
    return QStringLiteral(
               "#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); }")
        .arg(QLatin1String(name), QLatin1String(top), QLatin1String(bottom));
}

} // namespace

TMainForm::TMainForm(TGlobalState& globals, QWidget* parent)
    : TMainForm(globals, BuiltInWebLinks(), parent) {}

TMainForm::TMainForm(TGlobalState& globals, const TWebLinks& links, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), globals_(globals), links_(links) {
    ui->setupUi(this);
    for (QLineEdit* shown : {ui->FileTypesEdit, ui->TotalFilesTextout, ui->DuplicateTextout,
                             ui->SelectedTextout, ui->DiskUsingTextout})
        MarkReadOnlyForAccessibility(shown);
    // The designed caption: the product's name and version with no blank between.
    setWindowTitle(windowTitle() + QLatin1String(ProductVersion));
    journals_ = std::make_unique<RunJournals>();
    SetupLook();
    SetupStatusBar();
    // results_ and the status panels must exist before the observer, which takes *results_ and
    // panels_[2].
    SetupResultsView();
    // The observer sees the window only as what a search needs of it.
    SearchWindow& searchWindow = *this;
    observer_ = std::make_unique<WindowSearchObserver>(
        searchWindow,
        SearchDisplays{this, ui->TotalFilesTextout, ui->DuplicateTextout, ui->DiskUsingTextout,
                       ui->ProgressBar, panels_[2]},
        *results_);
    // SetCodeCaptions uses FolderPathEdit (made in SetupLook), panels_ and results_, so it runs
    // after all three.
    SetupFolderListMenu();
    SetCodeCaptions();
    ConnectControls();
    ConnectResultsList();

    // The timer is only configured here, with a 500 ms interval; nothing in the constructor starts
    // it.
    AsyncTimer = new QTimer(this);
    AsyncTimer->setInterval(500);
    connect(AsyncTimer, &QTimer::timeout, this, &TMainForm::AsyncTimerTimer);

    // FormCreate runs last, once every control and helper it touches exists.
    FormCreate();
}

// The window goes only when the program closes cleanly: a crash or a kill
// leaves the journals for the next start.
TMainForm::~TMainForm() {
    journals_->CloseRun();
}

void TMainForm::FormCreate() {
    // The state is reset to its defaults before being refilled. The separators come from the
    // system locale, for example "," for thousands and "." for decimals in an English one, and are
    // stored as UTF-8.
    State = TSearchState{};
    State.SystemFolders = platform::SystemFolders();
    BuildDriveTree();
    const QLocale locale = QLocale::system();
    State.Format.ThousandSeparator = locale.groupSeparator().toStdString();
    State.Format.DecimalSeparator = locale.decimalPoint().toStdString();
    // Stopped is true here, meaning no search is running at start.
    globals_.Stopped = true;
    globals_.CompareMode = false;
    globals_.SaveProgramState = true;
    OpenIniFile();
    setAcceptDrops(true);
}

void TMainForm::SetupLook() {
    setFont(WindowFont());
    resize(765, 616);
    // This places the window's centre on the centre of the primary screen's available area. For
    // example, an area of 1920x1040 at 0,0 has centre 959,519 and the 765x616 window has centre
    // 382,307, so the window moves to 577,212.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    const QFont headerFont = HeaderFont();
    for (QLabel* label : {ui->Step1Label, ui->Step2Label, ui->Step3Label}) {
        label->setFont(headerFont);
        // Rich text, because HeaderText produces HTML.
        label->setTextFormat(Qt::RichText);
    }
    // Dark text would vanish on the bars; the flat buttons of step 1 are white
    // like the titles.
    const QString headerSheet = QStringLiteral("QLabel { color: white; }");
    // Three rules are joined: the bar's gradient, white label text, and the look of step 1's flat
    // buttons in each of their states.
    ui->Step1Header->setStyleSheet(
        GradientSheet("Step1Header", "#96BCE2", "#033893") + headerSheet +
        QStringLiteral("#Step1Header QPushButton { color: white; border: 1px solid "
                       "transparent; border-radius: 2px; padding: 2px; }"
                       "#Step1Header QPushButton:hover { border-color: white; }"
                       "#Step1Header QPushButton:focus { border-color: #E0E8F8; }"
                       "#Step1Header QPushButton:disabled { color: #6F86A8; }"));
    ui->Step2Header->setStyleSheet(GradientSheet("Step2Header", "#96BCE2", "#033893") + headerSheet);
    ui->Step3Header->setStyleSheet(GradientSheet("Step3Header", "#96BCE2", "#033893") + headerSheet);
    ui->OptionsPanel->setStyleSheet(GradientSheet("OptionsPanel", "#E0DED8", "#D8D5CD"));
    ui->StatisticsPanel->setStyleSheet(
        GradientSheet("StatisticsPanel", "#EDECE9", "#DAD8CF") +
        QStringLiteral("QLineEdit { background: #0A236A; color: white; font-weight: bold; "
                       "border: 2px inset #6A7080; padding: 0 3px; }"));
    ui->Label2->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    ui->HTMLabel5->setStyleSheet(
        QStringLiteral("#HTMLabel5 { background: #E9FFDF; border: 1px solid navy; color: navy; }"));
    // The href is only a marker: linkActivated leads to HTMLabel5Click, which opens
    // links_.DonationPage and never "donation".
    ui->HTMLabel5->setText(QStringLiteral("If you like this program, you can support this work with a "
                                          "<a href=\"donation\" style=\"color: navy;\"><u>donation</u></a>"));
    // With the filter, a left click anywhere on the note activates it, not only a click on the
    // link text.
    ui->HTMLabel5->installEventFilter(this);
    // No page to open: no button that would open nothing.
    ui->UpdateButton->setVisible(!links_.HomePage.empty());
    ui->HTMLabel5->setVisible(!links_.DonationPage.empty());
    // Two lines must fit the note's 43 pixels.
    QFont noteFont = ui->HTMLabel5->font();
    noteFont.setPixelSize(11);
    ui->HTMLabel5->setFont(noteFont);

    QStyle* style = this->style();
    ui->AddDirButton->setIcon(style->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui->RemoveDirButton->setIcon(style->standardIcon(QStyle::SP_DialogDiscardButton));
    ui->RemoveAllButton->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
    ui->HelpButton->setIcon(style->standardIcon(QStyle::SP_DialogHelpButton));
    ui->UpdateButton->setIcon(style->standardIcon(QStyle::SP_BrowserReload));
    ui->SettingsButton->setIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->AboutButton->setIcon(style->standardIcon(QStyle::SP_MessageBoxInformation));

    ui->ProgressBar->setRange(0, 100);
    ui->ProgressBar->setValue(0);

    // The list takes drops itself (tree nodes and file-manager items), never
    // through QListWidget's own item moving.
    ui->DirectoriesListBox->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Drops are enabled again on both the list and its viewport, so drag events reach the viewport
    // filter.
    ui->DirectoriesListBox->setAcceptDrops(true);
    ui->DirectoriesListBox->viewport()->setAcceptDrops(true);
    ui->DirectoriesListBox->viewport()->installEventFilter(this);
    ui->DirectoriesListBox->installEventFilter(this);
    // The path entry is a child of the list, which starts it through Begin when a printable
    // character is typed.
    FolderPathEdit = new TFolderPathEntry(ui->DirectoriesListBox);
    connect(FolderPathEdit, &TFolderPathEntry::PathEntered, this, &TMainForm::FolderPathEditReturnPressed);
    // The tree accepts no drops; it only serves as a source for drags onto the folder list.
    ui->TreeView1->setAcceptDrops(false);
    ui->TreeView1->viewport()->setAcceptDrops(false);

    for (QLineEdit* edit : {ui->MinSizeEdit, ui->MaxSizeEdit}) {
        // The limit caps pasted or set text, while the key filter also stops typing at the same
        // limit.
        edit->setMaxLength(SizeTextLimit);
        edit->installEventFilter(this);
    }
    ui->MinSizeCheck->installEventFilter(this);
    ui->MaxSizeCheck->installEventFilter(this);
}

// The captions the code sets, in the language now installed; the form's own
// come from retranslateUi.
void TMainForm::SetCodeCaptions() {
    struct Header {
        QLabel* label;
        const char* step;
        const char* text;
    };
    // QT_TRANSLATE_NOOP only marks the source strings; Caption translates them at each call, so a
    // language change picks up the new text.
    for (const Header& h : {Header{ui->Step1Label, QT_TRANSLATE_NOOP("TMainForm", "第 1 步:"),
                                   QT_TRANSLATE_NOOP("TMainForm", "  选择目录. 设置选项.")},
                            Header{ui->Step2Label, QT_TRANSLATE_NOOP("TMainForm", "第 2 步:"),
                                   QT_TRANSLATE_NOOP("TMainForm", "  搜索重复文件:")},
                            Header{ui->Step3Label, QT_TRANSLATE_NOOP("TMainForm", "第 3 步:"),
                                   QT_TRANSLATE_NOOP("TMainForm", " 怎么处理重复文件?")}})
        h.label->setText(HeaderText(Caption(h.step), Caption(h.text)));

    // Read by a screen reader beside the value they show.
    ui->TotalFilesTextout->setAccessibleDescription(ui->TotalFilesLabel->text());
    ui->DuplicateTextout->setAccessibleDescription(ui->DuplicateLabel->text());
    ui->SelectedTextout->setAccessibleDescription(ui->SelectedLabel->text());
    ui->DiskUsingTextout->setAccessibleDescription(ui->DiskUsingLabel->text());
    ui->AdvListView1->setAccessibleName(Caption(QT_TRANSLATE_NOOP("TMainForm", "搜索重复文件:")));
    // A screen reader names a drop-down list by its current item; the
    // description says what the unit belongs to.
    ui->MinSizeBox->setAccessibleDescription(ui->MinSizeCheck->text());
    ui->MaxSizeBox->setAccessibleDescription(ui->MaxSizeCheck->text());
    ui->TreeView1->setHeaderLabel(ui->TreeView1->accessibleName());
    FolderPathEdit->setAccessibleName(Caption(QT_TRANSLATE_NOOP("TMainForm", "文件夹路径:")));
    FolderPathEdit->setPlaceholderText(Caption(QT_TRANSLATE_NOOP("TMainForm", "输入文件夹路径, 按回车添加")));

    // The order matches panels_: 0 is the version, 1 the elapsed time and 2 the status.
    static const char* const descriptions[3] = {QT_TRANSLATE_NOOP("TMainForm", "版本 (Version)"),
                                                QT_TRANSLATE_NOOP("TMainForm", "用时 (Elapsed time)"),
                                                QT_TRANSLATE_NOOP("TMainForm", "状态 (Status)")};
    for (int i = 0; i < 3; ++i)
        panels_[i]->setAccessibleDescription(Caption(descriptions[i]));
    // %1 is filled after translation, so every translation must keep %1.
    panels_[0]->setText(
        Caption(QT_TRANSLATE_NOOP("TMainForm", " 版本: %1")).arg(QLatin1String(ProductVersion)));
    // A search leaves a text that is English in every language in the status
    // panel (" Status: ..."): it stays.
    if (!searched_) panels_[2]->setText(Caption(QT_TRANSLATE_NOOP("TMainForm", " 状态： 等待")));

    // The results list and the folder list rebuild their own captions.
    results_->Retranslate();
    RetranslateFolderList();
}

void TMainForm::RetranslateCaptions() {
    ui->retranslateUi(this);
    // retranslateUi restores the designed Start caption, so during a search the button is set back
    // to Stop.
    if (searching_) ui->StartButton->setText(QStringLiteral("Stop"));
    SetCodeCaptions();
}

void TMainForm::changeEvent(QEvent* event) {
    // The event comes when a translator is installed or removed; the base class still receives it.
    if (event->type() == QEvent::LanguageChange) RetranslateCaptions();
    QMainWindow::changeEvent(event);
}

QString TMainForm::Caption(const char* source) {
    return QCoreApplication::translate("TMainForm", source);
}

void TMainForm::SetupStatusBar() {
    // The first two panels are fixed at 100 and 80 pixels; the third has a minimum of 500 and,
    // with stretch 1, takes the remaining width.
    static const int widths[3] = {100, 80, 500};
    ui->StatusBar->setFixedHeight(19);
    ui->StatusBar->setStyleSheet(QStringLiteral("QStatusBar::item { border: 1px inset #A0A0A0; }"));
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(ui->StatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        if (i < 2) panel->setMaximumWidth(widths[i]);
        if (i == 1) panel->setAlignment(Qt::AlignCenter);
        // The panels are selectable so their text can be copied.
        panel->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        ui->StatusBar->addWidget(panel, i == 2 ? 1 : 0);
        panels_[i] = panel;
    }
    panels_[1]->setText(QStringLiteral("00:00:00"));
}

void TMainForm::SetupResultsView() {
    results_ = std::make_unique<ResultsList>(State, ui->AdvListView1, ui->ListFilterEdit);
}

// There is no range check: index must be 0, 1 or 2.
QLabel* TMainForm::StatusPanel(int index) const {
    return panels_[index];
}

void TMainForm::ConnectControls() {
    connect(ui->StartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
    connect(ui->MinSizeCheck, &QCheckBox::clicked, this, &TMainForm::MinSizeCheckClick);
    connect(ui->MaxSizeCheck, &QCheckBox::clicked, this, &TMainForm::MaxSizeCheckClick);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TMainForm::HelpButtonClick);
    connect(ui->UpdateButton, &QPushButton::clicked, this, &TMainForm::UpdateButtonClick);
    connect(ui->SettingsButton, &QPushButton::clicked, this, &TMainForm::SettingsButtonClick);
    connect(ui->AboutButton, &QPushButton::clicked, this, &TMainForm::AboutButtonClick);
    connect(ui->DefineMasksButton, &QPushButton::clicked, this, &TMainForm::DefineMasksButtonClick);
    connect(ui->ExportListButton, &QPushButton::clicked, this, &TMainForm::ExportListButtonClick);
    // The lambda drops linkActivated's address argument; only the keyboard path reaches this
    // connection, because eventFilter consumes mouse releases.
    connect(ui->HTMLabel5, &QLabel::linkActivated, this, [this] { HTMLabel5Click(); });

    connect(ui->AddDirButton, &QPushButton::clicked, this, &TMainForm::AddDirButtonClick);
    connect(ui->RemoveDirButton, &QPushButton::clicked, this, &TMainForm::RemoveDirButtonClick);
    connect(ui->RemoveAllButton, &QPushButton::clicked, this, &TMainForm::RemoveAllButtonClick);
    connect(ui->TreeView1, &QTreeWidget::itemExpanded, this, &TMainForm::TreeViewExpanding);
    connect(ui->DeleteSelectedButton, &QPushButton::clicked, this, &TMainForm::DeleteSelectedButtonClick);
    connect(ui->MoveSelectedButton, &QPushButton::clicked, this, &TMainForm::MoveSelectedButtonClick);
    connect(ui->RenameSelectedButton, &QPushButton::clicked, this, &TMainForm::RenameSelectedButtonClick);
}

void TMainForm::MinSizeCheckClick() {
    const bool on = ui->MinSizeCheck->isChecked();
    ui->MinSizeEdit->setEnabled(on);
    ui->MinSizeBox->setEnabled(on);
}

void TMainForm::MaxSizeCheckClick() {
    const bool on = ui->MaxSizeCheck->isChecked();
    ui->MaxSizeEdit->setEnabled(on);
    ui->MaxSizeBox->setEnabled(on);
}

// Returning true swallows the key and false lets the edit handle it. With a "," decimal point, a
// typed "." becomes ",": if the text has no comma yet, a comma is inserted and the key swallowed,
// while a second separator is rejected. The limit check subtracts the selected text, because
// typing replaces a selection, so a full field with a selection still takes a character.
bool TMainForm::MinSizeEditKeyPress(QLineEdit* edit, QKeyEvent* event) {
    // Only typed characters are filtered. Keys that move, delete or run a
    // shortcut must reach the edit untouched, though text() holds a control
    // character for some of them ("\t", "\x7f"). Paste is the exception: it
    // would put characters in unfiltered.
    if (event->matches(QKeySequence::Paste)) return true;
    const QString typed = event->text();
    if (typed.isEmpty() || typed.at(0).category() == QChar::Other_Control ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString separator = QLocale().decimalPoint();
    QChar key = typed.at(0);
    if (key == u',' || key == u'.') key = separator.at(0);
    const bool accepted = (key >= u'0' && key <= u'9') || key == separator.at(0);
    if (!accepted) return true;
    // A stored size may be longer than the limit (see PutSizeText): typing
    // still stops there.
    if (edit->text().size() - edit->selectedText().size() >= SizeTextLimit) return true;
    // A separator typed as itself returns false and the edit inserts it; only a "." or "," that
    // was remapped is inserted here.
    if (key == separator.at(0)) {
        if (edit->text().contains(separator)) return true;
        if (typed.at(0) != key) {
            edit->insert(QString(key));
            return true;
        }
    }
    return false;
}

void TMainForm::HelpButtonClick() {
    const QString page = HelpPagePath();
    if (!page.isEmpty()) OpenLink(this, platform::FileUri(QFile::encodeName(page).toStdString()));
}

void TMainForm::UpdateButtonClick() {
    if (!links_.HomePage.empty()) OpenLink(this, links_.HomePage);
}

void TMainForm::HTMLabel5Click() {
    if (!links_.DonationPage.empty()) OpenLink(this, links_.DonationPage);
}

void TMainForm::SettingsButtonClick() {
    // The form is null when only the main window was created; then the click does nothing.
    // Otherwise the dialog runs modally.
    if (QDialog* form = AppForms().SettingsForm) form->exec();
}

void TMainForm::AboutButtonClick() {
    if (QDialog* form = AppForms().AboutForm) form->exec();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ui->MinSizeEdit || watched == ui->MaxSizeEdit) {
        if (type == QEvent::KeyPress)
            return MinSizeEditKeyPress(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event));
    } else if (watched == ui->MinSizeCheck || watched == ui->MaxSizeCheck) {
        // The check box follows a key as its click handler does, after the box
        // has handled the key itself.
        if (type == QEvent::KeyRelease) {
            // singleShot(0) defers the handler until the check box has processed the key itself,
            // so isChecked reads the new state.
            if (watched == ui->MinSizeCheck)
                QTimer::singleShot(0, this, &TMainForm::MinSizeCheckClick);
            else
                QTimer::singleShot(0, this, &TMainForm::MaxSizeCheckClick);
        }
    } else if (watched == ui->HTMLabel5) {
        // The whole note is the link; the label only sees keyboard activation.
        if (type == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Consuming the release keeps the label from also activating its link, so one click
            // opens the page once.
            HTMLabel5Click();
            return true;
        }
    } else if (watched == ui->DirectoriesListBox) {
        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Delete) {
                RemoveDirButtonClick();
                return true;
            }
            if (key->key() == Qt::Key_Menu ||
                (key->key() == Qt::Key_F10 && key->modifiers().testFlag(Qt::ShiftModifier))) {
                QListWidget* list = ui->DirectoriesListBox;
                // When the row has no item, the rectangle is invalid and the menu opens at the
                // list's top-left corner.
                const QRect rect = list->visualItemRect(list->item(SelectedFolderRow()));
                ShowFolderListMenu(rect.isValid() ? rect.bottomLeft() : QPoint(0, 0));
                return true;
            }
            if (key->matches(QKeySequence::Paste)) {
                DirectoriesListBoxPaste();
                return true;
            }
            // A character typed into the list begins a path; the list has
            // nothing to find by its first letter, every entry being a path.
            const QString typed = key->text();
            // Space, non-printable keys and keys with Ctrl, Alt or Meta are left to the list and
            // to shortcuts.
            if (!typed.isEmpty() && typed.at(0).isPrint() && typed.at(0) != u' ' &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                FolderPathEdit->Begin(typed);
                return true;
            }
        }
    } else if (watched == ui->DirectoriesListBox->viewport()) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Returning true
        // keeps the list's own drag handling out. A drag is accepted when its source is one that
        // DirectoriesListBoxDragOver approves or when it carries files.
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DirectoriesListBoxDragOver(drag->source()) || AcceptsDroppedFiles(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // The source is checked before the file data, so an approved internal drag goes to
            // DirectoriesListBoxDragDrop even if it also carries files.
            if (DirectoriesListBoxDragOver(drop->source())) {
                DirectoriesListBoxDragDrop(drop->source());
                drop->acceptProposedAction();
            } else if (AcceptsDroppedFiles(drop->mimeData())) {
                WMDropFiles(drop->mimeData());
                drop->acceptProposedAction();
            } else {
                drop->ignore();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Outside the folder list, the window accepts only dropped files; internal drags are ignored
// there.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dropEvent(QDropEvent* event) {
    // The drop checks its own data again, as the enter and move handlers each do, and ignores
    // anything without files.
    if (!AcceptsDroppedFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    WMDropFiles(event->mimeData());
    event->acceptProposedAction();
}

} // namespace quorvel
