// The main window: the three steps (folders and options, search, what to do
// with the duplicates), the statistics and the status bar. It owns the search
// state for the life of the program and wires the controls to the engine, the
// results list and the dialogs; the rules themselves live elsewhere.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/SearchDriver.h"
#include "ui/WebLinks.h"
#include "ui/WindowSearchObserver.h"

#include <QMainWindow>
#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QTimer;
class QTreeWidgetItem;
class QMimeData;

namespace Ui {
class TMainForm;
}

namespace quorvel {

class ResultsList;
class RunJournals;
class TFolderPathEntry;
struct TProgramSettings;

class TMainForm : public QMainWindow, private SearchWindow {
    Q_OBJECT

  public:
    // `globals` is the state every window shares; it must outlive the window.
    // The window links to the addresses the build was configured with, or to
    // `links`; a control whose address is empty is hidden.
    explicit TMainForm(TGlobalState& globals, QWidget* parent = nullptr);
    TMainForm(TGlobalState& globals, const TWebLinks& links, QWidget* parent = nullptr);
    ~TMainForm() override;

    Ui::TMainForm* Form() const { return ui.get(); }
    TSearchState& SearchState() { return State; }
    TGlobalState& Globals() { return globals_; }
    // The results list: its model, menu, orders and filter.
    ResultsList& Results() const { return *results_; }
    QLabel* StatusPanel(int index) const;

    // True from the press of Start until SearchStart has returned.
    bool SearchRunning() const { return searching_; }
    // How often a search lets the window process events (see WindowSearchObserver).
    void SetYieldInterval(int milliseconds);

    // The folder list as native bytes, top to bottom, and adding to it.
    std::vector<std::string> Folders() const;
    void AddFolder(const std::string& folder);

    // The controls turned into what the engine needs.
    TSearchRequest ReadSearchRequest() const;

    // Handlers named after the control and the event.
    void StartButtonClick();
    void SearchStart();
    void PrepareToStart() override;
    void PrepareToStop() override;
    void AsyncTimerTimer();
    void MinSizeCheckClick();
    void MaxSizeCheckClick();
    // The most characters a size edit takes from the keyboard.
    static constexpr int SizeTextLimit = 10;
    // Returns true when the typed character is swallowed.
    bool MinSizeEditKeyPress(QLineEdit* edit, QKeyEvent* event);
    void HelpButtonClick();
    void UpdateButtonClick();
    void HTMLabel5Click();
    void SettingsButtonClick();
    void AboutButtonClick();
    void DefineMasksButtonClick(); // MainFormMasks.cpp
    void ExportListButtonClick();  // MainFormExport.cpp
    // File actions (MainFormActions.cpp): the marked files, and the file of
    // the selected row (the Delete key and the context menu).
    void DeleteSelectedButtonClick();
    void MoveSelectedButtonClick();
    void RenameSelectedButtonClick();
    void Deletethisfile1Click();
    // Undo last action (Ctrl+Z, the context menu): the newest file command
    // of this run taken back from its journal, then the one before.
    void Undolastaction1Click();
    // At start: journals of a run that ended without closing are offered
    // for undo.
    void OfferUndoOfEarlierRuns();
    RunJournals& Journals() { return *journals_; }

    // The results list's handlers (MainFormResults.cpp), each handed on to
    // the list, which owns the marks, keys, column sort, selection commands
    // and context menu. The selected panel is the window's.
    void RefreshSelectedStats();
    void AdvListView1LeftClickCell(int row, int column, bool shift);
    // Returns whether the key was the list's.
    bool AdvListView1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void AdvListView1ColumnClick(int column);
    void SortView(int column, bool ascending);
    void SelectDuplicatesButtonClick();
    void DeselectAllButtonClick();
    void SelectAllinFolder1Click();
    void SelectAllinSubdirectoriesClick();
    void LeaveonlyoldestversionineachDupGroup1Click();
    void LeaveonlynewestversionineachDupGroup1Click();
    void Removedeletedfiles1Click();
    void Opencontainedfolder1Click();
    void FileProperties1Click();
    void Openfilewithassociatedprogram1Click();
    void PopupMenu1Popup();

