/*
 * Tests the options dialog, TOptionsForm, against a real, shown photo frame. init gives each test
 * a temporary folder with its own configuration home, copies of the shipped skins, two photos and
 * fresh settings, then builds the skins, files and frame the dialog is opened on. Each test opens
 * a dialog through open(), changes controls, closes it with OK, Cancel or a key, and checks
 * Settings, Extras, the frame, the photo list and the messages the recorder caught. Visual
 * controls act on the frame at once and Cancel undoes them, while the folder, the mode,
 * click-through and autostart are stored only on OK. cleanup destroys the objects in the reverse
 * order of creation and resets the globals, so tests do not leak into each other.
 */
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "core/Shell.h"
#include "core/WebSites.h"
#include "frame/FrameGeometry.h"
#include "frame/PhotoFormUnit.h"
#include "i18n/TranslationsUnit.h"
#include "photos/FilesUnit.h"
#include "skins/SkinsUnit.h"
#include "support/NoCommands.h"
#include "support/TestSupport.h"
#include "ui/LinkLabel.h"
#include "ui/OptionsFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The format follows the suffix; QVERIFY returns only from this helper, so a failed save marks the
// test failed while the caller goes on.
void WritePhoto(const QString& path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path));
}

}  // namespace

class TestOptions : public QObject {
    Q_OBJECT

private:
    // Every member is built in init and dropped in cleanup, so each test starts from new objects
    // without a new test object.
    std::optional<QTemporaryDir> temp;
    std::optional<ScopedEnvironment> env;
    // Catches the messages the code under test would show, with their kind and text, and supplies
    // queued answers such as Yes or No.
    std::optional<MessageRecorder> recorder;
    std::unique_ptr<TSkins> skins;
    // The frame is built on references to the skins and files, so cleanup resets the frame first.
    std::unique_ptr<TFiles> files;
    NoCommands commands;
    std::unique_ptr<TPhotoForm> frame;
    QString photos;  // a folder with two photos
    QString empty;   // a folder without photos
    // Counted by the callback open() hands to the dialog and reset in init.
    int updateChecks = 0;

    // A new dialog for each call; the callback stands for the update check the dialog asks for, so
    // tests can count those.
    std::unique_ptr<TOptionsForm> open() {
        return std::make_unique<TOptionsForm>(*frame, *skins, *files, [this] { ++updateChecks; });
    }
    // Used to check that a skin change rescales the frame by the ratio of the larger sides.
    static int LargerSide(const TSkin* skin) { return std::max(skin->Width, skin->Height); }

private slots:
    void init() {
        temp.emplace();
        env.emplace();
        recorder.emplace();
        const QString root = temp->path() + "/";
        // The configuration home points into the temporary folder, so per-user files such as the
        // autostart entry land there.
        env->set("XDG_CONFIG_HOME", root + "config");
        // Shipped data comes from the distribution folder given at build time; skins, locales,
        // temporary files and settings go to the temporary folder.
        ShippedDataFolder = QStringLiteral(TQ_DIST_DIR "/");
        SkinsFolder = root + "Skins/";
        LocalesFolder = root + "Locales/";
        TempFolder = root + "TQTemp-test/";
        SettingsFile = root + "Tallowquince.TQSettings";
        QDir().mkpath(SkinsFolder);
        QDir().mkpath(LocalesFolder);
        QDir().mkpath(TempFolder);
        // Copies of the shipped skins, so that tests may delete a skin package without touching
        // the distribution.
        for (const QString& name : QDir(TQ_DIST_DIR "/Skins").entryList(QDir::Files)) {
            QVERIFY(QFile::copy(TQ_DIST_DIR "/Skins/" + name, SkinsFolder + name));
        }
        photos = root + "photos/";
        empty = root + "empty/";
        QDir().mkpath(photos);
        QDir().mkpath(empty);
        // One landscape and one portrait photo; tests that need a rebuild to be visible add a
        // third.
        WritePhoto(photos + "a.jpg", QSize(60, 40));
        WritePhoto(photos + "b.jpg", QSize(40, 60));
        // Fresh settings with automatic updates off, so only a test that switches them on sees a
        // check; the single file is the sample and the folder is the one with two photos.
        Settings = TSettings{};
        Settings.autoupdate = false;
        Settings.file = TFiles::SampleFile();
        Settings.folder = photos;
        updateChecks = 0;
        skins = std::make_unique<TSkins>();
        files = std::make_unique<TFiles>();
        frame = std::make_unique<TPhotoForm>(*skins, *files, commands, MenuImages{});
        // Every test starts on the Walnut skin, which the tests expect back after Cancel.
        frame->SetSkinByName(u"Walnut"_s);
        frame->show();
        // Waiting until the frame is exposed gives it its real geometry before tests read its
        // size.
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }
    void cleanup() {
        frame.reset();
        files.reset();
        skins.reset();
        recorder.reset();
        // The locale, the settings and the extras are globals; they return to their defaults
        // before the next test.
        SelectLocale(DefaultLocaleName);
        Settings = TSettings{};
        Extras = TExtras{};
#ifdef Q_OS_WIN
        SetAutostart(false);  // the Run value outlives the test, even a failed one
#endif
        env.reset();
        temp.reset();
    }

