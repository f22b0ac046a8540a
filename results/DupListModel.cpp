/*
 * Answers a table view's questions about the found duplicates by reading the search state on every
 * call. Each row is mapped through RecordOfRow to a DupList record, and data() turns that record
 * into text, colours, icons, a check state, a strike-out font or raw sort values, depending on the
 * role asked. The row count is only what SetRowCount last set, so rows beyond it answer nothing,
 * and RefreshRows and RefreshAll just announce changes for the view to read again. Check toggles
 * arriving through setData are not applied; they are passed on as CheckToggleRequested.
 */
#include "results/DupListModel.h"

#include "results/ReferencePicture.h"
#include "results/rules/ListMarks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QStyle>
#include <algorithm>

namespace quorvel {

namespace {

// Copies exactly text.size() bytes, embedded zeros included, because the length is passed rather
// than found by scanning; names and paths stay native bytes until decodeName turns them into text.
QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The reference icon is built once here and reused for every row. ReferencePicture needs the
// application object, so the model must be created after it.
DupListModel::DupListModel(TSearchState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state), dateFormat_(TDateTimeFormat::FromLocale(QLocale::system())),
      referencePicture_(ReferencePicture()) {}

// A negative count is clamped to 0. The reset makes the view drop everything it cached and ask
// again, which suits a ViewList rebuilt as a whole.
void DupListModel::SetRowCount(int rows) {
    beginResetModel();
    rows_ = rows < 0 ? 0 : rows;
    endResetModel();
}

void DupListModel::SetLocale(const QLocale& locale) {
    dateFormat_ = TDateTimeFormat::FromLocale(locale);
    emit DateFormatChanged();
    // Only the date column's text depends on the locale, so only it is announced; with no rows,
    // index(rows_ - 1, ...) would be invalid, hence the check.
    if (rows_ > 0) emit dataChanged(index(0, ColDate), index(rows_ - 1, ColDate), {Qt::DisplayRole});
}

// Clamps the range to the rows that exist: with 4 rows, RefreshRows(-5, 10) announces rows 0 to 3,
// while an empty model or a range wholly past the end announces nothing.
void DupListModel::RefreshRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rows_ - 1);
    if (first > last) return;
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

void DupListModel::RefreshAll() {
    // With no rows this becomes (0, -1), which RefreshRows drops.
    RefreshRows(0, rows_ - 1);
}

int DupListModel::RecordOfRow(int row) const {
    // The rows shown may lag behind the lists while a search rebuilds them.
    if (row >= rows_) return -1;
    // Within the shown count the state decides, and it may still answer -1.
    return quorvel::RecordOfRow(state_, row);
}

// Null when the row shows no record; data() and flags() check this before reading anything else.
const TFileInfoType* DupListModel::RecordAt(int row) const {
    const int record = RecordOfRow(row);
    return record < 0 ? nullptr : &state_.DupList[static_cast<size_t>(record)];
}

QString DupListModel::PathText(const TFileInfoType& record) const {
    // A DirIndex outside PathList gives an empty text rather than a read past the list.
    if (record.DirIndex < 0 || record.DirIndex >= static_cast<int>(state_.PathList.size())) return {};
    return QFile::decodeName(Bytes(state_.PathList[static_cast<size_t>(record.DirIndex)]));
}

// The values a column sorts by, not the shown text: a name or folder compares as raw bytes rather
// than as decoded text, and the date as its DOS value rather than as the locale's wording.
QVariant DupListModel::RawValue(const TFileInfoType& record, int column) const {
    switch (column) {
    case ColName:
        return Bytes(record.Name);
    case ColPath:
        // Same bounds rule as PathText: an unknown folder gives empty bytes.
        if (record.DirIndex < 0 || record.DirIndex >= static_cast<int>(state_.PathList.size()))
            return QByteArray();
        return Bytes(state_.PathList[static_cast<size_t>(record.DirIndex)]);
    case ColGroup:
        return record.Group;
    case ColSize:
        return static_cast<qint64>(record.Size);
    case ColDate:
        return record.FileDate;
    default:
        return {};
    }
}

int DupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DupListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DupListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    const TFileInfoType* record = RecordAt(row);
    if (!record) return {};
    const int column = index.column();

    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case ColName:
            return QFile::decodeName(Bytes(record->Name));
        case ColPath:
            return PathText(*record);
        case ColGroup:
            return QString::number(record->Group);
        case ColSize:
            return QString::number(record->Size);
        case ColDate:
            // Written with the current locale format, which SetLocale may replace while the view
            // is open.
            return FormatDosDateTime(record->FileDate, dateFormat_);
        default:
            return {};
        }
    case Qt::CheckStateRole:
        // A reference file can never be marked: it shows the lock, not a box.
        if (column == ColName && !state_.IsReference(*record))
            return record->Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        // Rows whose Band is odd, such as 1 or 3, get OddBandRgb, and even ones EvenBandRgb.
        return QColor((state_.ViewList[static_cast<size_t>(row)].Band & 1) ? OddBandRgb : EvenBandRgb);
    case Qt::ForegroundRole:
        // Linked is checked first, so a file that is both linked and deleted is shown grey, not
        // red.
        if (record->Linked) return QColor(LinkedTextRgb);
        if (record->Deleted) return QColor(DeletedTextRgb);
        return {};
    case Qt::DecorationRole:
        if (column != ColName) return {};
        // The link icon is checked before the lock, so a linked reference file shows the link.
        if (record->Linked) return QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon);
        if (state_.IsReference(*record)) return referencePicture_;
        return {};
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // The tooltip and the accessible description share one text, so a screen reader also hears
        // why a reference file has no box.
        if (column == ColName && state_.IsReference(*record))
            return QCoreApplication::translate("DupListModel", "参考文件夹中的文件, 从不标记");
        return {};
    case Qt::FontRole:
        // A linked file is not struck out even when it is flagged deleted.
        if (record->Deleted && !record->Linked) {
            // Only the strike-out is set, so the view's own font supplies the rest.
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        return {};
    case RawValueRole:
        return RawValue(*record, column);
    case RecordIndexRole:
        return state_.ViewList[static_cast<size_t>(row)].Index;
    case FullPathRole:
        return Bytes(state_.FullPath(*record));
    case BandRole:
        return state_.ViewList[static_cast<size_t>(row)].Band;
    default:
        return {};
    }
}

