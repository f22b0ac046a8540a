/*
 * Installs a process-wide accessibility factory, once, the first time a field is marked. The
 * factory hands out ReadOnlyFieldInterface for line edits that carry the mark property and returns
 * null for everything else, so those get Qt's usual interface. The interface reports read-only,
 * not editable, selectable text, and answers every text query straight from the QLineEdit.
 * MarkReadOnlyForAccessibility sets the mark and drops any interface Qt made earlier, so the next
 * query goes through the factory.
 */
#include "common/ReadOnlyField.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace quorvel {
namespace {

// The dynamic property that the factory tests to tell marked edits from all other line edits.
constexpr const char* MarkProperty = "quorvelReadOnlyField";

// Offsets are in UTF-16 units, as for every accessible text.
class ReadOnlyFieldInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ReadOnlyFieldInterface(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only the text interface is answered here; every other interface type is left to
        // QAccessibleWidget.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Both states are overridden, because the base interface sets read-only and editable
        // together.
        s.readOnly = true;
        s.editable = false;
        s.selectableText = true;
        return s;
    }

    // The name is the label's (QAccessibleWidget finds the buddy); the value
    // is what the field shows.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Edit()->text();
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !Edit()->hasSelectedText()) return;
        *startOffset = Edit()->selectionStart();
        *endOffset = *startOffset + static_cast<int>(Edit()->selectedText().size());
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    // A line edit has only one selection, so adding a selection replaces it.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) Edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        // QLineEdit takes a start and a length, hence endOffset - startOffset.
        if (selectionIndex == 0) Edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        if (startOffset > endOffset) return {};
        // A reversed range gives an empty text, and mid clips ranges that run past the text.
        return Edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }

    // Where the character would be drawn, measured as the edit lays out its
    // text from the left of its contents; good enough for a magnifier to
    // follow in a field this short.
    QRect characterRect(int offset) const override {
        const QString shown = Edit()->text();
        // An offset outside the text, or any offset in an empty field, gives an empty rectangle.
        if (offset < 0 || offset >= shown.size()) return {};
        const QFontMetrics metrics(Edit()->font());
        const QRect area = TextArea();
        // x is the contents' left edge plus the width of the text before the offset. The box is as
        // wide as that one character and as tall as the contents area.
        const int x = area.left() + metrics.horizontalAdvance(shown.left(offset));
        const QRect local(x, area.top(), metrics.horizontalAdvance(shown.at(offset)), area.height());
        // Mapped to screen coordinates, which is how accessible character rectangles are given.
        return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Edit()->mapFromGlobal(point);
        // A point off the edit gives -1; otherwise the edit picks the nearest cursor position.
        if (!Edit()->rect().contains(local)) return -1;
        return Edit()->cursorPositionAt(local);
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The cursor moves to the range's end and then to its start. This leaves the cursor at
        // startIndex and lets the edit scroll both ends into view in turn.
        Edit()->setCursorPosition(endIndex);
        Edit()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

  private:
    QRect TextArea() const {
        QStyleOptionFrame option;
        option.initFrom(Edit());
        // The frame width is counted only when the edit draws a frame, so the contents rectangle
        // matches what is drawn.
        option.lineWidth =
            Edit()->hasFrame() ? Edit()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        // The edit's text margins are subtracted from the style's contents rectangle, which
        // shrinks it on every side.
        return Edit()->style()->subElementRect(QStyle::SE_LineEditContents, &option, Edit()) -
               Edit()->textMargins();
    }
};

QAccessibleInterface* ReadOnlyFieldFactory(const QString&, QObject* object) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    // Any object that is not a line edit, or an edit without the mark, gets null.
    if (edit && edit->property(MarkProperty).toBool()) return new ReadOnlyFieldInterface(edit);
    return nullptr;
}

} // namespace

void MarkReadOnlyForAccessibility(QLineEdit* edit) {
    // A function-local static runs its initializer once per process, so repeated marking installs
    // the factory only on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(ReadOnlyFieldFactory);
        return true;
    }();
    (void)installed;
    // The mark is set before the old interface is dropped, so the next query reaches the factory
    // and already finds it.
    edit->setProperty(MarkProperty, true);
    // Qt may have made its usual interface already (changing the read-only
    // state asks for one): drop it, so the next request gets ours.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(edit);
    // Only an interface of Qt's own kind is deleted; one of ours is kept as it is.
    if (existing && !dynamic_cast<ReadOnlyFieldInterface*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace quorvel
