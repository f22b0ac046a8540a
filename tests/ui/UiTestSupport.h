// Helpers shared by the window tests: hand-built records, the checks that a
// screen reader finds a name on every control a user can reach and meets a
// read-only field as read-only, and the sort arrow a header draws.
#pragma once

#include "engine/DuplicateTypes.h"
#include "results/rules/ViewOrder.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quorvel::test {

// A DOS date-time as the walk packs it (date word high, time word low).
inline int32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    const auto date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return static_cast<int32_t>((date << 16) | time);
}

inline TFileInfoType Record(std::string name, int32_t dir, int32_t group, int64_t size, int32_t date) {
    TFileInfoType r;
    r.Name = std::move(name);
    r.DirIndex = dir;
    r.Group = group;
    r.Size = size;
    r.FileDate = date;
    return r;
}

// Every control a user can reach has a name a screen reader can read.
inline void CheckAccessibleNames(QWidget* dialog) {
    int checked = 0;
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        const bool interactive = widget->focusPolicy() != Qt::NoFocus;
        if (!interactive || widget->window() != dialog ||
            widget->objectName().startsWith(QLatin1String("qt_")) ||
            widget->parentWidget()->inherits("QAbstractItemView"))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QVERIFY2(!face->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(widget->objectName()));
        ++checked;
    }
    QVERIFY(checked >= 3);
}

// A read-only field reads as text a screen reader can go through, and is
// never offered for editing (Qt's own interface says "editable" of it).
inline void CheckReadOnlyToAccessibility(QLineEdit* edit) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(face);
    const QByteArray name = edit->objectName().toUtf8();
    QVERIFY2(face->state().readOnly && !face->state().editable, name.constData());
    QVERIFY2(!face->editableTextInterface(), name.constData());
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY2(text, name.constData());
    QCOMPARE(text->text(0, text->characterCount()), edit->text());
    QCOMPARE(face->text(QAccessible::Value), edit->text());
}

inline QString AccessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// The sort arrow a header asks its style to draw. Fusion and Breeze, the
// styles of this desktop, draw SortUp as an arrow pointing up.
struct SortArrow {
    int section = -1;
    QStyleOptionHeader::SortIndicator direction = QStyleOptionHeader::None;
    bool operator==(const SortArrow&) const = default;
};

// Paints `header` (shown, wide enough for the arrow's section) and returns
// the arrow it drew, if any.
inline SortArrow DrawnSortArrow(QHeaderView* header) {
    class Recorder : public QProxyStyle {
      public:
        mutable SortArrow seen;
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const override {
            if (element == PE_IndicatorHeaderArrow)
                if (const auto* h = qstyleoption_cast<const QStyleOptionHeader*>(option))
                    seen = {h->section, h->sortIndicator};
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    };
    // Owned by the header: its style sheet keeps using the style until it goes.
    auto* recorder = new Recorder;
    recorder->setParent(header);
    header->setStyle(recorder);
    header->grab();
    return recorder->seen;
}

// Clicks every header of the window's list both ways and compares the rows
// and bands with SortView over the same lists: what the window prepared for
// its sorts must fit the list as it is now. Empty when all agree, otherwise
// the first column that differs. The filter must show every row.
template <class Window> QString HeaderOrdersDiffer(Window& w) {
    TSearchState& state = w.SearchState();
    for (int column = 0; column < ListColumnCount; ++column)
        for (int click = 0; click < 2; ++click) {
            w.Results().AdvListView1HeaderClick(column);
            TSearchState fresh;
            fresh.DupList = state.DupList;
            fresh.PathList = state.PathList;
            const bool ascending = w.Results().Model()->SortAscending();
            SortView(fresh, column, ascending);
            const auto same = [](const TSortEntry& a, const TSortEntry& b) {
                return a.Index == b.Index && a.Band == b.Band;
            };
            if (!std::equal(state.ViewList.begin(), state.ViewList.end(), fresh.ViewList.begin(),
                            fresh.ViewList.end(), same))
                return QStringLiteral("column %1, ascending %2").arg(column).arg(ascending);
        }
    return {};
}

// Runs `f` on the first modal widget of type T that shows (inside its exec
// loop); gives up after 20 s, and the test then fails on what did not happen.
// A dialog `f` left open (a failed check returns early) is cancelled, so a
// failure is reported instead of blocking.
template <class T> inline void WhenModal(std::function<void(T*)> f) {
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            QPointer<QDialog> dialog = qobject_cast<QDialog*>(w);
            f(w);
            if (dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog)
                dialog->reject();
        } else if (clock->elapsed() > 20000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

} // namespace quorvel::test
