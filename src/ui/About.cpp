#include "About.h"

#include "core/GlobalsUnit.h"
#include "core/Shell.h"
#include "core/WebSites.h"
#include "frame/TranslateWidgets.h"
#include "frame/WindowSystem.h"
#include "i18n/TranslationsUnit.h"
#include "ui/DialogWindow.h"
#include "ui/LinkLabel.h"
#include "version/VersionInfoUnit.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The banner's size in logical pixels. The banner panel's fixed height and the designed client
// width below reuse these values, so the picture fills the top of the box exactly.
constexpr int kBannerWidth = 298;
constexpr int kBannerHeight = 74;

// The banner at the top of the box: the program's name on a dusk sky over hills.
QPixmap DrawBanner(const QIcon& icon, qreal dpr) {
    // The pixmap holds physical pixels while setDevicePixelRatio lets the painter keep to logical
    // coordinates: at a ratio of 2 the pixmap is 596 x 148 pixels, yet everything below is drawn
    // in the 298 x 74 space and stays sharp.
    QPixmap banner(QSize(kBannerWidth, kBannerHeight) * dpr);
    banner.setDevicePixelRatio(dpr);
    QPainter p(&banner);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient: the deep blue at the top turns orange at 70 % of the height and pale
    // yellow at the bottom edge.
    QLinearGradient sky(0, 0, 0, kBannerHeight);
    sky.setColorAt(0, QColor(0x2B, 0x4C, 0x7E));
    sky.setColorAt(0.7, QColor(0xE8, 0x9F, 0x6A));
    sky.setColorAt(1, QColor(0xF6, 0xD1, 0x8F));
    p.fillRect(QRectF(0, 0, kBannerWidth, kBannerHeight), sky);
    // A closed outline: up the left edge to y 52, two Bezier curves across to y 46 at the right
    // edge, then down to the bottom corner. Its alpha of 220 lets a trace of the sky show through.
    QPainterPath hills;
    hills.moveTo(0, kBannerHeight);
    hills.lineTo(0, 52);
    hills.cubicTo(60, 38, 110, 60, 170, 50);
    hills.cubicTo(220, 42, 260, 56, kBannerWidth, 46);
    hills.lineTo(kBannerWidth, kBannerHeight);
    p.fillPath(hills, QColor(0x3B, 0x2E, 0x4A, 220));
    // The 48-pixel icon sits 13 pixels from the top, so it is centred vertically: 13 + 48 + 13 =
    // 74.
    icon.paint(&p, QRect(14, 13, 48, 48));
    QFont font = QApplication::font();
    font.setPointSizeF(18);
    font.setBold(true);
    p.setFont(font);
    // The title is drawn twice: first in translucent black, one pixel right and down, as a shadow,
    // then in white on top of it.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QRectF(75, 13, 220, 36), Qt::AlignLeft | Qt::AlignVCenter, ApplicationTitle);
    p.setPen(Qt::white);
    p.drawText(QRectF(74, 12, 220, 36), Qt::AlignLeft | Qt::AlignVCenter, ApplicationTitle);
    return banner;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowFlags(OwnWindowDialogFlags | Qt::WindowStaysOnTopHint);
    // Asked before the layout is built, because the answer decides at the end whether the dialog
    // gets its designed fixed size or follows its layout.
    const bool designedFont = UseDesignedDialogFont(this);

    auto* layout = new QVBoxLayout(this);
    // No side or top margin, so the banner panel spans the whole width and touches the title bar;
    // 9 pixels remain below the button.
    layout->setContentsMargins(0, 0, 0, 9);
    layout->setSpacing(0);

    auto* panel2 = new QFrame(this);
    panel2->setAutoFillBackground(true);
    QPalette white = panel2->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel2->setPalette(white);
    // Fixed to the banner's height so the drawn picture fills the white panel without stretching.
    panel2->setFixedHeight(kBannerHeight);
    auto* bannerLayout = new QHBoxLayout(panel2);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    Image2 = new TLinkLabel(panel2);
    Image2->setAlignment(Qt::AlignCenter);
    // The banner is a link label, so the whole picture reacts to a click with the hand cursor.
    connect(Image2, &TLinkLabel::clicked, this, &TAboutBox::Image2Click);
    bannerLayout->addWidget(Image2);
    layout->addWidget(panel2);

    auto* bevel1 = new QFrame(this);
    bevel1->setFrameShape(QFrame::HLine);
    bevel1->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel1);

    auto* panel1 = new QFrame(this);
    panel1->setFrameShape(QFrame::Panel);
    panel1->setFrameShadow(QFrame::Raised);
    auto* body = new QVBoxLayout(panel1);
    body->setContentsMargins(12, 11, 12, 11);
    auto* head = new QHBoxLayout;
    ProgramIcon = new QLabel(panel1);
    ProgramIcon->setFixedSize(32, 32);
    head->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    ProductName = new QLabel(panel1);
    QFont bold = ProductName->font();
    bold.setPointSize(10);
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = new QLabel(panel1);
    Version->setTextFormat(Qt::PlainText);  // it shows a locale file's text
    names->addWidget(ProductName);
    names->addWidget(Version);
    head->addSpacing(12);
    head->addLayout(names, 1);
    body->addLayout(head);
    Copyright = new QLabel(VersionInfo().StringValue(QStringLiteral("LegalCopyright")), panel1);
    body->addWidget(Copyright);
    Label2 = new TLinkLabel(panel1);
    connect(Label2, &TLinkLabel::clicked, this, &TAboutBox::Label2Click);
    body->addWidget(Label2);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(9, 9, 9, 9);
    middle->addWidget(panel1);
    layout->addLayout(middle, 1);

    // The string id stands as the button's text until the dialog's controls are translated in
    // FormCreate.
    OKButton = new QPushButton(QStringLiteral("5"), this);
    OKButton->setProperty("stringId", 5);
    OKButton->setDefault(true);
    OKButton->setMinimumWidth(86);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    if (designedFont) {
        // The width equals the banner's, so the picture spans the client area; where the controls
        // need more, the size grows to their minimum.
        UseDesignedClientSize(this, QSize(kBannerWidth, 254));
    } else {
        layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border
    }
    // Runs last, since it fills widgets that all have to exist by now.
    FormCreate();
}

