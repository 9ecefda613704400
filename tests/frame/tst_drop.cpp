/*
 * Tests what the photo frame window does with files dragged onto it. It covers how a drop is
 * classified, when the frame refuses one, and what each accepted drop changes: a photo shown
 * alone, a folder as the photo source, a skin package or locale file installed and selected, and
 * errors reported with the options dialog's or command line's wording. Each test gets a fresh
 * temporary directory; init points the global folders and settings file into it, copies in the
 * bundled Walnut skin and shows a form with Walnut selected, and cleanup restores the saved
 * globals. Drags are simulated by sending enter and drop events straight to the form.
 */
#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "frame/FrameDrop.h"
#include "frame/PhotoFormUnit.h"
#include "i18n/TranslationsUnit.h"
#include "photos/FilesUnit.h"
#include "skins/SkinPackage.h"
#include "skins/SkinTestSupport.h"
#include "skins/SkinsUnit.h"
#include "support/ImageSupport.h"
#include "support/NoCommands.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// Lets QTest data columns and QFETCH carry DropKind values.
Q_DECLARE_METATYPE(DropKind)

namespace {

// A skin package of the given size with one frame layer.
void WriteSkinPackage(const QString& path, const QString& name, QSize size) {
    // The photo area is inset 20 pixels on every side, so it is 40 smaller in each dimension; 868
    // x 600 gives an area at (20, 20) of 828 x 560.
    const QByteArray xml = Description(
        u"<skinInfo><name>%1</name></skinInfo>\n"
        u"<size width=\"%2\" height=\"%3\"/>\n"
        u"<area x=\"20\" y=\"20\" width=\"%4\" height=\"%5\"/>\n"
        u"<layers><layer file=\"frame.png\"/></layers>"_s.arg(name)
            .arg(size.width())
            .arg(size.height())
            .arg(size.width() - 40)
            .arg(size.height() - 40));
    // The package holds the description and one solid brown frame layer as large as the whole
    // skin.
    WritePackage(path,
                 {{u"skin.xml"_s, xml},
                  {u"frame.png"_s, EncodeImage(SolidImage(size, QColor(120, 80, 40)), "PNG")}});
}

QList<QUrl> Urls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        // Anything holding "://" stays a URL as written, so a test can drop a web address;
        // everything else becomes a local file URL.
        urls << (path.contains(u"://") ? QUrl(path) : QUrl::fromLocalFile(path));
    }
    return urls;
}

}  // namespace

class TestDrop : public QObject {
    Q_OBJECT

private:
    // Optional so that init can make a new directory for each test and cleanup can delete it by
    // resetting.
    std::optional<QTemporaryDir> temp;
    std::unique_ptr<TSkins> skins;
    std::unique_ptr<TFiles> files;
    NoCommands commands;
    std::unique_ptr<TPhotoForm> form;
    // The global paths as they stood before init, put back by cleanup.
    QString savedSkins, savedLocales, savedTemp, savedShipped, savedSettings;

    // Only valid between init and cleanup, while temp holds a directory.
    QString path(const QString& name) const { return temp->path() + u'/' + name; }

