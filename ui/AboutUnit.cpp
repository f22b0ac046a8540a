/*
 * Builds the About dialog and the gradient-filled frame it uses as a panel. The constructor copies
 * the web links (the build's by default), fills the labels from them and hides each control whose
 * address is empty. It then turns the site and mail labels into links handled by the dialog's own
 * event filter, while the Pelmora button uses a clicked connection. Every activation ends in
 * OpenLink with the stored address, checked again for emptiness. FormCreate runs last because it
 * measures the button in the dialog's final font.
 */
#include "ui/AboutUnit.h"

#include "ui/LinkOpener.h"
#include "ui_AboutUnit.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace quorvel {

namespace {

// Passed to setFixedSize, so the dialog cannot be resized.
constexpr int ClientWidth = 406;
constexpr int ClientHeight = 305;
// Set as the WindowText palette colour of each label that MakeLink turns into a link.
const QColor LinkColor(0x27, 0x59, 0xAD);

// The banner has no file of its own: it is drawn once, in the colours of the
// main window's step bars.
QPixmap BannerPicture() {
    // The gradient spans the full 90-pixel height; the title is drawn in the band from y 8 to 58
    // and the subtitle from 56 to 80.
    QPixmap picture(400, 90);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, 90);
    gradient.setColorAt(0, QColor(0x96, 0xBC, 0xE2));
    gradient.setColorAt(1, QColor(0x03, 0x38, 0x93));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(36);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(20, 8, 370, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
    QFont subtitle(QStringLiteral("Sans Serif"));
    subtitle.setPixelSize(14);
    painter.setFont(subtitle);
    painter.drawText(QRect(22, 56, 370, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Duplicate File Finder"));
    return picture;
}

} // namespace

TGradientPanel::TGradientPanel(QWidget* parent) : QFrame(parent) {}

void TGradientPanel::SetGradient(const QColor& top, const QColor& bottom) {
    top_ = top;
    bottom_ = bottom;
    // Schedules a repaint so the new colours show without waiting for another paint.
    update();
}

void TGradientPanel::paintEvent(QPaintEvent* event) {
    // Default-constructed colours are invalid, so until SetGradient is called only QFrame's normal
    // background and frame are drawn.
    if (top_.isValid() && bottom_.isValid()) {
        QPainter painter(this);
        // The gradient ends at the current height on each paint, so it stretches with the panel.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, top_);
        gradient.setColorAt(1, bottom_);
        painter.fillRect(rect(), gradient);
    }
    // The frame is painted after the fill so the border lies on top of it.
    QFrame::paintEvent(event);
}

TAboutForm::TAboutForm(QWidget* parent) : TAboutForm(BuiltInWebLinks(), parent) {}

TAboutForm::TAboutForm(const TWebLinks& links, QWidget* parent)
    : QDialog(parent), ui(new Ui::TAboutForm), links_(links) {
    ui->setupUi(this);
    // Only a title and a close button, with no minimize or maximize, to match the fixed size.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientWidth, ClientHeight);

    QFont dialogFont = font();
    dialogFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                            QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    // Read after setFont, so the title inherits the dialog's families and changes only the pixel
    // size.
    QFont titleFont = ui->Label1->font();
    titleFont.setPixelSize(16);
    ui->Label1->setFont(titleFont);

    ui->MiddlePanel->SetGradient(QColor(0xED, 0xEC, 0xE9), QColor(0xDA, 0xD8, 0xCF));
    ui->Image1->setPixmap(BannerPicture());
    ui->VersionLabel->setText(QString::fromLatin1(ProductVersion));
    ui->SiteLabel->setText(QString::fromStdString(links_.HomePage));
    // The label shows the same mailto: string that Label3Click opens; with no mail address it
    // stays empty and is hidden below.
    ui->Label3->setText(links_.SupportMail.empty()
                            ? QString()
                            : QStringLiteral("mailto:") + QString::fromStdString(links_.SupportMail));
    // No address: nothing to show or open, and no empty stop for the Tab key.
    ui->SiteLabel->setVisible(!links_.HomePage.empty());
    ui->Label3->setVisible(!links_.SupportMail.empty());
    ui->AlsoTryLabel->setVisible(!links_.AlsoTryPage.empty());
    ui->PelmoraButton->setVisible(!links_.AlsoTryPage.empty());
    MakeLink(ui->SiteLabel);
    MakeLink(ui->Label3);
    ui->SiteLabel->setAccessibleDescription(QStringLiteral("Opens the Quorvel web site"));
    ui->Label3->setAccessibleDescription(QStringLiteral("Writes an e-mail to the Quorvel support"));
    ui->PelmoraButton->setAccessibleDescription(QStringLiteral("Opens the download page of Pelmora"));

    // The two labels are not buttons: they are activated through eventFilter instead.
    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutForm::OKButtonClick);
    connect(ui->PelmoraButton, &QPushButton::clicked, this, &TAboutForm::PelmoraButtonClick);
    FormCreate();
}

TAboutForm::~TAboutForm() {
    delete ui;
}

QString TAboutForm::PelmoraCaption() {
    // The lines are separated by the pair "\n\r", and PelmoraAccessibleName splits on exactly that
    // pair.
    return QStringLiteral(
        "Pelmora:\n\r\n\rFind duplicate MP3s\n\rFind duplicate Pictures\n\rSearch inside Zip archives");
}

QString TAboutForm::PelmoraAccessibleName() {
    // Splitting the caption gives "Pelmora:", an empty part that is skipped, and three feature
    // lines, so the result is "Pelmora: Find duplicate MP3s. Find duplicate Pictures. Search
    // inside Zip archives".
    QStringList lines = PelmoraCaption().split(QStringLiteral("\n\r"), Qt::SkipEmptyParts);
    const QString product = lines.takeFirst();
    return product + u' ' + lines.join(QStringLiteral(". "));
}

void TAboutForm::FormCreate() {
    QPushButton* button = ui->PelmoraButton;
    button->setText(PelmoraCaption());
    // A reader would otherwise spell out the caption's line breaks.
    button->setAccessibleName(PelmoraAccessibleName());
    // At the dialog's 11 pixels the longest line is wider than the button with
    // the fonts found on Linux; take the largest size that fits.
    QFont captionFont = button->font();
    // Tries 11, 10, 9 and 8 pixels and stops at the first that fits; if none fits, the button
    // keeps 8. A font set in points has a pixelSize of -1, so the loop does not run.
    for (int pixels = captionFont.pixelSize(); pixels > 7; --pixels) {
        captionFont.setPixelSize(pixels);
        button->setFont(captionFont);
        const QSize needed = button->sizeHint();
        if (needed.width() <= button->maximumWidth() && needed.height() <= button->maximumHeight()) break;
    }
}

// A link is a label that opens its address on a click or, for keyboard users,
// on Enter or Space once it has the focus.
void TAboutForm::MakeLink(QLabel* label) {
    QFont linkFont = label->font();
    linkFont.setUnderline(true);
    label->setFont(linkFont);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, LinkColor);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    // The label takes no text selection or link clicks of its own; StrongFocus lets Tab reach it
    // so Enter or Space can activate it.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->installEventFilter(this);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui->SiteLabel && watched != ui->Label3) return QDialog::eventFilter(watched, event);
    bool activate = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside the label counts, so pressing and then dragging out
        // cancels, as with a button; a right click does nothing.
        activate = mouse->button() == Qt::LeftButton &&
                   static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        activate = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    }
    if (!activate) return QDialog::eventFilter(watched, event);
    if (watched == ui->SiteLabel)
        SiteLabelClick();
    else
        Label3Click();
    // The event is consumed so the label does not also handle the activating key or release.
    return true;
}

void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centering is done after the base show, when frameGeometry includes the window frame, on the
    // screen the dialog is actually on.
    if (const QScreen* display = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(display->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TAboutForm::OKButtonClick() {
    accept();
}

// Because Escape and the close button end in accept, exec() reports Accepted however the dialog is
// closed.
void TAboutForm::reject() {
    accept();
}

void TAboutForm::SiteLabelClick() {
    // The empty check stays, because the slot is public and can be called even while the control
    // is hidden.
    if (!links_.HomePage.empty()) OpenLink(this, links_.HomePage);
}

void TAboutForm::Label3Click() {
    if (!links_.SupportMail.empty()) OpenLink(this, "mailto:" + links_.SupportMail);
}

void TAboutForm::PelmoraButtonClick() {
    if (!links_.AlsoTryPage.empty()) OpenLink(this, links_.AlsoTryPage);
}

} // namespace quorvel