void TAboutBox::FormCreate() {
    setWindowTitle(ApplicationTitle + QStringLiteral(" - ") + GetText(3));
    ProductName->setText(ApplicationTitle);
    const QIcon icon = QApplication::windowIcon();
    // Requested at this widget's device pixel ratio, so the 32-pixel icon stays sharp on
    // high-density screens.
    ProgramIcon->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatioF()));
    // Drawn once, for the ratio the dialog has at construction.
    Image2->setPixmap(DrawBanner(icon, devicePixelRatioF()));
    // The label's text is the address itself, and Label2Click opens whatever text the label shows.
    Label2->setText(ProductSite() + QStringLiteral("/tallowquince/"));
    TranslateControls(this);
    // Set after TranslateControls, from GetText(10) followed by the build text and, two spaces on,
    // the file date.
    Version->setText(GetText(10) + u' ' + VersionInfo().BuildText() + QStringLiteral("  ") +
                     VersionInfo().StringValue(QStringLiteral("FileDate")));
}

void TAboutBox::Image2Click() {
    // The banner opens the maker's site, a different page from the one the link label shows.
    OpenUrl(MakerSite());
}

void TAboutBox::Label2Click() {
    // Opens the shown text, so text and target cannot differ.
    OpenUrl(Label2->text());
}

void TAboutBox::OKButtonClick() {
    accept();
}

// The fixed dialog border with its close button; the task-bar button comes with the flags.
void TAboutBox::TntFormShow() {
    SetFixedDialogBorder(this, DialogButtons::Close);
}

void TAboutBox::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; only the program's own show applies the border.
    if (!event->spontaneous()) {
        TntFormShow();  // before the window appears, where window managers look
    }
    QDialog::showEvent(event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // Escape closes the box as rejected; any other key goes on to the dialog's default handling.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
