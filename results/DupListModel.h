// The results list as a table model over the search state. It holds no rows:
// row r shows DupList[ViewList[r].Index], read when the view asks for it, so a
// million found files cost the view nothing but their row count. The model
// only answers roles; it never touches the disk.
//
// Threading: UI thread only, like the search state it reads. The row count is
// set by the window (SetRowCount) once ViewList matches DupList; until then a
// row outside ViewList or DupList simply answers nothing.
#pragma once

#include "common/DateText.h"
#include "engine/DuplicateTypes.h"
#include "results/rules/ViewOrder.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QLocale>
#include <array>

namespace quorvel {

class DupListModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column : int {
        ColName = ListColName,
        ColPath = ListColPath,
        ColGroup = ListColGroup,
        ColSize = ListColSize,
        ColDate = ListColDate,
        ColumnCount = ListColumnCount
    };

    static constexpr std::array<int, ColumnCount> ColumnWidths{180, 260, 80, 100, 132};

    enum Role : int {
        // The value a column sorts by: the name or folder as raw bytes
        // (QByteArray), the group (int), the size (qint64), the DOS date-time (int).
        RawValueRole = Qt::UserRole + 1,
        // Index of the row's record in DupList (int).
        RecordIndexRole,
        // The record's full path as native bytes (QByteArray), for file actions.
        FullPathRole,
        // ViewList[row].Band (int).
        BandRole,
    };

    static constexpr QRgb OddBandRgb = qRgb(192, 220, 192);
    static constexpr QRgb EvenBandRgb = qRgb(255, 255, 255);
    static constexpr QRgb DeletedTextRgb = qRgb(255, 0, 0);
    // A file replaced by a link: done, but its path still works.
    static constexpr QRgb LinkedTextRgb = qRgb(128, 128, 128);

    // `state` must outlive the model. Dates use the system locale until
    // SetLocale says otherwise.
    explicit DupListModel(TSearchState& state, QObject* parent = nullptr);

    // The number of rows the view shows; the window sets it after every change
    // of ViewList (DupHigh + 1 after a search, 0 when cleared). Resets the view.
    void SetRowCount(int rows);
    int RowCount() const { return rows_; }

    void SetLocale(const QLocale& locale);
    const TDateTimeFormat& DateFormat() const { return dateFormat_; }

    // Marks or the deleted flag changed: redraw the rows (inclusive range) or all.
    void RefreshRows(int first, int last);
    void RefreshAll();

    // The order ViewList is in, which the header's indicator shows: by a
    // column, ascending or not. After a search it is the group, ascending.
    void SetSortOrder(int column, bool ascending) {
        sortColumn_ = column;
        sortAscending_ = ascending;
    }
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return sortAscending_; }

    // DupList index shown in `row`, or -1 when the row shows nothing.
    int RecordOfRow(int row) const;

    TSearchState& State() const { return state_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A request to tick or untick a check box (a screen reader's toggle, say)
    // is not carried out here: it becomes CheckToggleRequested, so that the
    // list's one marking rule (anchor, deleted rows) decides.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    void CheckToggleRequested(int row);
    // SetLocale changed how dates are written (and how wide they may be).
    void DateFormatChanged();

  public:
    // The column captions, as the header shows them.
    static QString ColumnCaption(int column);

  private:
    const TFileInfoType* RecordAt(int row) const;
    QString PathText(const TFileInfoType& record) const;
    QVariant RawValue(const TFileInfoType& record, int column) const;

    TSearchState& state_;
    int rows_ = 0;
    TDateTimeFormat dateFormat_;
    QIcon referencePicture_;
    int sortColumn_ = ColGroup;
    bool sortAscending_ = true;
};

} // namespace quorvel
