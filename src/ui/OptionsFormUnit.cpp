/*
 * Holds the Options dialog of the photo frame: language, photo source (a single file with zoom and
 * offset, or a folder with its subfolder, skip, random and interval choices), skin, window
 * behaviour and transparency. Most controls write straight into the global Settings and Extras and
 * refresh the frame, so the frame shows each change at once; FormCreate first records the previous
 * values and puts the frame into adjusting mode. The controls are filled before their signals are
 * connected, so filling them triggers no live change. Closing runs TntFormClose exactly once
 * through done: acceptance stores the remaining controls and restarts what depends on them,
 * rejection restores the recorded values and skin.
 */
#include "OptionsFormUnit.h"

#include "core/GlobalsUnit.h"
#include "core/Messages.h"
#include "core/SettingsUnit.h"
#include "core/Shell.h"
#include "core/WebSites.h"
#include "frame/PhotoFormUnit.h"
#include "frame/TranslateWidgets.h"
#include "frame/WindowSystem.h"
#include "i18n/TranslationsUnit.h"
#include "photos/FilesUnit.h"
#include "skins/SkinsUnit.h"
#include "ui/DialogWindow.h"
#include "ui/LinkLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The logical size of the left panel's picture; the panel's fixed width reuses kPictureWidth.
constexpr int kPictureWidth = 74;
constexpr int kPictureHeight = 158;