    // What the frame does with a drag over it: whether the pointer offers the drop.
    bool dragEnter(const QList<QUrl>& urls,
                   Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QMimeData mime;
        mime.setUrls(urls);
        // The point lies inside the shown form; the source's allowed actions are passed in so a
        // move-only drag can be tried.
        QDragEnterEvent event(QPoint(150, 150), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &event);
        // A drop counts as offered only when the frame accepts it as a copy; accepting it as a
        // move counts as a refusal.
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }
    // The drop that ends the drag: whether the frame takes it. The toolkit hands it to the
    // widget that took the drag's enter. What a taken drop opens follows in the event loop.
    bool releaseDrop(const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDropEvent event(QPointF(150, 150), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form.get(), &event);
        const bool accepted = event.isAccepted() && event.dropAction() == Qt::CopyAction;
        // The result is read before the wait, and the wait lets whatever the accepted drop started
        // run before the caller checks settings or messages.
        QTest::qWait(50);
        return accepted;
    }
    // The release is sent only when the enter was offered, as a real drag would only then deliver
    // it.
    bool drop(const QList<QUrl>& urls) { return dragEnter(urls) && releaseDrop(urls); }

private slots:
    // The globals are redirected before TSkins, TFiles and the form are built, so all of them read
    // the temporary folders.
    void init() {
        temp.emplace();
        savedSkins = SkinsFolder;
        savedLocales = LocalesFolder;
        savedTemp = TempFolder;
        savedShipped = ShippedDataFolder;
        savedSettings = SettingsFile;
        SkinsFolder = path(u"Skins/"_s);
        LocalesFolder = path(u"Locales/"_s);
        TempFolder = path(u"TQTemp/"_s);
        ShippedDataFolder = QStringLiteral(TQ_DIST_DIR "/");
        SettingsFile = path(u"Tallowquince.TQSettings"_s);
        for (const QString& folder : {SkinsFolder, LocalesFolder, TempFolder}) {
            QDir().mkpath(folder);
        }
        // Walnut is the only skin in the skins folder, so installing one more leaves two in the
        // list.
        QFile::copy(QStringLiteral(TQ_DIST_DIR "/Skins/Walnut.TQSkin"),
                    SkinsFolder + "Walnut.TQSkin");
        // Settings start from defaults, showing the sample file from the shipped data folder.
        Settings = TSettings{};
        Settings.file = TFiles::SampleFile();
        Settings.folder = ShippedDataFolder;
        SelectLocale(DefaultLocaleName);
        skins = std::make_unique<TSkins>();
        files = std::make_unique<TFiles>();
        form = std::make_unique<TPhotoForm>(*skins, *files, commands, MenuImages{});
        form->SetSkinByName(u"Walnut"_s);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // The form goes first, before the globals it reads are restored and its folders are deleted.
    void cleanup() {
        form.reset();
        SelectLocale(DefaultLocaleName);
        Settings = TSettings{};
        SkinsFolder = savedSkins;
        LocalesFolder = savedLocales;
        TempFolder = savedTemp;
        ShippedDataFolder = savedShipped;
        SettingsFile = savedSettings;
        temp.reset();
    }

    // Classification goes by extension without regard to case, and by whether the path is a file
    // or a folder: a folder named like a package is a folder, PNG is not a photo, and a missing
    // file, two files, a web address or nothing mean nothing.
    void whatADropMeans_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<DropKind>("kind");
        QTest::newRow("a photo") << QStringList{u"photo.jpg"_s} << DropKind::Photo;
        QTest::newRow("a photo, extension in capitals")
            << QStringList{u"HOLIDAY.JPEG"_s} << DropKind::Photo;
        QTest::newRow("a bitmap") << QStringList{u"old.bmp"_s} << DropKind::Photo;
        QTest::newRow("a folder") << QStringList{u"photos"_s} << DropKind::Folder;
        QTest::newRow("a folder named like a package")
            << QStringList{u"odd.TQSkin"_s} << DropKind::Folder;
        QTest::newRow("a skin package") << QStringList{u"Oak.TQSkin"_s} << DropKind::Skin;
        QTest::newRow("a skin package in small letters")
            << QStringList{u"oak.tqskin"_s} << DropKind::Skin;
        QTest::newRow("a locale file") << QStringList{u"Deutsch.TQLocale"_s} << DropKind::Locale;
        QTest::newRow("a text file") << QStringList{u"notes.txt"_s} << DropKind::None;
        QTest::newRow("a PNG, which the photo folder does not show either")
            << QStringList{u"drawing.png"_s} << DropKind::None;
        QTest::newRow("a file without extension") << QStringList{u"README"_s} << DropKind::None;
        QTest::newRow("a file that is gone") << QStringList{u"gone.jpg"_s} << DropKind::None;
        QTest::newRow("two photos")
            << QStringList{u"photo.jpg"_s, u"HOLIDAY.JPEG"_s} << DropKind::None;
        QTest::newRow("a web address")
            << QStringList{u"https://example.org/photo.jpg"_s} << DropKind::None;
        QTest::newRow("nothing") << QStringList{} << DropKind::None;
    }
    void whatADropMeans() {
        QFETCH(QStringList, dropped);
        QFETCH(DropKind, kind);
        // Every file holds the same placeholder bytes, so only name and kind decide the result;
        // gone.jpg is never written.
        for (const QString& name :
             {u"photo.jpg"_s, u"HOLIDAY.JPEG"_s, u"old.bmp"_s, u"Oak.TQSkin"_s, u"oak.tqskin"_s,
              u"Deutsch.TQLocale"_s, u"notes.txt"_s, u"drawing.png"_s, u"README"_s}) {
            WriteFile(path(name), "content");
        }
        QDir().mkpath(path(u"photos"_s));
        QDir().mkpath(path(u"odd.TQSkin"_s));
        QStringList paths;
        for (const QString& name : dropped) {
            paths << (name.contains(u"://") ? name : path(name));
        }
        const DroppedItem item = ClassifyDrop(Urls(paths));
        QCOMPARE(item.kind, kind);
        // A meaningful drop names its first path with the system's separators; a meaningless one
        // names nothing.
        QCOMPARE(item.path,
                 kind == DropKind::None ? QString() : QDir::toNativeSeparators(paths.front()));
        // The frame offers the drop exactly when it means something.
        QCOMPARE(dragEnter(Urls(paths)), kind != DropKind::None);
    }

