// The line in which a folder path is typed into the folder list: it opens at
// the foot of the list with the first character the user types there, gives
// the path to the window on Enter, and closes on Escape or when the user goes
// elsewhere. Whether the path is taken is the window's decision: one it
// refuses stays in the line to be put right.
#pragma once

#include <QLineEdit>

class QAbstractScrollArea;

namespace quorvel {

class TFolderPathEntry : public QLineEdit {
    Q_OBJECT

  public:
    // Lies over `list`'s viewport and follows its size.
    explicit TFolderPathEntry(QAbstractScrollArea* list);

    // Opens the line holding `typed`, with the keyboard in it.
    void Begin(const QString& typed);
    // Closes the line and gives the keyboard back to the list.
    void End();

  signals:
    void PathEntered(const QString& path);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void PlaceOverList();

    QAbstractScrollArea* list_;
};

} // namespace quorvel