// The picture of the left panel: a small framed landscape on a pale wall.
QPixmap DrawPanelPicture(qreal dpr) {
    // Physical pixels are the logical size times the ratio, and drawing stays in logical
    // coordinates.
    QPixmap picture(QSize(kPictureWidth, kPictureHeight) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, kPictureHeight);
    wall.setColorAt(0, QColor(0xF4, 0xEE, 0xE2));
    wall.setColorAt(1, Qt::white);
    p.fillRect(QRectF(0, 0, kPictureWidth, kPictureHeight), wall);
    // The frame's outer rectangle; its shadow is drawn first, moved by 2 and 3 pixels, so only a
    // strip to the right and below stays visible beside the frame.
    const QRectF outer(9, 14, 56, 72);
    QLinearGradient wood(outer.topLeft(), outer.bottomRight());
    wood.setColorAt(0, QColor(0xA8, 0x74, 0x3C));
    wood.setColorAt(1, QColor(0x5E, 0x3A, 0x1C));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRect(outer.translated(2, 3));
    p.setBrush(wood);
    p.drawRect(outer);
    // Inset by 7 pixels, the frame's border width: the 56 x 72 frame at 9, 14 leaves a 42 x 58
    // photo at 16, 21.
    const QRectF photo = outer.adjusted(7, 7, -7, -7);
    QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
    sky.setColorAt(0, QColor(0x3D, 0x6F, 0xB4));
    sky.setColorAt(1, QColor(0xF2, 0xC0, 0x8A));
    p.setBrush(sky);
    p.drawRect(photo);
    p.setBrush(QColor(0xFF, 0xE8, 0x9C));
    // A sun of radius 5, 12 pixels in from the photo's right edge and 14 below its top.
    p.drawEllipse(QPointF(photo.right() - 12, photo.top() + 14), 5, 5);
    QPainterPath hills;
    hills.moveTo(photo.left(), photo.bottom());
    hills.lineTo(photo.left(), photo.bottom() - 16);
    hills.cubicTo(photo.left() + 14, photo.bottom() - 28, photo.left() + 26, photo.bottom() - 8,
                  photo.right(), photo.bottom() - 22);
    hills.lineTo(photo.right(), photo.bottom());
    p.setBrush(QColor(0x3E, 0x6B, 0x3A));
    p.drawPath(hills);
    // The picture hangs on a cord from a nail.
    p.setPen(QPen(QColor(0x70, 0x60, 0x50), 1));
    // Both cord lines start at the nail at 37, 4, the panel's middle (74 / 2), and reach the
    // frame's top edge 10 pixels in from each corner.
    p.drawLine(QPointF(37, 4), QPointF(outer.left() + 10, outer.top()));
    p.drawLine(QPointF(37, 4), QPointF(outer.right() - 10, outer.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.drawEllipse(QPointF(37, 4), 2, 2);
    // A second, smaller photo leaning below it.
    const QRectF small(20, 104, 34, 42);
    p.setBrush(QColor(0, 0, 0, 35));
    p.drawRect(small.translated(2, 2));
    p.setBrush(QColor(0xC9, 0xCD, 0xD4));
    p.drawRect(small);
    p.setBrush(QColor(0x8A, 0x9B, 0xB8));
    p.drawRect(small.adjusted(5, 5, -5, -5));
    return picture;
}

// Creates a widget, stores its string id for translation and shows the id until then. The text
// goes through the property system rather than a typed setter, so the one template builds labels,
// group boxes, buttons and check boxes.
template <typename T>
T* Tagged(QWidget* parent, int id) {
    auto* widget = new T(parent);
    widget->setProperty("stringId", id);
    widget->setProperty("text", QString::number(id));  // placeholder until translated
    return widget;
}

// Right-aligned so the label sits against the control it names in the next grid column.
QLabel* RowLabel(QWidget* parent, int id) {
    auto* label = Tagged<QLabel>(parent, id);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

TLinkLabel* LinkLabel(QWidget* parent, int id) {
    return Tagged<TLinkLabel>(parent, id);
}

// A horizontal slider without tick marks; page is the step taken by Page Up, Page Down or a click
// beside the handle.
QSlider* TrackBar(QWidget* parent, int minimum, int maximum, int page) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(minimum, maximum);
    bar->setPageStep(page);
    bar->setTickPosition(QSlider::NoTicks);
    return bar;
}

// A locale list line reads "file=display name". The file name is the text before the first equals
// sign, and the display name is everything after it: "a=b=c" gives "a" and "b=c".
QString LocaleFileName(const QString& line) {
    return line.section(u'=', 0, 0);
}

QString LocaleDisplayName(const QString& line) {
    return line.section(u'=', 1);
}

// The starting values of the ChooseFile and ChooseFolder members; both dialogs return an empty
// string on cancel, which the click handlers take as no choice.
QString DefaultChooseFile(QWidget* parent, const QString& initial) {
    return QFileDialog::getOpenFileName(parent, QString(), initial, PhotoFileFilter());
}

QString DefaultChooseFolder(QWidget* parent, const QString& initial) {
    return QFileDialog::getExistingDirectory(parent, GetText(118), initial,
                                             QFileDialog::ShowDirsOnly);
}

}  // namespace

// Each extension appears twice, lower-cased first and then as given, and the result has the form
// "All Images (*... *...);;All Files (*)", where ";;" separates the file dialog's filters.
QString PhotoFileFilter() {
    // The file dialog matches letter case on Linux: phones name their photos in capitals.
    QStringList patterns;
    for (const QString& extension : TFiles::PhotoExtensions()) {
        patterns << u'*' + extension.toLower();
    }
    for (const QString& extension : TFiles::PhotoExtensions()) {
        patterns << u'*' + extension;
    }
    return u"All Images ("_s + patterns.join(u' ') + u");;All Files (*)"_s;
}

// The frame, skin list and file list are kept as references and must outlive the dialog;
// startUpdateCheck may be empty, which TntFormClose checks before calling it.
TOptionsForm::TOptionsForm(TPhotoForm& frame, TSkins& skins, TFiles& files,
                           std::function<void()> startUpdateCheck, QWidget* parent)
    : QDialog(parent),
      ChooseFile(DefaultChooseFile),
      ChooseFolder(DefaultChooseFolder),
      frame(frame),
      skins(skins),
      files(files),
      startUpdateCheck(std::move(startUpdateCheck)) {
    // No buttons in the title bar, so the dialog is closed by OK, Cancel or Escape, each of which
    // reaches done.
    setWindowFlags(OwnWindowDialogFlagsWithoutButtons);
    // Its size follows the controls (and grows with longer translations).
    UseDesignedDialogFont(this);
    // The controls must exist before FormCreate fills them and records the previous settings.
    BuildControls();
    FormCreate();
}

void TOptionsForm::BuildControls() {
    // No outer margins, so the picture panel reaches the top, left and bottom edges of its row and
    // the bevel spans the full width.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* panel = new QLabel(this);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    // The label's white background fills the panel below the picture, whatever height the dialog
    // grows to.
    panel->setFixedWidth(kPictureWidth);
    panel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    panel->setPixmap(DrawPanelPicture(devicePixelRatioF()));
    top->addWidget(panel);
    auto* panelLine = new QFrame(this);
    panelLine->setFrameShape(QFrame::VLine);
    panelLine->setFrameShadow(QFrame::Plain);
    panelLine->setLineWidth(1);
    QPalette grey = panelLine->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    panelLine->setPalette(grey);
    top->addWidget(panelLine);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(10, 8, 10, 8);

    GroupBox1 = Tagged<QGroupBox>(this, 101);
    auto* language = new QVBoxLayout(GroupBox1);
    cbLanguage = new QComboBox(GroupBox1);
    cbLanguage->setMaxVisibleItems(14);
    language->addWidget(cbLanguage);
    Label3 = Tagged<QLabel>(GroupBox1, 102);
    Label3->setWordWrap(true);
    language->addWidget(Label3);
    Label4 = LinkLabel(GroupBox1, 103);
    connect(Label4, &TLinkLabel::clicked, this, &TOptionsForm::Label4Click);
    language->addWidget(Label4, 0, Qt::AlignLeft);
    content->addWidget(GroupBox1);

    TntGroupBox1 = Tagged<QGroupBox>(this, 110);
    auto* photo = new QGridLayout(TntGroupBox1);
    photo->setVerticalSpacing(8);
    // Columns 1 and 3 stretch equally, so the horizontal and vertical offset sliders share the
    // width; column 0 holds the row labels, 2 the second offset label and 4 the browse buttons.
    photo->setColumnStretch(1, 1);
    photo->setColumnStretch(3, 1);
    int row = 0;
    cbFile = Tagged<QRadioButton>(TntGroupBox1, 111);
    photo->addWidget(cbFile, row++, 0, 1, 5);
    TntLabel6 = RowLabel(TntGroupBox1, 113);
    eFile = new QLineEdit(TntGroupBox1);
    eFile->setReadOnly(true);
    bFile = new QPushButton(u"..."_s, TntGroupBox1);
    // As wide as four dots plus 16 pixels in the current font, so the button follows the font
    // rather than a fixed size.
    bFile->setFixedWidth(bFile->fontMetrics().horizontalAdvance(u"...."_s) + 16);
    photo->addWidget(TntLabel6, row, 0);
    photo->addWidget(eFile, row, 1, 1, 3);
    photo->addWidget(bFile, row++, 4);
    TntLabel3 = RowLabel(TntGroupBox1, 107);
    tbZoom = TrackBar(TntGroupBox1, 0, MaxZoom, 5);
    photo->addWidget(TntLabel3, row, 0);
    photo->addWidget(tbZoom, row++, 1, 1, 4);
    TntLabel4 = RowLabel(TntGroupBox1, 108);
    // The offset sliders run symmetrically around 0, from -MaxPhotoOffset to MaxPhotoOffset.
    tbDx = TrackBar(TntGroupBox1, -MaxPhotoOffset, MaxPhotoOffset, 10);
    TntLabel5 = RowLabel(TntGroupBox1, 109);
    tbDy = TrackBar(TntGroupBox1, -MaxPhotoOffset, MaxPhotoOffset, 10);
    photo->addWidget(TntLabel4, row, 0);
    photo->addWidget(tbDx, row, 1);
    photo->addWidget(TntLabel5, row, 2);
    photo->addWidget(tbDy, row++, 3, 1, 2);
    cbFolder = Tagged<QRadioButton>(TntGroupBox1, 115);
    photo->addWidget(cbFolder, row++, 0, 1, 5);
    TntLabel7 = RowLabel(TntGroupBox1, 114);
    eFolder = new QLineEdit(TntGroupBox1);
    eFolder->setReadOnly(true);
    bFolder = new QPushButton(u"..."_s, TntGroupBox1);
    // setFixedWidth above already resized bFile, so its width is known here, before any layout,
    // and both browse buttons match.
    bFolder->setFixedWidth(bFile->width());
    photo->addWidget(TntLabel7, row, 0);
    photo->addWidget(eFolder, row, 1, 1, 3);
    photo->addWidget(bFolder, row++, 4);
    cbSubFolders = Tagged<QCheckBox>(TntGroupBox1, 116);
    // Starting in column 1, the folder options stand indented under the folder row, past the
    // column of row labels.
    photo->addWidget(cbSubFolders, row++, 1, 1, 4);
    cbSkip = Tagged<QCheckBox>(TntGroupBox1, 117);
    photo->addWidget(cbSkip, row++, 1, 1, 4);
    cbRandom = Tagged<QCheckBox>(TntGroupBox1, 119);
    photo->addWidget(cbRandom, row++, 1, 1, 4);
    // The spin edit follows its label at 7 pixels, whatever the label's length.
    auto* interval = new QHBoxLayout;
    interval->setSpacing(7);
    lIterval = Tagged<QLabel>(TntGroupBox1, 120);
    sInterval = new QSpinBox(TntGroupBox1);
    // Minutes: TntFormClose multiplies the value by 60000 for the timer, so the range is 1 minute
    // to 1 hour.
    sInterval->setRange(1, 60);
    interval->addWidget(lIterval);
    interval->addWidget(sInterval);
    interval->addStretch(1);
    photo->addLayout(interval, row++, 1, 1, 4);
    content->addWidget(TntGroupBox1);

    auto* general = new QGridLayout;
    general->setVerticalSpacing(8);
    general->setColumnStretch(1, 1);
    // Two equal columns, so the paired check boxes below line up in two even rows.
    general->setColumnStretch(2, 1);
    row = 0;
    TntLabel2 = RowLabel(this, 104);
    cbSkin = new QComboBox(this);
    cbSkin->setMaxVisibleItems(12);
    general->addWidget(TntLabel2, row, 0);
    general->addWidget(cbSkin, row++, 1, 1, 2);
    cbRotate = Tagged<QCheckBox>(this, 106);
    cbAutostart = Tagged<QCheckBox>(this, 105);
    cbStayOnTop = Tagged<QCheckBox>(this, 112);
    cbAutoUpdate = Tagged<QCheckBox>(this, 150);
    cbLocked = Tagged<QCheckBox>(this, 303);
    cbClickThrough = Tagged<QCheckBox>(this, 304);
    general->addWidget(cbRotate, row, 1);
    general->addWidget(cbAutostart, row++, 2);
    general->addWidget(cbStayOnTop, row, 1);
    general->addWidget(cbAutoUpdate, row++, 2);
    general->addWidget(cbLocked, row, 1);
    general->addWidget(cbClickThrough, row++, 2);
    TntLabel1 = RowLabel(this, 406);
    // The slider's top value is 255, the largest that the quint8 cast in its change handler holds.
    tbTransp = TrackBar(this, MinTransparency, 255, 20);
    general->addWidget(TntLabel1, row, 0);
    general->addWidget(tbTransp, row++, 1, 1, 2);
    TntLabel21 = RowLabel(this, 407);
    tbTranspHover = TrackBar(this, MinTransparency, 255, 20);
    general->addWidget(TntLabel21, row, 0);
    general->addWidget(tbTranspHover, row++, 1, 1, 2);
    cbFade = Tagged<QCheckBox>(this, 408);
    general->addWidget(cbFade, row++, 1, 1, 2);
    content->addLayout(general);
    content->addStretch(1);
    top->addLayout(content, 1);
    layout->addLayout(top, 1);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 9, 10, 9);
    Label7 = LinkLabel(this, 412);
    connect(Label7, &TLinkLabel::clicked, this, &TOptionsForm::Label7Click);
    bottom->addWidget(Label7);
    bottom->addStretch(1);
    bOk = Tagged<QPushButton>(this, 5);
    bOk->setDefault(true);
    bOk->setMinimumWidth(86);
    bCancel = Tagged<QPushButton>(this, 8);
    bCancel->setMinimumWidth(86);
    bottom->addWidget(bOk);
    bottom->addWidget(bCancel);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // grows with longer translations

    // bOkClick stores its settings before accept, which reaches done and TntFormClose with the
    // Accepted result; the order keeps both in one closing.
    connect(bOk, &QPushButton::clicked, this, [this] {
        bOkClick();
        accept();
    });
    // Cancel and Escape both reject, and done then restores the recorded values.
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptionsForm::FormCreate() {
    // The locale list is built first, since the loop below reads it.
    ListLocales();
    const QStringList& locales = LocaleList();
    int selected = -1;  // none when the setting names no listed locale
    for (qsizetype i = 0; i < locales.size(); ++i) {
        cbLanguage->addItem(LocaleDisplayName(locales[i]));
        if (LocaleFileName(locales[i]) == Settings.locale) {
            // If several lines name the same file, the last of them is selected.
            selected = int(i);
        }
    }
    // An index of -1 leaves the box with no selection.
    cbLanguage->setCurrentIndex(selected);
    // Called directly because its signal is not connected yet: it selects and applies the locale,
    // translates the controls and sets the title. With no selection it keeps the current locale
    // and still translates.
    cbLanguageClick();
    // Recorded after cbLanguageClick, which writes the chosen file name back into Settings.locale.
    SavedLocale = Settings.locale;

    // The frame stays in adjusting mode until TntFormClose switches it off on either path.
    frame.SetAdjusting(true);
    SavedSkinName = frame.GetSkinName();
    SavedStayOnTop = frame.GetStayOnTop();
    SavedRotate = Settings.rotate;
    SavedTransparency = Settings.transparency;
    SavedHoverTransparency = Settings.hovertransparency;
    SavedZoom = Settings.zoom;
    SavedDX = Settings.optDX;
    SavedDY = Settings.optDY;
    SavedModeFile = Settings.modefile;
    SavedFile = Settings.file;
    SavedFolder = Settings.folder;
    SavedRandom = Settings.random;
    SavedInterval = Settings.changeinterval;
    SavedSkip = Settings.skip;
    SavedSubfolders = Settings.subfolders;
    SavedAutoUpdate = Settings.autoupdate;
    // Only values the dialog changes live are restored on cancel; the others, written only on
    // acceptance, are kept so that TntFormClose can see what changed, such as the mode, the
    // folder, the subfolder choice and automatic updates.
    SavedFade = Extras.fade;

    // Refreshed each time the dialog opens, so newly installed skins are listed.
    skins.refreshSkinList();
    for (const SkinListEntry& entry : skins.SkinList()) {
        cbSkin->addItem(entry.name);
    }
    // If the current skin is not listed, findText gives -1 and nothing is selected.
    cbSkin->setCurrentIndex(cbSkin->findText(SavedSkinName, Qt::MatchExactly));
    // Bound only now, so that filling and selecting do not load a skin.
    connect(cbSkin, &QComboBox::currentIndexChanged, this, &TOptionsForm::cbSkinChange);

    // Check boxes and radio buttons react to the user's clicks only, so setting them here
    // neither asks for click-through nor steps the photo.
    cbAutostart->setChecked(GetAutostart());
    cbRotate->setChecked(Settings.rotate);
    cbStayOnTop->setChecked(SavedStayOnTop);
    cbLocked->setChecked(Settings.locked);
    cbClickThrough->setChecked(Settings.clickthrough);
    cbFade->setChecked(Extras.fade);

    // valueChanged fires here, but the sliders' slots are connected only at the end, so no refresh
    // happens.
    tbTransp->setValue(Settings.transparency);
    tbTranspHover->setValue(Settings.hovertransparency);
    tbZoom->setValue(Settings.zoom);
    tbDx->setValue(Settings.optDX);
    tbDy->setValue(Settings.optDY);

    eFile->setText(Settings.file);
    eFolder->setText(Settings.folder);
    cbSkip->setChecked(Settings.skip);
    cbSubFolders->setChecked(Settings.subfolders);
    cbFile->setChecked(Settings.modefile);
    cbFolder->setChecked(!Settings.modefile);
    cbRandom->setChecked(Settings.random);
    sInterval->setValue(Settings.changeinterval);
    cbAutoUpdate->setChecked(Settings.autoupdate);

    // Enables the controls of the chosen mode before the dialog is first shown.
    UpdateModeControls();

    // Connected last, after every control holds its starting value.
    connect(cbLanguage, &QComboBox::currentIndexChanged, this, &TOptionsForm::cbLanguageClick);
    connect(cbRotate, &QCheckBox::clicked, this, &TOptionsForm::cbRotateClick);
    connect(cbStayOnTop, &QCheckBox::clicked, this, &TOptionsForm::cbStayOnTopClick);
    connect(cbClickThrough, &QCheckBox::clicked, this, &TOptionsForm::cbClickThroughClick);
    connect(cbFile, &QRadioButton::clicked, this, &TOptionsForm::cbFileClick);
    connect(cbFolder, &QRadioButton::clicked, this, &TOptionsForm::cbFolderClick);
    connect(tbTransp, &QSlider::valueChanged, this, &TOptionsForm::tbTranspChange);
    connect(tbTranspHover, &QSlider::valueChanged, this, &TOptionsForm::tbTranspHoverChange);
    connect(cbFade, &QCheckBox::clicked, this, &TOptionsForm::cbFadeClick);
    connect(tbZoom, &QSlider::valueChanged, this, &TOptionsForm::tbZoomChange);
    connect(tbDx, &QSlider::valueChanged, this, &TOptionsForm::tbDxChange);
    connect(tbDy, &QSlider::valueChanged, this, &TOptionsForm::tbDyChange);
    connect(bFile, &QPushButton::clicked, this, &TOptionsForm::bFileClick);
    connect(bFolder, &QPushButton::clicked, this, &TOptionsForm::bFolderClick);
}

void TOptionsForm::TntFormShow() {
    // After the window is shown, so it comes to the front and gets the keyboard focus.
    raise();
    activateWindow();
}

void TOptionsForm::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // Before the window appears, where window managers look.
        SetFixedDialogBorder(this, DialogButtons::None);
    }
    QDialog::showEvent(event);
    // Called after the base class has shown the dialog, on every show.
    TntFormShow();
}

void TOptionsForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TOptionsForm::cbLanguageClick() {
    const int index = cbLanguage->currentIndex();
    const QStringList& locales = LocaleList();
    // If selecting or translating throws, Settings.locale keeps its previous name, since it is
    // assigned last.
    try {
        // With no language selected (a locale that is not listed) the current one stays,
        // but the controls still need their texts.
        const bool selected = index >= 0 && index < locales.size();
        // With index -1 the name stays Settings.locale, SelectLocale is skipped, and the controls
        // are still translated into the current language.
        const QString name = selected ? LocaleFileName(locales[index]) : Settings.locale;
        if (selected) {
            SelectLocale(name);
        }
        TranslateControls(this);
        setWindowTitle(ApplicationTitle + u" - "_s + GetText(6));
        Settings.locale = name;
    } catch (const std::exception&) {
        // The previous texts stay.
    }
}

void TOptionsForm::cbSkinChange() {
    // When the skin cannot be loaded, the box returns to the frame's current skin; the signal
    // blocker keeps that change from running this slot again.
    if (!frame.ChangeSkin(cbSkin->currentText())) {
        const QSignalBlocker blocker(cbSkin);
        cbSkin->setCurrentIndex(cbSkin->findText(frame.GetSkinName(), Qt::MatchExactly));
    }
    // The frame is redrawn whether or not the skin changed.
    frame.RefreshFrame(0);
}