    // Checks titles, ranges, string ids and layout of the dialog in the default locale against
    // fixed values.
    void controlsAsSpecified() {
        auto form = open();
        QCOMPARE(form->windowTitle(), u"Tallowquince - Options"_s);
        QVERIFY(!form->parent());
        QVERIFY(form->bOk->isDefault());
        QCOMPARE(form->bOk->text(), u"OK"_s);
        QCOMPARE(form->bCancel->text(), u"Cancel"_s);
        QCOMPARE(form->cbLanguage->maxVisibleItems(), 14);
        QCOMPARE(form->cbSkin->maxVisibleItems(), 12);
        QCOMPARE(form->cbLanguage->currentText(), DefaultLocaleName);
        // The temporary skins folder holds the three shipped skins.
        QCOMPARE(form->cbSkin->count(), 3);
        QCOMPARE(form->cbSkin->currentText(), u"Walnut"_s);
        const struct {
            QSlider* bar;
            int minimum, maximum, page;
        } bars[] = {{form->tbZoom, 0, 60, 5},
                    {form->tbDx, -100, 100, 10},
                    {form->tbDy, -100, 100, 10},
                    {form->tbTransp, 15, 255, 20},
                    {form->tbTranspHover, 15, 255, 20}};
        for (const auto& b : bars) {
            QCOMPARE(b.bar->minimum(), b.minimum);
            QCOMPARE(b.bar->maximum(), b.maximum);
            QCOMPARE(b.bar->pageStep(), b.page);
            QCOMPARE(b.bar->tickPosition(), QSlider::NoTicks);
        }
        QCOMPARE(form->sInterval->minimum(), 1);
        QCOMPARE(form->sInterval->maximum(), 60);
        QVERIFY(form->eFile->isReadOnly());
        QVERIFY(form->eFolder->isReadOnly());
        // Each caption carries its string id in a "stringId" property; the text is compared only
        // where one is given, GroupBox1 being checked for its id alone.
        const struct {
            QWidget* widget;
            int id;
            QString text;
        } captions[] = {{form->GroupBox1, 101, {}},
                        {form->Label4, 103, u"Visit our translation page here."_s},
                        {form->cbFile, 111, u"Single File:"_s},
                        {form->TntLabel6, 113, u"File Name"_s},
                        {form->TntLabel5, 109, u"Y Offset"_s},
                        {form->lIterval, 120, u"Photo Change Interval (minutes)"_s},
                        {form->cbAutoUpdate, 150, u"Check For Updates Automatically"_s},
                        {form->cbClickThrough, 304, u"Click Through"_s},
                        {form->TntLabel21, 407, u"Hover Transparency"_s},
                        {form->cbFade, 408, u"Fade Between Photos"_s},
                        {form->Label7, 412, u"Get More Skins..."_s}};
        for (const auto& c : captions) {
            QCOMPARE(c.widget->property("stringId").toInt(), c.id);
            if (!c.text.isEmpty()) {
                QCOMPARE(c.widget->property("text").toString(), c.text);
            }
        }
        QVERIFY(form->TntLabel3->alignment().testFlag(Qt::AlignRight));
        // The two offset track bars share one row.
        form->show();
        // Geometry is real only once the dialog is shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->tbDx->geometry().center().y(), form->tbDy->geometry().center().y());
        QVERIFY(form->tbDx->geometry().right() < form->tbDy->geometry().left());
        // The fade's box right under the transparency sliders, aligned with them.
        QCOMPARE(form->cbFade->geometry().left(), form->tbTranspHover->geometry().left());
        QVERIFY(form->cbFade->geometry().top() > form->tbTranspHover->geometry().bottom());
        // The gap between the slider's bottom and the box's top must stay under 20 pixels.
        QVERIFY(form->cbFade->geometry().top() - form->tbTranspHover->geometry().bottom() < 20);
        form->bCancel->click();
    }