    // Folder selection.
    void BuildDriveTree();
    void TreeViewExpanding(QTreeWidgetItem* node);
    void FillTreeNode(QTreeWidgetItem* node);
    static std::string GetNodePath(const QTreeWidgetItem* node);
    void AddDirButtonClick();
    void RemoveDirButtonClick();
    void RemoveAllButtonClick();
    bool DirectoriesListBoxDragOver(const QObject* source) const;
    void DirectoriesListBoxDragDrop(const QObject* source);
    // Folders and files dropped from a file manager (text/uri-list).
    bool AcceptsDroppedFiles(const QMimeData* mime) const;
    void WMDropFiles(const QMimeData* mime);
    // Ctrl+V in the list: items a file manager copied are taken as if
    // dropped, text as typed paths.
    void DirectoriesListBoxPaste();
    // Paths typed or pasted as text, one a line, each added when it is an
    // existing folder, or the folder of an existing file; the number added.
    int AddTypedFolders(const QString& text);
    // Enter in the line a path is typed in.
    void FolderPathEditReturnPressed();
    // Reference folders: their files are searched and listed but never
    // marked. The mark belongs to the list entry and goes with it.
    std::vector<std::string> ReferenceFolders() const;
    bool IsReferenceFolder(int row) const;
    void SetReferenceFolder(int row, bool reference);
    int SelectedFolderRow() const; // -1 when no entry is selected
    void ShowFolderListMenu(const QPoint& viewportPos);
    void DirectoriesPopupMenuPopup();
    void ReferenceFolder1Click();
    QMenu* FolderListMenu() const { return DirectoriesPopupMenu; }

    // Settings file: read while the window is created, written at the close.
    void OpenIniFile();
    // The settings as the controls and the global state hold them, and back.
    TProgramSettings CurrentSettings() const;
    void ShowSettings(const TProgramSettings& s);
    // Returns the error message of a failed save, empty on success.
    QString SaveIniFile();

    void FormCreate();
    // The close itself (MainFormClosing.cpp): stops the search, releases the
    // lists and saves the settings.
    void FormCloseQuery();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void SetupLook();
    void SetupStatusBar();
    void SetupResultsView();
    void SetupFolderListMenu(); // MainFormFolders.cpp
    void RetranslateFolderList();
    // Captions follow the language: set once at creation, again on a change.
    void SetCodeCaptions();
    void RetranslateCaptions();
    // A caption of this window in the language installed now.
    static QString Caption(const char* source);
    void ConnectResultsList();
    // Undo last action is enabled while a command of this run can be taken back.
    void UpdateUndoAction();
    void ConnectControls();
    void SetSearchControlsEnabled(bool enabled);

    // What the search's observer asks of the window.
    void SetStatusTimerEnabled(bool enabled) override;
    bool ClosePending() const override;
    // A close asked for during the search, once the search has returned.
    void CloseAfterSearch();

    // A close asked for while a search runs waits for it to wind down.
    enum class Closing { Open, AfterSearch, Closed };

    std::unique_ptr<Ui::TMainForm> ui;
    TGlobalState& globals_;
    const TWebLinks links_;
    TSearchState State;
    // Declared after State, so that it goes first.
    std::unique_ptr<ResultsList> results_;
    QMenu* DirectoriesPopupMenu = nullptr;
    TFolderPathEntry* FolderPathEdit = nullptr;
    QTimer* AsyncTimer = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    // A search has run: the start button and the status panel show its texts.
    bool searched_ = false;
    std::unique_ptr<WindowSearchObserver> observer_;
    // The file commands' journals; a clean close removes them.
    std::unique_ptr<RunJournals> journals_;
    bool searching_ = false;
    Closing closing_ = Closing::Open;
};

// Folder part of a dropped file's path: up to the last separator, which is
// kept only where it is the root or follows another separator.
std::string DroppedFolderPart(const std::string& path);

// The local paths of a text/uri-list, percent-decoded to native bytes.
std::vector<std::string> LocalPathsOfUriList(const QByteArray& uriList);

// The paths in typed or pasted text, one a line, as native bytes: blanks
// around a line are dropped, "~" at its start is `home`, a file: URI is
// decoded. Lines that are empty or no absolute path give nothing.
std::vector<std::string> PathsOfText(const QString& text, const QString& home);

// The folder a typed path adds: the path itself when it is a folder, the
// folder part when it is an existing file (as for a dropped file); empty for
// a path that does not exist or is not absolute.
std::string TypedFolder(const std::string& path);

} // namespace quorvel