void TOptionsForm::cbRotateClick() {
    Settings.rotate = cbRotate->isChecked();
    // Passes 1 when rotation is switched on and -1 when off, where the other handlers pass 0.
    frame.RefreshFrame(Settings.rotate ? 1 : -1);
}

void TOptionsForm::cbStayOnTopClick() {
    frame.SetStayOnTop(cbStayOnTop->isChecked());
}

void TOptionsForm::cbClickThroughClick() {
    // Only switching on needs checking. The clicked signal comes from user clicks alone, so
    // setChecked(false) below does not run this slot again.
    if (!cbClickThrough->isChecked()) {
        return;
    }
    if (!frame.ClickThroughAvailable()) {
        // Where click-through is not available the user is told so and the box is cleared;
        // otherwise anything but Yes to the confirmation clears it. Settings.clickthrough is
        // written only on OK.
        ShowMessage(MessageKind::Information, GetText(398));
        cbClickThrough->setChecked(false);
    } else if (ShowMessage(MessageKind::Confirmation, GetText(399)) != MessageAnswer::Yes) {
        cbClickThrough->setChecked(false);
    }
}

void TOptionsForm::cbFileClick() {
    // The mode reaches Settings only on acceptance; here the controls of the other mode are
    // disabled and the frame redrawn.
    UpdateModeControls();
    frame.RefreshFrame(0);
}

