// The mask dialog: the user's named masks in a sorted check list, loaded from
// "masks.ini" at every showing and written back at every closing. OK turns
// the ticked entries into the main window's mask text.
#pragma once

#include "engine/DuplicateTypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace Ui {
class TMaskForm;
}

namespace quorvel {

class TEditMaskForm;

class TMaskForm : public QDialog {
    Q_OBJECT

  public:
    explicit TMaskForm(TGlobalState& globals, QWidget* parent = nullptr);
    ~TMaskForm() override;

    // The main window's mask text, read when the dialog shows and written by OK.
    void SetFileTypesEdit(QLineEdit* edit) { fileTypesEdit_ = edit; }
    // The dialog the Add and Edit buttons open (it registers itself).
    void SetEditMaskForm(TEditMaskForm* form) { editMaskForm_ = form; }

    QListWidget* CheckList() const;
    // Puts an unticked entry at its place in the case-insensitive order and
    // returns its row.
    int AddEntry(const QString& text);
    // Changes an entry's text in place; its mark stays as it is.
    void SetEntryText(QListWidgetItem* item, const QString& text);
    QStringList Entries() const;
    QStringList TickedMasks() const;

    // Full path of "masks.ini", native bytes.
    static std::string MaskFilePath();

    void FormShow();
    // Writes the list to "masks.ini", unless the showing could not read it.
    // Returns the message for the user when the file was not written.
    QString FormClose();
    void OKButtonClick();
    void AddMaskButtonClick();
    void EditMaskButtonClick();
    void DeleteMaskButtonClick();
    void TntCheckListBox1Click();
    void TntCheckListBox1ClickCheck(QListWidgetItem* item);

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

  private:
    void ShowEditMaskForm(uint8_t mode);
    // Replaces the list with unticked entries, each at the place AddEntry
    // would give it.
    void LoadEntries(const QStringList& entries);

    TGlobalState& globals_;
    Ui::TMaskForm* ui;
    QLineEdit* fileTypesEdit_ = nullptr;
    TEditMaskForm* editMaskForm_ = nullptr;
    bool settingChecks_ = false;
    bool maskFileUnreadable_ = false;
};

} // namespace quorvel