    // The dialog has a title bar but no system menu, minimize, maximize or close button, and a
    // fixed size: minimum, maximum and actual size coincide once it is shown.
    void aFixedBorderWithoutTitleBarButtons() {
        auto form = open();
        const Qt::WindowFlags flags = form->windowFlags();
        QCOMPARE(form->windowType(), Qt::Window);  // its own task-bar button
        QVERIFY(flags & Qt::WindowTitleHint);
        for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
            // A failure prints the offending flag in hexadecimal.
            QVERIFY2(!(flags & button), qPrintable(QString::number(button, 16)));
        }
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->minimumSize(), form->size());
        QCOMPARE(form->maximumSize(), form->size());
    }

    void openAndCancelChangesNothing() {
        Settings.transparency = 200;
        Settings.hovertransparency = 120;
        Settings.zoom = 12;
        Settings.optDX = -7;
        Settings.optDY = 9;
        Settings.rotate = true;
        Settings.locked = true;
        // A scale with many digits, so any recomputation on Cancel would show in the exact
        // comparison below.
        frame->scale = 0.3712345678901;
        const TSettings before = Settings;
        const TSkin* skinBefore = frame->CurrentSkin();
        auto form = open();
        QCOMPARE(form->tbTransp->value(), 200);
        QCOMPARE(form->tbZoom->value(), 12);
        QCOMPARE(form->tbDx->value(), -7);
        QVERIFY(form->cbRotate->isChecked());
        QVERIFY(form->cbLocked->isChecked());
        QCOMPARE(form->eFolder->text(), photos);
        form->bCancel->click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
        // Compared with == because QCOMPARE compares doubles fuzzily.
        QVERIFY(frame->scale == 0.3712345678901);  // exactly
        QCOMPARE(frame->GetSkinName(), u"Walnut"_s);
        QVERIFY(frame->CurrentSkin() != skinBefore);  // reloaded from its package
        QCOMPARE(Settings.transparency, before.transparency);
        QCOMPARE(Settings.hovertransparency, before.hovertransparency);
        QCOMPARE(Settings.zoom, before.zoom);
        QCOMPARE(Settings.optDX, before.optDX);
        QCOMPARE(Settings.optDY, before.optDY);
        QCOMPARE(Settings.rotate, before.rotate);
        QCOMPARE(Settings.locked, before.locked);
        QCOMPARE(Settings.file, before.file);
        QCOMPARE(Settings.folder, before.folder);
        QCOMPARE(Settings.locale, before.locale);
        // The frame stays on top unless the dialog's box turns that off.
        QVERIFY(frame->GetStayOnTop());
        // Cancel with nothing changed shows no message.
        QVERIFY(recorder->messages.isEmpty());
    }

    // While the dialog is open, the photo is decoded once and every slider step is cut from it:
    // the frame follows the slider without a decode.
    void photoSlidersNeedNoDecode() {
        // One large photo in single-file mode, so a decode per slider step would leave a decode
        // pending.
        Settings.modefile = true;
        Settings.file = photos + "wide.jpg";
        WritePhoto(Settings.file, QSize(3000, 2000));
        frame->RefreshFrame(0);
        auto form = open();
        // Opening the dialog decodes the crop source; QTRY polls until it exists.
        QTRY_VERIFY(frame->Photos().CropSource().has_value());
        QVERIFY(!frame->PhotoPending());
        const auto key = [this] { return frame->CurrentSkin()->PhotoCacheKey; };
        for (const int zoom : {10, 20, 30, 40}) {
            form->tbZoom->setValue(zoom);
            QVERIFY(!frame->PhotoPending());
            // After each step the skin's cache key names the new zoom while nothing is pending, so
            // the photo was cut again from the kept source.
            QCOMPARE(key(), MakePhotoCacheKey(Settings.file, false, zoom, 0, 0));
        }
        form->tbDx->setValue(25);
        QVERIFY(!frame->PhotoPending());
        // A slider value of 25 appears in the key as -25, with the zoom of 40 from the loop kept.
        QCOMPARE(key(), MakePhotoCacheKey(Settings.file, false, 40, -25, 0));
        form->bOk->click();
        QVERIFY(!frame->Photos().CropSource().has_value());  // its memory goes with the dialog
        QVERIFY(!frame->PhotoPending());
    }

    // Sliders and boxes write Settings and the frame at once; Cancel brings back the values from
    // init, 255, 255, 0 and off, and stay-on-top again.
    void liveControlsPreviewAndCancelRestores() {
        auto form = open();
        form->tbTransp->setValue(100);
        QCOMPARE(int(Settings.transparency), 100);
        QCOMPARE(frame->PresentedAlpha(), 100);
        form->tbTranspHover->setValue(55);
        QCOMPARE(int(Settings.hovertransparency), 55);
        const QSize size = frame->size();
        form->tbZoom->setValue(30);
        QCOMPARE(int(Settings.zoom), 30);
        form->tbDx->setValue(40);
        form->tbDy->setValue(-40);
        QCOMPARE(Settings.optDX, 40);
        QCOMPARE(Settings.optDY, -40);
        form->cbRotate->click();
        QVERIFY(Settings.rotate);
        form->cbStayOnTop->click();
        QVERIFY(!frame->GetStayOnTop());
        form->bCancel->click();
        QCOMPARE(int(Settings.transparency), 255);
        QCOMPARE(int(Settings.hovertransparency), 255);
        QCOMPARE(int(Settings.zoom), 0);
        QCOMPARE(Settings.optDX, 0);
        QCOMPARE(Settings.optDY, 0);
        QVERIFY(!Settings.rotate);
        QVERIFY(frame->GetStayOnTop());
        // The reloaded skin is shown with its photo, once that is decoded.
        QTRY_VERIFY(!frame->PhotoPending());
        QCOMPARE(frame->PresentedAlpha(), 255);
        // The frame returns to its size from before the zoom change.
        QCOMPARE(frame->size(), size);
    }

    // The fade is live like the other visual settings: on at once, back on Cancel, kept on
    // OK and stored in the extras file, not in the settings file.
    void fadeBoxIsLiveAndRestoredOnCancel_data() {
        QTest::addColumn<bool>("before");
        QTest::newRow("off before") << false;
        QTest::newRow("on before") << true;
    }
    void fadeBoxIsLiveAndRestoredOnCancel() {
        QFETCH(bool, before);
        // As at a start with an extras file.
        WriteFile(ExtrasFile(), before ? "fade=TRUE\r\n" : "fade=FALSE\r\n");
        // Reads the file written above into Extras.
        LoadExtras();
        QCOMPARE(Extras.fade, before);
        // A new frame, built after LoadExtras, so it starts with the loaded fade.
        frame = std::make_unique<TPhotoForm>(*skins, *files, commands, MenuImages{});
        frame->SetSkinByName(u"Walnut"_s);
        frame->SettingsLoaded = true;  // changes are saved soon
        frame->show();
        auto form = open();
        QCOMPARE(form->cbFade->isChecked(), before);
        // The click reaches Extras before OK.
        form->cbFade->click();
        QCOMPARE(Extras.fade, !before);
        form->bCancel->click();
        QCOMPARE(Extras.fade, before);

        // A second dialog, this time closed with OK.
        auto kept = open();
        kept->cbFade->click();
        kept->bOk->click();
        QCOMPARE(Extras.fade, !before);
        // The autosave writes within its maximum delay; 500 ms more leaves room for the timer.
        QTRY_COMPARE_WITH_TIMEOUT(ReadFile(ExtrasFile()), ExtrasFileText(),
                                  SettingsAutosave::MaxDelay + 500);
        QVERIFY(!ReadFile(SettingsFile).contains("fade"));
        // The file holds just the fade line, ended with CR LF.
        QCOMPARE(ReadFile(ExtrasFile()),
                 before ? QByteArray("fade=FALSE\r\n") : QByteArray("fade=TRUE\r\n"));
    }

    // A new skin keeps the frame's size by scaling inversely to its larger side: with a larger
    // side of 400 at scale 0.5 and a new one of 500, the scale becomes 0.4, both giving 200
    // pixels. Rounding allows one pixel of width difference.
    void skinChangeKeepsTheFrameSize() {
        frame->RefreshFrame(0);
        const double scale = frame->scale;
        const int m = LargerSide(frame->CurrentSkin());
        const QSize size = frame->size();
        auto form = open();
        form->cbSkin->setCurrentText(u"Gilded Oval"_s);
        QCOMPARE(frame->GetSkinName(), u"Gilded Oval"_s);
        const int n = LargerSide(frame->CurrentSkin());
        QVERIFY(m != n);
        QCOMPARE(frame->scale, m * scale / n);
        QVERIFY(qAbs(frame->size().width() - size.width()) <= 1);
        form->bCancel->click();
        QCOMPARE(frame->GetSkinName(), u"Walnut"_s);
        // Cancel restores the old scale and size.
        QCOMPARE(frame->scale, scale);
        QCOMPARE(frame->size(), size);
    }

    // A locale name that is not in the list: no entry is selected, texts come from the English
    // fall-back, and Cancel leaves the name as it was.
    void unlistedLocaleStillGetsTexts() {
        Settings.locale = u"Gone.TQLocale"_s;
        auto form = open();
        QCOMPARE(form->cbLanguage->currentIndex(), -1);
        QCOMPARE(form->windowTitle(), u"Tallowquince - Options"_s);
        QCOMPARE(form->bCancel->text(), u"Cancel"_s);
        QCOMPARE(form->cbFile->text(), u"Single File:"_s);
        form->bCancel->click();
        QCOMPARE(Settings.locale, u"Gone.TQLocale"_s);
    }

    // Walnut's package is deleted after switching away, so the reload on Cancel fails: the frame
    // keeps Gilded Oval and its scale, and one error message is shown.
    void skinThatFailsToLoadOnCancelKeepsTheCurrent() {
        auto form = open();
        form->cbSkin->setCurrentText(u"Gilded Oval"_s);
        const double scale = frame->scale;
        QVERIFY(QFile::remove(SkinsFolder + "Walnut.TQSkin"));
        form->bCancel->click();
        QCOMPARE(frame->GetSkinName(), u"Gilded Oval"_s);
        QCOMPARE(frame->scale, scale);
        QCOMPARE(recorder->messages.size(), 1);
        QCOMPARE(recorder->messages[0].kind, MessageKind::Error);
    }

    // Three photos in sequential order without skipping, so the box's effect on the current index
    // is predictable.
    void rotateStepsThePhoto() {
        WritePhoto(photos + "c.jpg", QSize(50, 50));
        Settings.modefile = false;
        Settings.random = false;
        Settings.skip = false;
        files->Rebuild();
        QCOMPARE(files->OrderedList.size(), size_t(3));
        frame->RefreshFrame(0);
        const int index = files->CurrentIndex;
        auto form = open();
        form->cbRotate->click();
        QVERIFY(Settings.rotate);
        // Checking the box steps to the next photo, wrapping: index 2 becomes 0; unchecking steps
        // back.
        QCOMPARE(files->CurrentIndex, (index + 1) % 3);
        form->cbRotate->click();
        QVERIFY(!Settings.rotate);
        QCOMPARE(files->CurrentIndex, index);
        form->bCancel->click();
    }

    void skinChangeKeptOnOk() {
        auto form = open();
        form->cbSkin->setCurrentText(u"Silver Portrait"_s);
        form->bOk->click();
        QCOMPARE(frame->GetSkinName(), u"Silver Portrait"_s);
    }

    // The package goes before the choice, so loading Gilded Oval fails: the frame, its scale and
    // the combo box stay on Walnut, and the frame still shows a canvas.
    void skinThatFailsToLoadKeepsThePrevious() {
        const double scale = frame->scale;
        auto form = open();
        QVERIFY(QFile::remove(SkinsFolder + "GildedOval.TQSkin"));
        form->cbSkin->setCurrentText(u"Gilded Oval"_s);
        QCOMPARE(frame->GetSkinName(), u"Walnut"_s);
        QCOMPARE(frame->scale, scale);
        QCOMPARE(form->cbSkin->currentText(), u"Walnut"_s);
        QCOMPARE(recorder->messages.size(), 1);
        QCOMPARE(recorder->messages[0].kind, MessageKind::Error);
        QVERIFY(!recorder->messages[0].text.isEmpty());
        QVERIFY(!frame->PresentedCanvas().isNull());
        form->bCancel->click();
        QCOMPARE(frame->GetSkinName(), u"Walnut"_s);
    }

    void rebuildOnOk_data() {
        QTest::addColumn<bool>("modefile");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rebuilds");
        // Each row starts in single-file or folder mode and clicks one control; only a switch to
        // folder mode or a change of subfolders is expected to rescan.
        QTest::newRow("single file to folder rebuilds") << true << u"folder mode"_s << true;
        QTest::newRow("random alone does not rebuild") << false << u"random"_s << false;
        QTest::newRow("skip alone does not rebuild") << false << u"skip"_s << false;
        QTest::newRow("nothing changed does not rebuild") << false << QString() << false;
        QTest::newRow("subfolders rebuild") << false << u"subfolders"_s << true;
        QTest::newRow("folder to single file does not rebuild")
            << false << u"single mode"_s << false;
    }
    void rebuildOnOk() {
        QFETCH(bool, modefile);
        QFETCH(QString, change);
        QFETCH(bool, rebuilds);
        Settings.modefile = modefile;
        files->Rebuild();
        QCOMPARE(files->OrderedList.size(), size_t(2));
        // A rebuild would find the third photo.
        WritePhoto(photos + "c.jpg", QSize(50, 50));
        auto form = open();
        if (change == u"folder mode") {
            form->cbFolder->click();
        } else if (change == u"single mode") {
            form->cbFile->click();
        } else if (change == u"random") {
            form->cbRandom->click();
        } else if (change == u"skip") {
            form->cbSkip->click();
        } else if (change == u"subfolders") {
            form->cbSubFolders->click();
        }
        form->bOk->click();
        QCOMPARE(files->ListPending(), rebuilds);  // scanned off the user-interface thread
        QTRY_VERIFY(!files->ListPending());
        QCOMPARE(files->OrderedList.size(), size_t(rebuilds ? 3 : 2));
        // The expectations show that fresh settings have random and skip on, so a click turns them
        // off.
        QCOMPARE(Settings.random, change == u"random" ? false : true);
        QCOMPARE(Settings.skip, change == u"skip" ? false : true);
        // From single-file mode only "folder mode" leaves it; from folder mode only "single mode"
        // enters it.
        QCOMPARE(Settings.modefile, modefile ? change != u"folder mode" : change == u"single mode");
        QVERIFY(recorder->messages.isEmpty());
    }

    void changedFolderInSingleFileModeRebuilds_data() {
        QTest::addColumn<bool>("withPhotos");
        QTest::newRow("folder with photos") << true;
        QTest::newRow("folder without photos shows the message") << false;
    }
    void changedFolderInSingleFileModeRebuilds() {
        QFETCH(bool, withPhotos);
        const QString chosen = withPhotos ? photos : empty;
        // TempFolder as the starting folder, so the chooser's starting point can be told apart
        // from the photo folder.
        Settings.folder = TempFolder;
        auto form = open();
        QString initial;
        form->ChooseFolder = [&](QWidget*, const QString& start) {
            initial = start;
            return chosen.chopped(1);  // the chooser answers without the separator
        };
        // Called directly instead of clicking the button.
        form->bFolderClick();
        QCOMPARE(initial, TempFolder);
        // The chooser answers with "/"; the form keeps the system's separators.
        QCOMPARE(form->eFolder->text(), QDir::toNativeSeparators(chosen));
        QCOMPARE(Settings.folder, TempFolder);  // only on OK
        form->bOk->click();
        // Still single-file mode, yet OK with a changed folder rebuilds the list: two photos, or
        // none with message 200.
        QVERIFY(Settings.modefile);
        QCOMPARE(Settings.folder, QDir::toNativeSeparators(chosen));
        QTRY_VERIFY(!files->ListPending());
        QCOMPARE(files->OrderedList.size(), size_t(withPhotos ? 2 : 0));
        if (withPhotos) {
            QVERIFY(recorder->messages.isEmpty());
        } else {
            QCOMPARE(recorder->messages.size(), 1);
            QCOMPARE(recorder->messages[0].text, GetText(200));
        }
    }

    void folderChooserCancelledChangesNothing() {
        auto form = open();
        // An empty answer stands for a cancelled chooser.
        form->ChooseFolder = [](QWidget*, const QString&) { return QString(); };
        form->bFolderClick();
        QCOMPARE(form->eFolder->text(), photos);
        form->bCancel->click();
        QCOMPARE(Settings.folder, photos);
    }

    void fileChooserSetsTheFileAtOnce() {
        // Unlike the folder, a chosen file reaches Settings at once; an empty answer keeps it, and
        // Cancel restores the sample file.
        const QString chosen = photos + "b.jpg";
        auto form = open();
        QString initial;
        form->ChooseFile = [&](QWidget*, const QString& start) {
            initial = start;
            return chosen;
        };
        // Clicked with the mouse, so the button's connection is covered too.
        QTest::mouseClick(form->bFile, Qt::LeftButton);
        QCOMPARE(initial, TFiles::SampleFile());
        QCOMPARE(form->eFile->text(), QDir::toNativeSeparators(chosen));
        QCOMPARE(Settings.file, QDir::toNativeSeparators(chosen));
        form->ChooseFile = [](QWidget*, const QString&) { return QString(); };
        form->bFileClick();
        QCOMPARE(Settings.file, QDir::toNativeSeparators(chosen));
        form->bCancel->click();
        QCOMPARE(Settings.file, TFiles::SampleFile());
    }

    void fileChooserOffersThePhotoFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("offered");
        QTest::newRow("JPEG") << "a.jpg" << true;
        QTest::newRow("BMP in capitals") << "B.BMP" << true;
        QTest::newRow("HEIC from a phone") << "IMG_0001.HEIC" << true;
        QTest::newRow("heif") << "c.heif" << true;
        QTest::newRow("AVIF") << "d.avif" << true;
        QTest::newRow("WebP") << "e.webp" << true;
        QTest::newRow("PNG stays out") << "f.png" << false;
        QTest::newRow("GIF stays out") << "g.GIF" << false;
    }
    void fileChooserOffersThePhotoFiles() {
        QFETCH(QString, name);
        QFETCH(bool, offered);
        // The first filter, matched with letter case as the file dialog does on Linux.
        const QString filter = PhotoFileFilter().section(u";;"_s, 0, 0);
        // The part after the first '(' without its last character, split at spaces, gives the
        // patterns.
        const QStringList patterns =
            filter.section(u'(', 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
        bool matched = false;
        for (const QString& pattern : patterns) {
            // Wildcard matching here is case-sensitive, so upper-case names such as "B.BMP" need
            // patterns of their own in the filter.
            matched = matched ||
                      QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                          .match(name)
                          .hasMatch();
        }
        QCOMPARE(matched, offered);
        // Every other file stays reachable through the last filter.
        QVERIFY(PhotoFileFilter().endsWith(u";;All Files (*)"_s));
    }

    // The settings file keeps one value a line: a chosen path with a line break is refused
    // with a message, and never reaches the settings.
    void pathsWithLineBreaksAreRefused_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("a photo file with LF") << false << "new\nline.jpg";
        QTest::newRow("a photo file with CR LF and a settings line")
            << false << "a\r\nfolder=x.jpg";
        QTest::newRow("a folder with LF") << true << "new\nline";
        QTest::newRow("a folder with a lone CR") << true << "carriage\rreturn";
    }
    void pathsWithLineBreaksAreRefused() {
#ifdef Q_OS_WIN
        QSKIP("Windows file names hold no line breaks");
#endif
        QFETCH(bool, folder);
        QFETCH(QString, name);
        // A real file or folder with the line break in its name, created in the photos folder.
        const QString chosen = photos + name;
        if (folder) {
            QVERIFY(QDir().mkpath(chosen));
        } else {
            WritePhoto(chosen, QSize(40, 60));
        }
        auto form = open();
        const auto choose = [&](QWidget*, const QString&) { return chosen; };
        form->ChooseFile = choose;
        form->ChooseFolder = choose;
        // Both choosers answer the same path; only the one for this row is used.
        folder ? form->bFolderClick() : form->bFileClick();
        QCOMPARE(recorder->messages.size(), 1);
        QCOMPARE(recorder->messages[0].kind, MessageKind::Error);
        QVERIFY2(recorder->messages[0].text.startsWith(
                     "The path contains a line break, which the settings file cannot hold."),
                 qPrintable(recorder->messages[0].text));
        // Neither field takes the path, and after OK neither setting does.
        QCOMPARE(form->eFile->text(), TFiles::SampleFile());
        QCOMPARE(form->eFolder->text(), photos);
        form->bOk->click();
        QCOMPARE(Settings.file, TFiles::SampleFile());
        QCOMPARE(Settings.folder, photos);
    }

    // Answering No to the confirmation, message 399, leaves the box unchecked.
    void clickThroughAnsweredNoUnchecks() {
        auto form = open();
        recorder->answer({MessageAnswer::No});
        form->cbClickThrough->click();
        QVERIFY(!form->cbClickThrough->isChecked());
        QCOMPARE(recorder->messages.size(), 1);
        QCOMPARE(recorder->messages[0].kind, MessageKind::Confirmation);
        QCOMPARE(recorder->messages[0].text, GetText(399));
        form->bOk->click();
        QVERIFY(!Settings.clickthrough);
    }

    void clickThroughWithoutATraySaysWhyAndUnchecks() {
        // Without a tray the box is refused with an information, message 398, and no question; the
        // tray is restored right after the click so later steps see the usual state.
        commands.tray = false;
        auto form = open();
        form->cbClickThrough->click();
        commands.tray = true;
        QVERIFY(!form->cbClickThrough->isChecked());
        QCOMPARE(recorder->messages.size(), 1);
        QCOMPARE(recorder->messages[0].kind, MessageKind::Information);
        QCOMPARE(recorder->messages[0].text, GetText(398));
        form->bOk->click();
        QVERIFY(!Settings.clickthrough);
    }

    void clickThroughYesThenCancelKeepsTheOldValue_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    // With Yes, click-through and the lock are both held by the dialog until OK; Cancel drops
    // both.
    void clickThroughYesThenCancelKeepsTheOldValue() {
        QFETCH(bool, ok);
        auto form = open();
        recorder->answer({MessageAnswer::Yes});
        form->cbClickThrough->click();
        QVERIFY(form->cbClickThrough->isChecked());
        form->cbLocked->click();
        QVERIFY(!Settings.clickthrough);  // only on OK
        (ok ? form->bOk : form->bCancel)->click();
        QCOMPARE(Settings.clickthrough, ok);
        QCOMPARE(Settings.locked, ok);
        // Unchecking asks nothing.
        recorder->messages.clear();
        // A new dialog shows the stored value, and unchecking it asks for no confirmation.
        auto again = open();
        QCOMPARE(again->cbClickThrough->isChecked(), ok);
        QVERIFY(recorder->messages.isEmpty());
        if (ok) {
            again->cbClickThrough->click();
            QVERIFY(!again->cbClickThrough->isChecked());
            QVERIFY(recorder->messages.isEmpty());
        }
        again->bCancel->click();
        QCOMPARE(Settings.clickthrough, ok);
    }

    void automaticUpdateSwitchedOnStartsACheck_data() {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("checks");
        QTest::newRow("switched on: one check") << false << true << 1;
        QTest::newRow("already on: none") << true << true << 0;
        QTest::newRow("switched off: none") << true << false << 0;
        QTest::newRow("left off: none") << false << false << 0;
    }
    // A check starts only when OK turns automatic updates from off to on.
    void automaticUpdateSwitchedOnStartsACheck() {
        QFETCH(bool, before);
        QFETCH(bool, after);
        QFETCH(int, checks);
        Settings.autoupdate = before;
        auto form = open();
        form->cbAutoUpdate->setChecked(after);
        form->bOk->click();
        QCOMPARE(Settings.autoupdate, after);
        QCOMPARE(updateChecks, checks);
    }

    // Cancel neither stores the box nor starts a check.
    void automaticUpdateIgnoredOnCancel() {
        auto form = open();
        form->cbAutoUpdate->setChecked(true);
        form->bCancel->click();
        QVERIFY(!Settings.autoupdate);
        QCOMPARE(updateChecks, 0);
    }

    void intervalSetsThePhotoTimer_data() {
        QTest::addColumn<bool>("folderMode");
        QTest::newRow("folder mode: the timer runs") << true;
        QTest::newRow("single file: the timer stops") << false;
    }
    // 60 minutes is 3,600,000 ms; the interval is set in both modes, but the timer runs only in
    // folder mode.
    void intervalSetsThePhotoTimer() {
        QFETCH(bool, folderMode);
        auto form = open();
        if (folderMode) {
            form->cbFolder->click();
        }
        form->sInterval->setValue(60);
        form->bOk->click();
        QCOMPARE(int(Settings.changeinterval), 60);
        QCOMPARE(frame->RenderTimer->interval(), 3600000);
        QCOMPARE(frame->RenderTimer->isActive(), folderMode);
    }

    void modeControlsEnabling() {
        auto form = open();
        const QList<QWidget*> single = {form->TntLabel6, form->eFile,     form->bFile,
                                        form->TntLabel3, form->tbZoom,    form->TntLabel4,
                                        form->tbDx,      form->TntLabel5, form->tbDy};
        const QList<QWidget*> folder = {form->TntLabel7,    form->eFolder,  form->bFolder,
                                        form->cbSubFolders, form->cbSkip,   form->cbRandom,
                                        form->lIterval,     form->sInterval};
        // Switches file, folder, file: each click enables one group and disables the other, while
        // Settings.modefile stays on.
        for (bool fileMode : {true, false, true}) {
            (fileMode ? static_cast<QRadioButton*>(form->cbFile) : form->cbFolder)->click();
            for (QWidget* w : single) {
                QCOMPARE(w->isEnabled(), fileMode);
            }
            for (QWidget* w : folder) {
                QCOMPARE(w->isEnabled(), !fileMode);
            }
            QVERIFY(Settings.modefile);  // the mode itself changes only on OK
        }
        form->bCancel->click();
    }

    void modeControlsFollowTheSettingOnOpening() {
        Settings.modefile = false;
        auto form = open();
        // Folder mode on opening checks the folder button and enables only the folder group.
        QVERIFY(form->cbFolder->isChecked());
        QVERIFY(!form->tbZoom->isEnabled());
        QVERIFY(form->sInterval->isEnabled());
        form->bCancel->click();
    }

    void languageChangeRetranslatesAtOnce() {
        // A locale file of id=value lines ended with CR LF; ids 6, 5 and 104 are translated and
        // the others fall back to English.
        WriteFile(LocalesFolder + "Testish.TQLocale",
                  "LOCALE_NAME=Testish\r\n6=Einstellungen\r\n5=Gut\r\n104=Rahmen\r\n");
        auto form = open();
        const int index = form->cbLanguage->findText(u"Testish"_s);
        QVERIFY(index >= 0);
        // Choosing the language retranslates the open dialog at once and sets Settings.locale
        // before OK.
        form->cbLanguage->setCurrentIndex(index);
        QCOMPARE(form->windowTitle(), u"Tallowquince - Einstellungen"_s);
        QCOMPARE(form->bOk->text(), u"Gut"_s);
        QCOMPARE(form->TntLabel2->text(), u"Rahmen"_s);
        QCOMPARE(form->bCancel->text(), u"Cancel"_s);  // English fall-back
        QCOMPARE(Settings.locale, u"Testish.TQLocale"_s);
        form->bCancel->click();
        // Cancel restores both the locale name and the global texts.
        QCOMPARE(Settings.locale, DefaultLocaleName);
        QCOMPARE(GetText(5), u"OK"_s);

        auto kept = open();
        kept->cbLanguage->setCurrentIndex(kept->cbLanguage->findText(u"Testish"_s));
        kept->bOk->click();
        QCOMPARE(Settings.locale, u"Testish.TQLocale"_s);
        QCOMPARE(GetText(5), u"Gut"_s);
        // Opened again, the dialog selects the current locale.
        auto again = open();
        QCOMPARE(again->cbLanguage->currentText(), u"Testish"_s);
        QCOMPARE(again->windowTitle(), u"Tallowquince - Einstellungen"_s);
        again->bCancel->click();
    }

    void escapeClosesAsCancel() {
        auto form = open();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->tbTransp->setValue(40);
        form->cbAutoUpdate->setChecked(true);
        // Escape rejects the dialog, so the transparency preview and the update box are undone.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(int(Settings.transparency), 255);
        QVERIFY(!Settings.autoupdate);
    }

    void enterClosesAsOk() {
        auto form = open();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->cbLocked->setChecked(true);
        // Return triggers the default button, OK.
        QTest::keyClick(form.get(), Qt::Key_Return);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(Settings.locked);
    }

    void autostartWrittenOnOk() {
        // Autostart starts off in the fresh configuration home.
        QVERIFY(!GetAutostart());
        auto form = open();
        QVERIFY(!form->cbAutostart->isChecked());
        form->cbAutostart->setChecked(true);
        form->bOk->click();
        QVERIFY(GetAutostart());
#ifndef Q_OS_WIN  // there the Run value, which the platform test reads
        // On other platforms the entry is a desktop file under the configuration home set in init.
        QVERIFY(QFile::exists(temp->path() + "/config/autostart/Tallowquince.desktop"));
#endif
        auto again = open();
        QVERIFY(again->cbAutostart->isChecked());
        again->cbAutostart->setChecked(false);
        again->bCancel->click();
        QVERIFY(GetAutostart());  // Cancel writes nothing
        auto off = open();
        off->cbAutostart->setChecked(false);
        off->bOk->click();
        QVERIFY(!GetAutostart());
    }

    void linksOpenTheDownloadPages() {
        QStringList opened;
        // The opener is replaced to record the URLs instead of opening them, and put back before
        // the comparison.
        const UrlOpener previous = SetUrlOpener([&](const QString& url) { opened << url; });
        auto form = open();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The two link labels are clicked in order, skins first, then translations.
        QTest::mouseClick(form->Label7, Qt::LeftButton);
        QTest::mouseClick(form->Label4, Qt::LeftButton);
        SetUrlOpener(previous);
        QCOMPARE(
            opened,
            QStringList({ProductSite() + u"/tallowquince/index.php?page=download-skins"_s,
                         ProductSite() + u"/tallowquince/index.php?page=download-translations"_s}));
        form->bCancel->click();
    }
};

// Runs every private slot as a test, with init before and cleanup after each one.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