void TOptionsForm::cbFolderClick() {
    UpdateModeControls();
    frame.RefreshFrame(0);
}

void TOptionsForm::tbTranspChange() {
    // The slider's 255 maximum fits the quint8 setting.
    Settings.transparency = quint8(tbTransp->value());
    frame.RefreshFrame(0);
}

void TOptionsForm::tbTranspHoverChange() {
    Settings.hovertransparency = quint8(tbTranspHover->value());
    frame.RefreshFrame(0);
}

void TOptionsForm::cbFadeClick() {
    Extras.fade = cbFade->isChecked();
    frame.RefreshFrame(0);  // stored with the settings
}

void TOptionsForm::tbZoomChange() {
    // The zoom slider's range starts at 0, so its value fits the quint8 cast as long as MaxZoom
    // does.
    Settings.zoom = quint8(tbZoom->value());
    frame.RefreshFrame(0);
}

void TOptionsForm::tbDxChange() {
    // Offsets can be negative and are stored without a cast.
    Settings.optDX = tbDx->value();
    frame.RefreshFrame(0);
}

void TOptionsForm::tbDyChange() {
    Settings.optDY = tbDy->value();
    frame.RefreshFrame(0);
}

// The file dialog starts at the current file; an empty answer means cancel, and a path SavablePath
// refuses is dropped.
void TOptionsForm::bFileClick() {
    const QString chosen = ChooseFile(this, eFile->text());
    if (chosen.isEmpty() || !SavablePath(chosen)) {
        return;
    }
    // Written to Settings at once, so the frame previews the photo; cancelling restores SavedFile.
    // ExpectNewPhoto comes before the refresh so the frame takes the new file.
    Settings.file = QDir::toNativeSeparators(chosen);
    eFile->setText(Settings.file);
    frame.ExpectNewPhoto();
    frame.RefreshFrame(0);
}