    void refusedWhileLockedOrAModalDialogIsOpenOrOnlyToMove_data() {
        // 0 locks the frame, 1 opens a modal dialog, and 2 offers the drag only as a move.
        QTest::addColumn<int>("state");
        QTest::newRow("locked") << 0;
        QTest::newRow("a modal dialog open") << 1;
        QTest::newRow("the source only moves") << 2;
    }
    void refusedWhileLockedOrAModalDialogIsOpenOrOnlyToMove() {
        QFETCH(int, state);
        WriteFile(path(u"photo.jpg"_s),
                  EncodeImage(SolidImage({64, 48}, QColor(30, 90, 160)), "JPG"));
        const QList<QUrl> urls = Urls({path(u"photo.jpg"_s)});
        // The same drag is offered first, so the refusal below comes from the state alone.
        QVERIFY(dragEnter(urls));
        // Declared for every state but shown only for state 1; it closes when the test ends.
        QDialog dialog;
        Settings.locked = state == 0;
        if (state == 1) {
            dialog.setModal(true);
            dialog.show();
            QVERIFY(QApplication::activeModalWidget());
        }
        const Qt::DropActions actions =
            state == 2 ? Qt::DropActions(Qt::MoveAction) : Qt::CopyAction | Qt::MoveAction;
        QVERIFY(!dragEnter(urls, actions));
        // The release is only tried for the lock and the dialog, which can begin after a drag was
        // offered.
        if (state != 2) {
            // Dropped anyway (the state changed during the drag): nothing happens.
            QVERIFY(!releaseDrop(urls));
            // The shown file is still the sample, so the refused drop changed nothing.
            QCOMPARE(Settings.file, TFiles::SampleFile());
        }
    }

    void aPhotoIsShownAlone() {
        WriteFile(path(u"photo.jpg"_s),
                  EncodeImage(SolidImage({64, 48}, QColor(30, 90, 160)), "JPG"));
        // Folder mode and a running timer beforehand show that the drop itself switches to one
        // file and stops the timer.
        Settings.modefile = false;
        form->RenderTimer->start(60000);
        QVERIFY(drop(Urls({path(u"photo.jpg"_s)})));
        QCOMPARE(Settings.file, QDir::toNativeSeparators(path(u"photo.jpg"_s)));
        QVERIFY(Settings.modefile);
        QVERIFY(!form->RenderTimer->isActive());
        // The photo area shows its blue.
        const QImage& canvas = form->PresentedCanvas();
        const QRgb middle = canvas.pixel(canvas.width() / 2, canvas.height() / 2);
        // The photo was solid (30, 90, 160); the bounds leave room for JPEG loss.
        QVERIFY2(qBlue(middle) > 140 && qRed(middle) < 60, qPrintable(QString::number(middle, 16)));
    }

    void aFolderBecomesThePhotoSource() {
        WriteFile(path(u"photos/a.jpg"_s),
                  EncodeImage(SolidImage({64, 48}, QColor(30, 90, 160)), "JPG"));
        WriteFile(path(u"photos/b.jpg"_s),
                  EncodeImage(SolidImage({48, 64}, QColor(30, 90, 160)), "JPG"));
        // The interval is in minutes: 5 becomes 5 * 60000 = 300000 ms on the timer.
        Settings.changeinterval = 5;
        QVERIFY(drop(Urls({path(u"photos"_s)})));
        // The stored folder ends in a separator and uses the system's separators.
        QCOMPARE(Settings.folder, QDir::toNativeSeparators(path(u"photos/"_s)));
        QVERIFY(!Settings.modefile);
        QVERIFY(form->RenderTimer->isActive());
        QCOMPARE(form->RenderTimer->interval(), 5 * 60000);
        QCOMPARE(files->OrderedList.size(), size_t(2));
    }