// Static, so the captions can be had without a model; each call translates anew, so a language
// change shows once headerDataChanged is emitted.
QString DupListModel::ColumnCaption(int column) {
    switch (column) {
    case ColName:
        return QCoreApplication::translate("DupListModel", "文件名");
    case ColPath:
        return QCoreApplication::translate("DupListModel", "路径");
    case ColGroup:
        return QCoreApplication::translate("DupListModel", "组");
    case ColSize:
        return QCoreApplication::translate("DupListModel", "大小");
    case ColDate:
        return QCoreApplication::translate("DupListModel", "修改时间");
    default:
        return {};
    }
}

QVariant DupListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The vertical header and sections outside the columns get the base class's answer; for the
    // columns, only the display role is answered.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return ColumnCaption(section);
    return {};
}

Qt::ItemFlags DupListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Checkable so that the box is drawn and announced.
    if (index.column() == ColName) {
        const TFileInfoType* record = RecordAt(index.row());
        // A reference record gets no checkable flag, matching data(), which gives it no check
        // state; a name cell with no record keeps the flag.
        if (!record || !state_.IsReference(*record)) result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

// The new value is ignored: the request only toggles. True is returned once the signal is emitted,
// whatever its handler then decides.
bool DupListModel::setData(const QModelIndex& index, const QVariant&, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != ColName) return false;
    if (RecordOfRow(index.row()) < 0) return false;
    emit CheckToggleRequested(index.row());
    return true;
}

} // namespace quorvel