void TOptionsForm::bFolderClick() {
    const QString current = eFolder->text();
    // The folder dialog starts in the current folder only if it exists; an empty start leaves the
    // choice to the dialog.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const QString chosen = ChooseFolder(this, start);
    if (chosen.isEmpty() || !SavablePath(chosen)) {
        return;
    }
    // Only the field changes here: Settings.folder is written on acceptance, with a trailing
    // backslash, and the file list is rebuilt then.
    eFolder->setText(WithTrailingBackslash(QDir::toNativeSeparators(chosen)));
}

void TOptionsForm::Label4Click() {
    OpenUrl(ProductSite() + u"/tallowquince/index.php?page=download-translations"_s);
}

void TOptionsForm::Label7Click() {
    OpenUrl(ProductSite() + u"/tallowquince/index.php?page=download-skins"_s);
}

void TOptionsForm::UpdateModeControls() {
    // The two radio buttons share a parent and exclude each other, so one mode's controls are
    // enabled and the other's disabled.
    const bool single = cbFile->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(TntLabel6), static_cast<QWidget*>(eFile),
                       static_cast<QWidget*>(bFile), static_cast<QWidget*>(TntLabel3),
                       static_cast<QWidget*>(tbZoom), static_cast<QWidget*>(TntLabel4),
                       static_cast<QWidget*>(tbDx), static_cast<QWidget*>(TntLabel5),
                       static_cast<QWidget*>(tbDy)}) {
        w->setEnabled(single);
    }
    const bool folder = cbFolder->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(TntLabel7), static_cast<QWidget*>(eFolder),
                       static_cast<QWidget*>(bFolder), static_cast<QWidget*>(cbSubFolders),
                       static_cast<QWidget*>(cbSkip), static_cast<QWidget*>(cbRandom),
                       static_cast<QWidget*>(lIterval), static_cast<QWidget*>(sInterval)}) {
        w->setEnabled(folder);
    }
}