    // A folder without photos says what the options dialog's OK says for it.
    void aFolderWithoutPhotosGivesTheMessageOfTheOptions() {
        // The expected message comes from rebuilding a file list over the empty folder directly,
        // and the folder is reset before the drop is tried.
        QDir().mkpath(path(u"empty"_s));
        MessageRecorder expected;
        Settings.folder = path(u"empty/"_s);
        TFiles().Rebuild();
        QCOMPARE(expected.messages.size(), 1);
        Settings.folder = ShippedDataFolder;

        MessageRecorder recorder;
        QVERIFY(drop(Urls({path(u"empty"_s)})));
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].text, expected.messages[0].text);
        QCOMPARE(recorder.messages[0].kind, expected.messages[0].kind);
    }

    void aPathWithALineBreakIsRefusedWithTheMessageOfTheOptions() {
#ifdef Q_OS_WIN
        // The test ends here on Windows.
        QSKIP("Windows file names hold no line breaks");
#endif
        const QString odd = path(u"line\nbreak.jpg"_s);
        WriteFile(odd, EncodeImage(SolidImage({64, 48}, QColor(30, 90, 160)), "JPG"));
        MessageRecorder recorder;
        QVERIFY(drop(Urls({odd})));
        QCOMPARE(recorder.messages.size(), 1);
        // Only the start of the message is compared.
        QVERIFY(recorder.messages[0].text.startsWith(u"The path contains a line break"_s));
        QCOMPARE(Settings.file, TFiles::SampleFile());
    }

    // The package is installed as the command line installs it, then selected with the
    // options dialog's size compensation: the frame keeps its size on the screen.
    void aSkinPackageIsInstalledAndSelected() {
        // Walnut is 434 x 344; this one's larger side is twice as long.
        const QString package = path(u"incoming/Big Oak.tqskin"_s);
        QDir().mkpath(path(u"incoming"_s));
        WriteSkinPackage(package, u"Big Oak"_s, {868, 600});
        // Walnut's larger side is 434 and Big Oak's is 868, twice as long, so the scale is halved
        // from 0.5 to 0.25.
        form->scale = 0.5;
        MessageRecorder recorder;
        QVERIFY(drop(Urls({package})));
        QCOMPARE(recorder.messages.size(), 0);
        // The package is copied under its own file name, keeping its small letters, byte for byte.
        QCOMPARE(ReadFile(SkinsFolder + u"Big Oak.tqskin"_s), ReadFile(package));
        QCOMPARE(form->GetSkinName(), u"Big Oak"_s);
        QCOMPARE(form->scale, 0.25);
        QCOMPARE(form->size(), QSize(308, 308));
        // Walnut plus Big Oak.
        QCOMPARE(skins->SkinList().size(), size_t(2));
    }

    void aDamagedSkinPackageIsNeitherInstalledNorSelected() {
        const QString package = path(u"Broken.TQSkin"_s);
        WriteFile(package, "not a ZIP archive");
        // A drop names its file with the system's separators.
        const QString expected = ErrorText([&] { LoadSkin(QDir::toNativeSeparators(package)); });
        MessageRecorder recorder;
        QVERIFY(drop(Urls({package})));
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Error);
        QCOMPARE(recorder.messages[0].text, expected);
        // Nothing is copied, and the skin and scale stay as init and earlier tests left them.
        QVERIFY(!QFile::exists(SkinsFolder + u"Broken.TQSkin"_s));
        QCOMPARE(form->GetSkinName(), u"Walnut"_s);
        QCOMPARE(form->scale, 0.5);
    }

    // An installation that fails reports what the command line's installation reports.
    void aFailedInstallationGivesTheMessageOfTheCommandLine() {
        const QString package = path(u"Oak.TQSkin"_s);
        WriteSkinPackage(package, u"Oak"_s, {434, 344});
        // A folder with the package's name already in the skins folder blocks the copy.
        QDir().mkpath(SkinsFolder + u"Oak.TQSkin/inside"_s);  // in the copy's way
        MessageRecorder expected;
        // Installation is run as from the command line, with the program name first and the
        // package path after it, to record its error message.
        QVERIFY(InstallPackage({u"tallowquince"_s, QDir::toNativeSeparators(package)}));
        QCOMPARE(expected.messages.size(), 1);
        QCOMPARE(expected.messages[0].kind, MessageKind::Error);

        MessageRecorder recorder;
        QVERIFY(drop(Urls({package})));
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages[0].kind, MessageKind::Error);
        QCOMPARE(recorder.messages[0].text, expected.messages[0].text);
        QCOMPARE(form->GetSkinName(), u"Walnut"_s);
    }

    void aLocaleFileIsInstalledAndSelected() {
        const QString file = path(u"incoming/Deutsch.TQLocale"_s);
        // A locale file as lines of key and text with CRLF endings; key 4 is given a German text.
        WriteFile(file, "LOCALE_NAME=Deutsch\r\n4=Tallowquince beenden\r\n");
        MessageRecorder recorder;
        QVERIFY(drop(Urls({file})));
        QCOMPARE(recorder.messages.size(), 0);
        QCOMPARE(ReadFile(LocalesFolder + u"Deutsch.TQLocale"_s), ReadFile(file));
        // The locale is stored by file name, and the new texts take effect at once; cleanup
        // selects the default locale again.
        QCOMPARE(Settings.locale, u"Deutsch.TQLocale"_s);
        QCOMPARE(GetText(4), u"Tallowquince beenden"_s);
    }
};

// The form is shown, so the test needs a full widget application.
QTEST_MAIN(TestDrop)
#include "tst_drop.moc"
