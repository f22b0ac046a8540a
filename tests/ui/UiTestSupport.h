// Helpers shared by the window tests: hand-built records and the check that
// a screen reader finds a name on every control a user can reach.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QTest>
#include <QWidget>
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

inline QString AccessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace quorvel::test
