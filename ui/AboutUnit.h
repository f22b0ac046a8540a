// The About box: product name and version, links to the web site and the
// support address, and the button that advertises Pelmora. Created once at
// start and shown modally by the main window.
#pragma once

#include "engine/ProductVersion.h"
#include "ui/WebLinks.h"

#include <QDialog>
#include <QFrame>

class QLabel;

namespace Ui {
class TAboutForm;
}

namespace quorvel {

// A framed panel filled with a vertical gradient (top colour to bottom
// colour); the frame is drawn over it as QFrame draws it.
class TGradientPanel : public QFrame {
    Q_OBJECT

  public:
    explicit TGradientPanel(QWidget* parent = nullptr);
    void SetGradient(const QColor& top, const QColor& bottom);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor top_;
    QColor bottom_;
};

class TAboutForm : public QDialog {
    Q_OBJECT

  public:
    // The links go to the addresses the build was configured with, or to
    // `links`; one whose address is empty is hidden.
    explicit TAboutForm(QWidget* parent = nullptr);
    explicit TAboutForm(const TWebLinks& links, QWidget* parent = nullptr);
    ~TAboutForm() override;

    // The Pelmora button's caption: five lines joined by LF CR.
    static QString PelmoraCaption();
    // The same as a screen reader reads it: one line, no line breaks.
    static QString PelmoraAccessibleName();

    // Closing by the frame or Escape ends the dialog as OK does.
    void reject() override;

  public slots:
    void OKButtonClick();
    void SiteLabelClick();
    void Label3Click();
    void PelmoraButtonClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void MakeLink(QLabel* label);

    Ui::TAboutForm* ui;
    const TWebLinks links_;
};

} // namespace quorvel
