// The results list as one object: the table model over the search state, the
// orders its columns sort by, the filter, the context menu and the list's
// mouse and key handling. Marks and selections are the rules of
// results/rules; here they meet the view. The window keeps the search state,
// the panels, the file commands and undo, and hears of the list through the
// signals below.
//
// Threading: UI thread only, like the state it works on.
#pragma once

#include "engine/DuplicateTypes.h"
#include "results/rules/ListFilter.h"
#include "results/rules/ListOrderCache.h"

#include <QObject>

class QLineEdit;
class QMenu;
class QPoint;
class QTableView;
class QTimer;

namespace quorvel {

class DupListModel;

class ResultsList final : public QObject {
    Q_OBJECT

  public:
    // `view` is the window's AdvListView1 and `filterEdit` the field over it;
    // both, and `state`, must outlive this object. The view gets the model,
    // the menu and its look here.
    ResultsList(TSearchState& state, QTableView* view, QLineEdit* filterEdit);
    ~ResultsList() override;
    ResultsList(const ResultsList&) = delete;
    ResultsList& operator=(const ResultsList&) = delete;

    DupListModel* Model() const { return model_; }
    QMenu* PopupMenu() const { return PopupMenu1; }
    int SelectedRow() const;    // -1 when no row is selected
    int SelectedRecord() const; // its DupList index, or -1

    // While a search rebuilds the lists, the list takes no marks, sorts,
    // filter texts or menu.
    void SetSearchRunning(bool running) { searching_ = running; }

    // The search's side: the rows go before the engine empties the lists
    // they read, and come back as `rowCount` rows (narrowed by the filter
    // typed before the search), whose sorted orders are then prepared in the
    // background, while the user reads them.
    void Clear();
    void ShowRows(int rowCount);
    void PrepareListOrders();
    // A search has ended: its rows are in list order.
    void SearchEnded();

    // Marks changed outside the list (a file command): redraw, then MarksChanged.
    void RefreshMarks();
    // Swaps ViewList with every row the filter hides, and back (ListFilter::SwapFullView).
    void SwapFullView();
    // Whether Undo last action has something to take back (the window knows).
    void SetUndoEnabled(bool enabled);
    // The captions in the language installed now.
    void Retranslate();

    // Handlers named after the control and the event.
    void AdvListView1LeftClickCell(int row, int column, bool shift);
    // Returns whether the key was the list's.
    bool AdvListView1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void AdvListView1HeaderClick(int column); // direction and indicator, then the column click
    void AdvListView1ColumnClick(int column);
    void SortView(int column, bool ascending);
    void SelectDuplicatesButtonClick();
    void DeselectAllButtonClick();
    void SelectAllinFolder1Click();
    void SelectAllinSubdirectoriesClick();
    void LeaveonlyoldestversionineachDupGroup1Click();
    void LeaveonlynewestversionineachDupGroup1Click();
    void Removedeletedfiles1Click();
    // The filter field: only the groups with a file whose name or folder
    // holds the text are shown; everything else acts on them all.
    void ListFilterEditChange(const QString& text);
    void Opencontainedfolder1Click();
    void FileProperties1Click();
    void Openfilewithassociatedprogram1Click();
    void PopupMenu1Popup();

  signals:
    // Every change of marks ends here (the selected panel).
    void MarksChanged();
    // Deleted rows were dropped: the group and size totals changed, and the marks with them.
    void TotalsChanged();
    // The Delete key or the menu's Deletethisfile1, on a live row that is no reference.
    void DeleteFileRequested();
    void UndoRequested();
    // The menu is opening: whoever knows whether undo is possible says so now.
    void MenuOpening();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetupPopupMenu();
    void ConnectFilter();
    void ShowPopupMenu(const QPoint& viewportPos);
    // Selects the row of `record` again after the rows were rebuilt, and
    // gives the list the focus with `focus`.
    void Reselect(int record, bool focus);

    TSearchState& State;
    QTableView* view_;
    QLineEdit* filterEdit_;
    DupListModel* model_ = nullptr;
    ListOrderCache orders_;
    ListFilter filter_;
    QMenu* PopupMenu1 = nullptr;
    // A long list is filtered when typing pauses, not at every key.
    QTimer* filterPause_ = nullptr;
    bool searching_ = false;
};

} // namespace quorvel