// Locked and click-through reach Settings only on OK, so cancelling leaves them as they were
// without any restoring.
void TOptionsForm::bOkClick() {
    Settings.clickthrough = cbClickThrough->isChecked();
    Settings.locked = cbLocked->isChecked();
    frame.RefreshFrame(0);
}

void TOptionsForm::done(int result) {
    // The flag makes TntFormClose run once, even if done is called again, for instance by Escape
    // while closing.
    if (!closing) {
        closing = true;
        TntFormClose(result);
    }
    QDialog::done(result);
}

void TOptionsForm::TntFormClose(int result) {
    // Accepted: the values that take effect only on acceptance are stored now.
    if (result == QDialog::Accepted) {
        SetAutostart(cbAutostart->isChecked());
        Settings.subfolders = cbSubFolders->isChecked();
        Settings.skip = cbSkip->isChecked();
        Settings.modefile = cbFile->isChecked();
        Settings.folder = WithTrailingBackslash(eFolder->text());
        Settings.changeinterval = quint8(sInterval->value());
        Settings.random = cbRandom->isChecked();

        // Minutes to milliseconds: an interval of 5 gives 300000. A single photo needs no timer,
        // so the timer stops in that mode.
        frame.RenderTimer->setInterval(Settings.changeinterval * 60000);
        if (Settings.modefile) {
            frame.RenderTimer->stop();
        } else {
            frame.RenderTimer->start();
        }

        // The photo list is rebuilt when the mode switches from file to folder or the folder or
        // subfolder choice changed, and the frame then expects a new photo.
        const bool toFolder = SavedModeFile && !Settings.modefile;
        if (toFolder || Settings.folder != SavedFolder || Settings.subfolders != SavedSubfolders) {
            files.StartRebuild();
            frame.ExpectNewPhoto();
        }

        Settings.autoupdate = cbAutoUpdate->isChecked();
        // The update check starts only when automatic updates were switched from off to on, and
        // only if a callback was given.
        if (!SavedAutoUpdate && Settings.autoupdate && startUpdateCheck) {
            startUpdateCheck();
        }
        frame.RefreshFrame(0);
        // Ends adjusting mode; the rejection path below ends it too.
        frame.SetAdjusting(false);
        return;
    }

    // Rejected: every value changed live is set back to what FormCreate recorded, including
    // locale, window settings, photo position, file, folder and skin.
    SelectLocale(SavedLocale);
    Settings.locale = SavedLocale;
    frame.SetStayOnTop(SavedStayOnTop);
    Settings.transparency = SavedTransparency;
    Settings.hovertransparency = SavedHoverTransparency;
    Extras.fade = SavedFade;
    Settings.rotate = SavedRotate;
    Settings.zoom = SavedZoom;
    Settings.optDX = SavedDX;
    Settings.optDY = SavedDY;
    Settings.folder = SavedFolder;
    Settings.file = SavedFile;
    // The recorded skin is loaded again; its result is not checked, and the frame is redrawn
    // either way.
    frame.ChangeSkin(SavedSkinName);
    frame.RefreshFrame(0);
    frame.SetAdjusting(false);
}
