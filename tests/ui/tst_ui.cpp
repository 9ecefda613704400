/*
 * Tests the translation helpers and the about box with Qt Test. Widgets and menu actions carry an
 * integer "stringId" property, and TranslateControls and TranslateMenu replace their text with
 * that id's string from the selected locale. Tests that need a locale point the global
 * LocalesFolder at a temporary directory, write an "x.TQLocale" file of CRLF-separated "id=text"
 * lines, select it, then restore the folder. cleanup() selects the default locale again after
 * every test, so one test's locale never carries into the next.
 */
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "core/Shell.h"
#include "core/WebSites.h"
#include "frame/TranslateWidgets.h"
#include "i18n/TranslationsUnit.h"
#include "support/TestSupport.h"
#include "ui/About.h"
#include "ui/LinkLabel.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Sets the text through the generic "text" property, so any widget class that has one fits. The
// placeholder shows whether translation replaced the text. Id 0 is used below for a widget that
// must keep its text.
template <typename T>
T* Tagged(QWidget* parent, int id, const QString& placeholder = u"placeholder"_s) {
    auto* widget = new T(parent);
    widget->setProperty("stringId", id);
    widget->setProperty("text", placeholder);
    return widget;
}

}  // namespace

class TestUi : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, and after each data row of data-driven tests.
    void cleanup() { SelectLocale(DefaultLocaleName); }

    void translateControls() {
        QWidget form;
        form.setWindowTitle(u"form caption"_s);
        // The form is tagged too, yet its window title must stay unchanged: TranslateControls
        // leaves the top widget's caption alone.
        form.setProperty("stringId", 6);
        auto* check = Tagged<QCheckBox>(&form, 105);
        auto* button = Tagged<QPushButton>(&form, 8);
        auto* untagged = Tagged<QLabel>(&form, 0, u"keep me"_s);
        // A group box shows a title rather than text, so it is built directly. The expected "
        // Photo " for id 110 shows that group boxes are translated through their title.
        auto* group = new QGroupBox(u"placeholder"_s, &form);
        group->setProperty("stringId", 110);
        auto* inner = Tagged<QRadioButton>(group, 111);
        auto* deeper = new QWidget(group);  // untagged container: visited all the same
        // Grandchildren under an untagged container are still translated, so the walk goes through
        // children at any depth.
        auto* label = Tagged<QLabel>(deeper, 940);
        auto* edit = Tagged<QLineEdit>(deeper, 113);

        TranslateControls(&form);
        QCOMPARE(form.windowTitle(), u"form caption"_s);
        QCOMPARE(check->text(), u"Load On Windows Startup"_s);
        QCOMPARE(button->text(), u"Cancel"_s);
        QCOMPARE(untagged->text(), u"keep me"_s);
        QCOMPARE(group->title(), u" Photo "_s);
        QCOMPARE(inner->text(), u"Single File:"_s);
        QCOMPARE(
            label->text(),
            u"No Skins available.\nPlease download and install Skins in order to use Tallowquince."_s);
        QCOMPARE(edit->text(), u"File Name"_s);
    }

    void translateControlsFollowsTheLocale() {
        QTemporaryDir dir;
        const QString saved = LocalesFolder;
        // The trailing slash matters because locale paths are built by plain concatenation with
        // this folder.
        LocalesFolder = dir.path() + "/";
        // This locale defines only id 8.
        WriteFile(LocalesFolder + "x.TQLocale", "8=Abbrechen\r\n");
        QWidget form;
        auto* button = Tagged<QPushButton>(&form, 8);
        SelectLocale(u"x.TQLocale"_s);
        TranslateControls(&form);
        QCOMPARE(button->text(), u"Abbrechen"_s);
        // Going back to the default locale brings back the built-in "Cancel". Each call therefore
        // reads the current locale rather than reusing earlier texts.
        SelectLocale(DefaultLocaleName);
        TranslateControls(&form);
        QCOMPARE(button->text(), u"Cancel"_s);
        LocalesFolder = saved;
    }

    // Qt would show a label's text as rich text when it looks like markup: a locale file
    // could then put links and images into the dialogs.
    void localeTextsAreShownAsPlainText() {
        QTemporaryDir dir;
        const QString saved = LocalesFolder;
        LocalesFolder = dir.path() + "/";
        const QString link = uR"(<a href="http://example.invalid/">Click</a><img src="/x.png">)"_s;
        const QString bold = u"<b>Fassung</b>"_s;
        WriteFile(LocalesFolder + "x.TQLocale",
                  ("940=" + link + "\r\n10=" + bold + "\r\n").toUtf8());
        SelectLocale(u"x.TQLocale"_s);
        QWidget form;
        auto* label = Tagged<QLabel>(&form, 940);
        auto* linkLabel = Tagged<TLinkLabel>(&form, 940);
        TranslateControls(&form);
        // Built while the test locale is still selected, so the Version label takes id 10's text
        // from it. The folder is restored only after construction, once the texts have been read.
        TAboutBox box;
        LocalesFolder = saved;
        const QList<std::pair<QLabel*, QString>> shown = {
            {label, link},
            {linkLabel, link},
            {box.Version, bold + u" 1.4.0 (Build 51)  15 Jul 2009"_s}};
        for (const auto& [widget, text] : shown) {
            QCOMPARE(widget->text(), text);
            QCOMPARE(widget->textFormat(), Qt::PlainText);
            // Shown as written, markup included: as rich text it would take far less room.
            QVERIFY(widget->sizeHint().width() >=
                    QFontMetrics(widget->font()).horizontalAdvance(text));
        }
    }

    void aboutBox_data() {
        // An empty locale column means the built-in default strings, as the English row expects.
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("version");
        QTest::newRow("English") << QByteArray() << "Tallowquince - About"
                                 << "OK"
                                 << "Version 1.4.0 (Build 51)  15 Jul 2009";
        QTest::newRow("a locale translating 3, 5 and 10")
            << QByteArray("3=Info\r\n5=Gut\r\n10=Fassung\r\n") << "Tallowquince - Info"
            << "Gut"
            << "Fassung 1.4.0 (Build 51)  15 Jul 2009";
    }
    void aboutBox() {
        QFETCH(QByteArray, locale);
        QFETCH(QString, caption);
        QFETCH(QString, button);
        QFETCH(QString, version);
        QTemporaryDir dir;
        const QString saved = LocalesFolder;
        LocalesFolder = dir.path() + "/";
        // With no file written, the default locale selected by cleanup() stays in effect.
        if (!locale.isEmpty()) {
            WriteFile(LocalesFolder + "x.TQLocale", locale);
            SelectLocale(u"x.TQLocale"_s);
        }
        TAboutBox box;
        LocalesFolder = saved;
        QCOMPARE(box.windowTitle(), caption);
        QCOMPARE(box.OKButton->text(), button);
        QCOMPARE(box.Version->text(), version);
        QCOMPARE(box.ProductName->text(), u"Tallowquince"_s);
        // Label2 shows the product site followed by a fixed path, and the link test expects the
        // same URL.
        QCOMPARE(box.Label2->text(), ProductSite() + u"/tallowquince/"_s);
        QVERIFY(box.OKButton->isDefault());
        // Image2 must hold a pixmap, since it serves as the second clickable link.
        QVERIFY(!box.Image2->pixmap().isNull());
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        // A top-level window of its own, not a dialog that X11 makes transient for the
        // program's leader window: task bars list it.
        QCOMPARE(box.windowType(), Qt::Window);
    }

    void aboutBoxHasAFixedBorderWithACloseButton() {
        TAboutBox box;
        const Qt::WindowFlags flags = box.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Equal minimum, maximum and current sizes after showing mean the user cannot resize the
        // box.
        QCOMPARE(box.minimumSize(), box.size());
        QCOMPARE(box.maximumSize(), box.size());
    }

    void aboutBoxLinks() {
        QStringList opened;
        // SetUrlOpener returns the opener it replaces. The lambda records URLs instead of opening
        // them, and the previous opener is put back before the comparison.
        UrlOpener previous = SetUrlOpener([&](const QString& url) { opened << url; });
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The clicks must open the product page, then MakerSite, in that order.
        QTest::mouseClick(box.Label2, Qt::LeftButton);
        QTest::mouseClick(box.Image2, Qt::LeftButton);
        SetUrlOpener(std::move(previous));
        QCOMPARE(opened, (QStringList{ProductSite() + u"/tallowquince/"_s, MakerSite()}));
    }

    void aboutBoxCloses_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc with the focus on the button") << true;
        QTest::newRow("OK") << false;
    }
    void aboutBoxCloses() {
        QFETCH(bool, escape);
        TAboutBox box;
        // A zero-delay timer fires only once exec() has started its modal event loop, so the key
        // press or click reaches a running dialog.
        QTimer::singleShot(0, &box, [&] {
            box.OKButton->setFocus();
            if (escape) {
                QTest::keyClick(box.OKButton, Qt::Key_Escape);
            } else {
                QTest::mouseClick(box.OKButton, Qt::LeftButton);
            }
        });
        // 42 is neither Accepted (1) nor Rejected (0), so a box that ignores the input fails the
        // comparison instead of hanging the run.
        QTimer::singleShot(5000, &box, [&] { box.done(42); });  // a box that would not close
        const int result = box.exec();
        // Esc rejects the dialog and the OK button accepts it.
        QCOMPARE(result, escape ? int(QDialog::Rejected) : int(QDialog::Accepted));
    }

    void translateMenu() {
        QMenu menu;
        QAction* options = menu.addAction(u"1 - options"_s);
        options->setProperty("stringId", 1);
        menu.addSeparator();
        QAction* plain = menu.addAction(u"untagged"_s);
        QMenu* sub = menu.addMenu(u"sub"_s);
        QAction* nested = sub->addAction(u"2 - about"_s);
        nested->setProperty("stringId", 2);
        // The placeholder "4" must become the translated close text for id 4.
        QAction* close = menu.addAction(u"4"_s);
        close->setProperty("stringId", 4);

        TranslateMenu(&menu);
        QCOMPARE(options->text(), u"Tallowquince Options..."_s);
        QCOMPARE(plain->text(), u"untagged"_s);
        QCOMPARE(nested->text(), u"2 - about"_s);  // sub-menus are not visited
        QCOMPARE(close->text(), u"Close Tallowquince"_s);
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUi)
#include "tst_ui.moc"
