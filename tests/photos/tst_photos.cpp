#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "photos/FilesUnit.h"
#include "support/ImageSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QDirIterator>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// The same numbers for every TFiles made with the same seed.
RandomSource SeededRandom(unsigned seed) {
    auto generator = std::make_shared<std::mt19937>(seed);
    return [generator](int k) {
        return k <= 0 ? 0 : std::uniform_int_distribution<int>(0, k - 1)(*generator);
    };
}

// A wait for the worker or the file system's notices: bounded, never a measure of speed.
#ifdef Q_OS_WIN
constexpr int Patience = 20000;  // Wine's file system, polled, on a busy machine
#else
constexpr int Patience = 10000;
#endif

}  // namespace

class TestPhotos : public QObject {
    Q_OBJECT

private:
    // Each test gets a fresh folder, the settings of folder mode and a program folder with
    // the sample photo; the globals are restored afterwards.
    std::unique_ptr<QTemporaryDir> dir;
    TSettings savedSettings;
    QString savedShippedFolder;

    QString root() const { return dir->path() + QLatin1Char('/'); }
    QString photos() const { return root() + QStringLiteral("photos/"); }

    void writePhoto(const QString& relative, const QSize& size = {30, 20}, int exif = 0) {
        WriteImage(photos() + relative, QuadrantImage(size), exif);
    }
    // The listed paths with "/" for the separators the scan adds (the system's).
    static QStringList Paths(const std::vector<PhotoEntry>& list) {
        QStringList paths;
        for (const PhotoEntry& e : list) {
            paths << QDir::fromNativeSeparators(e.path);
        }
        return paths;
    }
    // A list built from the given photo names without scanning, in this order.
    void setList(TFiles& files, const QStringList& names) {
        files.OrderedList.clear();
        for (const QString& name : names) {
            files.OrderedList.push_back({photos() + name, 0});
        }
        files.ShuffledList = files.OrderedList;
        files.CurrentIndex = 0;
    }

    // Empty folders only, so that the scan walks them all without reaching the photo limit.
    void makeBigTree(const QString& top) {
        for (int i = 0; i < 60; ++i) {
            for (int j = 0; j < 50; ++j) {
                QVERIFY(QDir().mkpath(top + QString("%1/%2").arg(i).arg(j)));
            }
        }
    }
    // Folder times an hour old, so that only a real change gives a folder a new one.
    void ageFolders() {
#ifdef Q_OS_WIN
        return;  // Windows' C library sets no folder's time; the first comparison is then unsure
#endif
        QStringList folders{photos().chopped(1)};  // Windows reads no folder ending in "/"
        QDirIterator below(photos(), QDir::Dirs | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (below.hasNext()) {
            folders << below.next();
        }
        for (const QString& folder : folders) {
            const std::filesystem::path path(folder.toStdU16String());
            std::error_code error;
            std::filesystem::last_write_time(
                path, std::filesystem::last_write_time(path) - std::chrono::hours(1), error);
            QVERIFY2(!error, qPrintable(folder));
        }
    }
    // The one error box of a folder without photos, and a list that answers the sample.
    static void ReportedNoPhotos(const MessageRecorder& messages, TFiles& files) {
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].kind, MessageKind::Error);
        QCOMPARE(messages.messages[0].text,
                 QStringLiteral("There are not images in Selected Folder:\r\n"));
        QVERIFY(files.OrderedList.empty());
        QVERIFY(files.ShuffledList.empty());
        QCOMPARE(files.NextPhoto(1, 'H'), TFiles::SampleFile());
    }
    static QString NameOf(const PhotoEntry& entry) {
        return QDir::fromNativeSeparators(entry.path).section(QLatin1Char('/'), -1);
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        savedSettings = Settings;
        savedShippedFolder = ShippedDataFolder;
        ShippedDataFolder = root() + QStringLiteral("program/");
        WriteImage(ShippedDataFolder + QStringLiteral("sample.jpg"), QuadrantImage({8, 8}));
        QVERIFY(QDir().mkpath(photos()));
        Settings.modefile = false;
        Settings.folder = photos();
        Settings.subfolders = true;
        Settings.random = false;
        Settings.skip = false;
    }
    void cleanup() {
        Settings = savedSettings;
        ShippedDataFolder = savedShippedFolder;
        dir.reset();
    }

    void isPhotoFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("photo");
        QTest::newRow("jpg") << "a.jpg" << true;
        QTest::newRow("JPEG in capitals") << "PHOTO.JPEG" << true;
        QTest::newRow("mixed case jpeg") << "Photo.jpeg" << true;
        QTest::newRow("BMP") << "PHOTO.BMP" << true;
        QTest::newRow("HEIC from a phone") << "IMG_0001.HEIC" << true;
        QTest::newRow("heif") << "a.heif" << true;
        QTest::newRow("avif") << "a.avif" << true;
        QTest::newRow("WebP in mixed case") << "a.WebP" << true;
        QTest::newRow("png") << "a.png" << false;
        QTest::newRow("gif") << "a.gif" << false;
        QTest::newRow("no extension") << "jpg" << false;
        QTest::newRow("extension of an earlier part") << "a.jpg.txt" << false;
        QTest::newRow("dotted folder part only") << "x.jpg/readme" << false;
        QTest::newRow("non-ASCII case is not folded") << "a.\u0130PG" << false;
    }
    void isPhotoFile() {
        QFETCH(QString, name);
        QFETCH(bool, photo);
        QCOMPARE(TFiles::IsPhotoFile(name), photo);
    }

    void scanListsPhotosDepthFirst() {
        writePhoto("Photo.jpeg");
        writePhoto("PHOTO.BMP");
        writePhoto("c.JpG");
        WriteFile(photos() + "a.png", EncodeImage(QuadrantImage({4, 4}), "PNG"));
        WriteFile(photos() + "b.gif", "GIF89a");
        WriteFile(photos() + ".hidden.jpg", "not decoded by the scan");
        WriteFile(photos() + "IMG_0001.HEIC", "not decoded by the scan");
        WriteFile(photos() + "web.webp", "not decoded by the scan");
        writePhoto("sub/d.jpg");
        writePhoto("sub/e.jpg");
        writePhoto("sub/deeper/f.jpg");
        writePhoto("other/g.jpg");

        MessageRecorder messages;
        TFiles files;
        files.Rebuild();
        QVERIFY(messages.messages.isEmpty());
        const QStringList paths = Paths(files.OrderedList);
        const QStringList expected{"Photo.jpeg",       "PHOTO.BMP",  "c.JpG",     ".hidden.jpg",
                                   "IMG_0001.HEIC",    "web.webp",   "sub/d.jpg", "sub/e.jpg",
                                   "sub/deeper/f.jpg", "other/g.jpg"};
        QCOMPARE(paths.size(), expected.size());
        for (const QString& name : expected) {
            QVERIFY2(paths.contains(photos() + name), qPrintable(name));
        }
        // A sub-folder's photos stand together where the sub-folder was met.
        qsizetype first = 0;
        while (first < paths.size() && !paths[first].contains("/sub/")) {
            ++first;
        }
        QVERIFY(first + 3 <= paths.size());
        for (qsizetype i = 0; i < 3; ++i) {
            QVERIFY(paths[first + i].contains("/sub/"));
        }
        QCOMPARE(files.CurrentIndex, 0);
        QCOMPARE(files.ShuffledList.size(), files.OrderedList.size());
    }

    void subfoldersOffIgnoresPhotosBelow() {
        writePhoto("sub/a.jpg");
        writePhoto("sub/b.jpg");
        Settings.subfolders = false;
        MessageRecorder messages;
        TFiles files;
        files.Rebuild();
        ReportedNoPhotos(messages, files);
    }

    void missingFolderReportsNoPhotos() {
        Settings.folder = root() + "gone";
        MessageRecorder messages;
        TFiles files;
        files.Rebuild();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(files.NextPhoto(0, 'H'), TFiles::SampleFile());
    }

    void symbolicLinkLoopEnds() {
#ifndef Q_OS_UNIX
        QSKIP("QFile::link makes shortcut files on Windows");
#else
        writePhoto("a.jpg");
        writePhoto("real/b.jpg");
        QVERIFY(QFile::link(photos(), photos() + "real/up"));
        QVERIFY(QFile::link(photos() + "real", photos() + "alias"));
        TFiles files;
        files.Rebuild();
        QStringList names;
        for (const QString& path : Paths(files.OrderedList)) {
            names << QFileInfo(path).fileName();
        }
        names.sort();
        QCOMPARE(names, (QStringList{"a.jpg", "b.jpg"}));
#endif
    }

    void fiveThousandPhotosGiveOneThousandAndOne() {
        for (int i = 0; i < 5000; ++i) {
            QFile f(photos() + QString("p%1.jpg").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TFiles files;
        files.Rebuild();
        QCOMPARE(files.OrderedList.size(), size_t(TFiles::SoftLimit + 1));
        QCOMPARE(files.ShuffledList.size(), size_t(TFiles::SoftLimit + 1));
    }

    void limitEndsEachEnclosingFolderAtItsNextPhoto() {
        for (int i = 0; i < 1001; ++i) {
            QFile f(photos() + QString("deep/p%1.jpg").arg(i));
            QVERIFY(QDir().mkpath(photos() + "deep") && f.open(QIODevice::WriteOnly));
        }
        writePhoto("x1.jpg");
        writePhoto("x2.jpg");
        TFiles files;
        files.Rebuild();
        // The deep folder alone fills the list to 1001; at most one photo of the top folder
        // follows it, since that photo ends the top folder's enumeration.
        QVERIFY(files.OrderedList.size() >= 1001);
        QVERIFY(files.OrderedList.size() <= 1002);
    }

    void steppingWrapsBothWays() {
        writePhoto("a.jpg");
        writePhoto("b.jpg");
        writePhoto("c.jpg");
        TFiles files;
        setList(files, {"a.jpg", "b.jpg", "c.jpg"});
        QCOMPARE(files.NextPhoto(1, 'H'), photos() + "b.jpg");
        QCOMPARE(files.NextPhoto(1, 'H'), photos() + "c.jpg");
        QCOMPARE(files.NextPhoto(1, 'H'), photos() + "a.jpg");
        QCOMPARE(files.CurrentIndex, 0);
        QCOMPARE(files.NextPhoto(-1, 'H'), photos() + "c.jpg");
        QCOMPARE(files.CurrentIndex, 2);
        QCOMPARE(files.NextPhoto(0, 'H'), photos() + "c.jpg");
    }

    void onePhotoAnswersItself_data() {
        QTest::addColumn<bool>("skip");
        QTest::newRow("without skipping") << false;
        QTest::newRow("skipping, wrong orientation") << true;
    }
    void onePhotoAnswersItself() {
        QFETCH(bool, skip);
        writePhoto("only.jpg", {30, 20});
        Settings.skip = skip;
        TFiles files;
        files.Rebuild();
        for (int step : {1, 1, -1, 0, -1}) {
            QCOMPARE(files.NextPhoto(step, 'V'), photos() + "only.jpg");
            QCOMPARE(files.CurrentIndex, 0);
        }
    }

    void skippingPassesOtherOrientations() {
        writePhoto("h1.jpg", {30, 20});
        writePhoto("v1.jpg", {20, 30});
        writePhoto("v2.jpg", {30, 20}, 6);                  // stored wide, shown tall
        writePhoto("h2.jpg", {20, 20});                     // square counts as landscape
        WriteFile(photos() + "broken.jpg", "not a photo");  // unreadable counts as landscape
        Settings.skip = true;
        TFiles files;
        setList(files, {"h1.jpg", "v1.jpg", "v2.jpg", "h2.jpg", "broken.jpg"});

        QCOMPARE(files.NextPhoto(1, 'H'), photos() + "h2.jpg");
        QCOMPARE(files.NextPhoto(1, 'H'), photos() + "broken.jpg");
        QCOMPARE(files.NextPhoto(1, 'H'), photos() + "h1.jpg");
        QCOMPARE(files.NextPhoto(-1, 'V'), photos() + "v2.jpg");
        QCOMPARE(files.NextPhoto(-1, 'V'), photos() + "v1.jpg");
        // Step 0 answers the current photo whatever it shows.
        QCOMPARE(files.NextPhoto(0, 'H'), photos() + "v1.jpg");
        const std::string letters{
            files.OrderedList[0].orientation, files.OrderedList[1].orientation,
            files.OrderedList[2].orientation, files.OrderedList[3].orientation,
            files.OrderedList[4].orientation};
        QCOMPARE(letters, std::string("HVVHH"));
        // The shuffled list learns its orientations on its own.
        QCOMPARE(files.ShuffledList[0].orientation, '\0');
    }

    void noPhotoOfTheWantedOrientationKeepsTheCurrent() {
        writePhoto("v1.jpg", {20, 30});
        writePhoto("v2.jpg", {20, 30});
        writePhoto("v3.jpg", {20, 30});
        Settings.skip = true;
        TFiles files;
        setList(files, {"v1.jpg", "v2.jpg", "v3.jpg"});
        files.CurrentIndex = 1;
        QCOMPARE(files.NextPhoto(1, 'H'), photos() + "v2.jpg");
        QCOMPARE(files.CurrentIndex, 1);
        QCOMPARE(files.NextPhoto(-1, 'H'), photos() + "v2.jpg");
        for (const PhotoEntry& e : files.OrderedList) {
            QCOMPARE(e.orientation, 'V');
        }
    }

    void fileOrientation_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("turn");
        QTest::addColumn<char>("letter");
        QTest::newRow("landscape") << "o.jpg" << QSize(40, 30) << 0 << 'H';
        QTest::newRow("portrait") << "o.jpg" << QSize(30, 40) << 0 << 'V';
        QTest::newRow("square") << "o.jpg" << QSize(30, 30) << 0 << 'H';
        QTest::newRow("stored landscape, turned by EXIF") << "o.jpg" << QSize(40, 30) << 8 << 'V';
        QTest::newRow("stored portrait, turned by EXIF") << "o.jpg" << QSize(30, 40) << 6 << 'H';
        QTest::newRow("stored landscape, turned half by EXIF")
            << "o.jpg" << QSize(40, 30) << 3 << 'H';
        QTest::newRow("WebP, turned by EXIF") << "o.webp" << QSize(40, 30) << 6 << 'V';
        QTest::newRow("HEIC portrait") << "o.heic" << QSize(30, 40) << 0 << 'V';
        QTest::newRow("HEIC stored landscape, turned by the container")
            << "o.heic" << QSize(40, 30) << 6 << 'V';
        QTest::newRow("AVIF stored portrait, turned by the container")
            << "o.avif" << QSize(30, 40) << 8 << 'H';
    }
    void fileOrientation() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, turn);
        QFETCH(char, letter);
        SKIP_UNLESS_WRITABLE(name);
        writePhoto(name, size, turn);
        QCOMPARE(TFiles::FileOrientation(photos() + name), letter);
    }

    void undecodableFilesCountAsLandscape() {
        WriteFile(photos() + "text.jpg", "no image");
        WriteFile(photos() + "empty.jpg", "");
        QCOMPARE(TFiles::FileOrientation(photos() + "text.jpg"), 'H');
        QCOMPARE(TFiles::FileOrientation(photos() + "empty.jpg"), 'H');
        QCOMPARE(TFiles::FileOrientation(photos() + "missing.jpg"), 'H');
    }

    void singleFileModeAnswersTheFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing file") << "single.jpg" << true;
        QTest::newRow("missing file") << "gone.jpg" << false;
        QTest::newRow("empty setting") << "" << false;
        QTest::newRow("a folder") << "folder" << false;
#ifdef Q_OS_UNIX
        QTest::newRow("a named pipe") << "pipe.jpg" << false;
#endif
    }
    void singleFileModeAnswersTheFile() {
        QFETCH(QString, file);
        QFETCH(bool, exists);
        writePhoto("single.jpg");
        QDir().mkpath(photos() + "folder");
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(photos() + "pipe.jpg").constData(), 0600), 0);
#endif
        writePhoto("listed.jpg");
        TFiles files;
        files.Rebuild();
        Settings.modefile = true;
        Settings.file = file.isEmpty() ? QString() : photos() + file;
        const QString expected = exists ? photos() + file : TFiles::SampleFile();
        for (int step : {1, -1, 0}) {
            QCOMPARE(files.NextPhoto(step, 'H'), expected);
        }
    }

    // Reading a named pipe would wait for a writer for ever, on the user-interface thread.
    void scanListsOnlyRegularFiles() {
#ifndef Q_OS_UNIX
        QSKIP("Named pipes and links are Unix's here");
#else
        writePhoto("a.jpg", {20, 30});
        QCOMPARE(::mkfifo(QFile::encodeName(photos() + "b.jpg").constData(), 0600), 0);
        QVERIFY(QFile::link(photos() + "a.jpg", photos() + "link.jpg"));
        QVERIFY(QFile::link(photos() + "gone.jpg", photos() + "dangling.jpg"));
        TFiles files;
        files.Rebuild();
        QStringList paths = Paths(files.OrderedList);
        paths.sort();
        QCOMPARE(paths, QStringList({photos() + "a.jpg", photos() + "link.jpg"}));
        // With skip on, each listed file's header is read in search of a landscape photo.
        Settings.skip = true;
        QVERIFY(paths.contains(files.NextPhoto(1, 'H')));
#endif
    }

    void deletedPhotoAnswersTheSampleAndStaysListed() {
        writePhoto("a.jpg");
        writePhoto("b.jpg");
        TFiles files;
        setList(files, {"a.jpg", "b.jpg"});
        QVERIFY(QFile::remove(photos() + "b.jpg"));
        QCOMPARE(files.NextPhoto(1, 'H'), TFiles::SampleFile());
        QCOMPARE(files.OrderedList.size(), size_t(2));
        QCOMPARE(files.NextPhoto(1, 'H'), photos() + "a.jpg");
    }

    // The two-pass swap: n swaps of entry 0 with R(n - 1), then n swaps of entry n - 1 with
    // R(n - 1), where R(k) draws from 0..k-1.
    void shuffleFollowsTheTwoPassScheme_data() {
        QTest::addColumn<std::vector<int>>("draws");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("always 0") << std::vector<int>{0, 0, 0, 0, 0, 0}
                                  << QStringList{"c.jpg", "b.jpg", "a.jpg"};
        QTest::newRow("always 1") << std::vector<int>{1, 1, 1, 1, 1, 1}
                                  << QStringList{"b.jpg", "c.jpg", "a.jpg"};
        QTest::newRow("mixed") << std::vector<int>{1, 0, 0, 0, 1, 1}
                               << QStringList{"c.jpg", "a.jpg", "b.jpg"};
        QTest::newRow("out-of-range draws are kept in range")
            << std::vector<int>{7, -3, 7, 9, 9, 9} << QStringList{"a.jpg", "c.jpg", "b.jpg"};
    }
    void shuffleFollowsTheTwoPassScheme() {
        QFETCH(std::vector<int>, draws);
        QFETCH(QStringList, order);
        writePhoto("a.jpg");
        writePhoto("b.jpg");
        writePhoto("c.jpg");
        std::vector<int> asked;
        size_t next = 0;
        TFiles files([&](int k) {
            asked.push_back(k);
            return draws[next++ % draws.size()];
        });
        files.Rebuild();
        // Scan order is the file system's: name the shuffled entries by scan position.
        QStringList scanned;
        for (const PhotoEntry& e : files.OrderedList) {
            scanned << QFileInfo(e.path).fileName();
        }
        const QStringList byPosition{"a.jpg", "b.jpg", "c.jpg"};
        QStringList shuffled;
        for (const PhotoEntry& e : files.ShuffledList) {
            shuffled << byPosition[scanned.indexOf(QFileInfo(e.path).fileName())];
        }
        QCOMPARE(shuffled, order);
        QCOMPARE(asked, (std::vector<int>(6, 2)));
        QCOMPARE(files.CurrentIndex, 0);
    }

    void randomSwitchesListsKeepingTheIndex() {
        writePhoto("a.jpg");
        writePhoto("b.jpg");
        writePhoto("c.jpg");
        TFiles files([](int) { return 0; });
        files.Rebuild();
        QCOMPARE(files.NextPhoto(1, 'H'), files.OrderedList[1].path);
        Settings.random = true;
        QCOMPARE(files.NextPhoto(0, 'H'), files.ShuffledList[1].path);
        QCOMPARE(files.NextPhoto(1, 'H'), files.ShuffledList[2].path);
    }

    void clockSeededShuffleIsAPermutation() {
        for (int i = 0; i < 6; ++i) {
            writePhoto(QString("p%1.jpg").arg(i));
        }
        TFiles files;
        for (int round = 0; round < 5; ++round) {
            files.Rebuild();
            QStringList ordered = Paths(files.OrderedList), shuffled = Paths(files.ShuffledList);
            ordered.sort();
            shuffled.sort();
            QCOMPARE(shuffled, ordered);
            QCOMPARE(files.CurrentIndex, 0);
        }
        const RandomSource random = ClockSeededRandom();
        QCOMPARE(random(0), 0);
        QCOMPARE(random(1), 0);
        for (int i = 0; i < 100; ++i) {
            const int r = random(3);
            QVERIFY(r >= 0 && r < 3);
        }
    }

    void peekAnswersWhatTheStepWould_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<char>("wanted");
        QTest::addColumn<std::vector<int>>("steps");
        const std::vector<int> forward(9, 1), backward(9, -1);
        const std::vector<int> mixed{1, 0, -1, -1, 0, 1, 1, 1, -1, 1, 1, 1, 1, 1};
        QTest::newRow("scan order, forward past the end") << false << false << 'H' << forward;
        QTest::newRow("scan order, backward past the start") << false << false << 'H' << backward;
        QTest::newRow("shuffled, mixed steps") << true << false << 'H' << mixed;
        QTest::newRow("scan order, skipping portraits") << false << true << 'H' << mixed;
        QTest::newRow("shuffled, skipping landscapes") << true << true << 'V' << mixed;
        QTest::newRow("shuffled, skipping portraits backward") << true << true << 'H' << backward;
    }
    void peekAnswersWhatTheStepWould() {
        QFETCH(bool, random);
        QFETCH(bool, skip);
        QFETCH(char, wanted);
        QFETCH(std::vector<int>, steps);
        writePhoto("h1.jpg", {30, 20});
        writePhoto("v1.jpg", {20, 30});
        writePhoto("h2.jpg", {30, 20});
        writePhoto("sub/v2.jpg", {20, 30});
        writePhoto("sub/h3.jpg", {30, 20});
        WriteFile(photos() + "broken.jpg", "not a photo");
        Settings.random = random;
        Settings.skip = skip;
        TFiles peeked(SeededRandom(5)), plain(SeededRandom(5));
        peeked.Rebuild();
        plain.Rebuild();
        QVERIFY(QFile::remove(photos() + "h2.jpg"));  // still listed: answers the sample
        for (int step : steps) {
            const qint32 before = peeked.CurrentIndex;
            const QString peek = peeked.PeekPhoto(step, wanted);
            QCOMPARE(peeked.CurrentIndex, before);
            QCOMPARE(peeked.PeekPhoto(step, wanted), peek);
            const QString next = peeked.NextPhoto(step, wanted);
            QCOMPARE(next, peek);
            QCOMPARE(next, plain.NextPhoto(step, wanted));
            QCOMPARE(peeked.CurrentIndex, plain.CurrentIndex);
        }
    }

    void startRebuildGivesTheListsOfRebuild() {
        for (int i = 0; i < 12; ++i) {
            writePhoto(QString("%1/p%2.jpg").arg(i % 3).arg(i));
        }
        writePhoto("top.jpg");
        MessageRecorder messages;
        TFiles now(SeededRandom(11)), later(SeededRandom(11));
        now.Rebuild();
        QSignalSpy ready(&later, &TFiles::listReady);
        QVERIFY(!later.ListPending());
        later.StartRebuild();
        QVERIFY(later.ListPending());
        // The scan has its own copies of the folder and the options.
        Settings.folder = root() + "gone";
        Settings.subfolders = false;
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Patience);
        QVERIFY(!later.ListPending());
        QCOMPARE(Paths(later.OrderedList), Paths(now.OrderedList));
        QCOMPARE(Paths(later.ShuffledList), Paths(now.ShuffledList));
        QCOMPARE(later.OrderedList.size(), size_t(13));
        QCOMPARE(later.CurrentIndex, 0);
        QVERIFY(messages.messages.isEmpty());
    }

    void startRebuildReportsAFolderWithoutPhotosOnce_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("subfolders");
        QTest::newRow("an empty folder") << "empty" << true;
        QTest::newRow("a missing folder") << "gone" << true;
        QTest::newRow("photos only below, without sub-folders") << "photos" << false;
    }
    void startRebuildReportsAFolderWithoutPhotosOnce() {
        QFETCH(QString, folder);
        QFETCH(bool, subfolders);
        writePhoto("sub/a.jpg");
        QVERIFY(QDir().mkpath(root() + "empty"));
        Settings.folder = root() + folder;
        Settings.subfolders = subfolders;
        MessageRecorder messages;
        TFiles files;
        qsizetype boxesAtSignal = -1;
        connect(&files, &TFiles::listReady, this,
                [&] { boxesAtSignal = messages.messages.size(); });
        files.StartRebuild();
        QVERIFY(messages.messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!files.ListPending(), Patience);
        QCOMPARE(boxesAtSignal, 1);
        ReportedNoPhotos(messages, files);
    }

    void onlyTheNewestRequestIsInstalled() {
        makeBigTree(root() + "big/");
        WriteImage(root() + "big/59/49/deep.jpg", QuadrantImage({8, 8}));
        writePhoto("one/a.jpg");
        writePhoto("two/b.jpg");
        writePhoto("two/c.jpg");
        MessageRecorder messages;
        TFiles files;
        QSignalSpy ready(&files, &TFiles::listReady);
        const auto names = [&] {
            QStringList listed;
            for (const PhotoEntry& entry : files.OrderedList) {
                listed << NameOf(entry);
            }
            listed.sort();
            return listed;
        };

        Settings.folder = root() + "big";
        files.StartRebuild();
        Settings.folder = photos() + "two";
        files.StartRebuild();
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Patience);
        QCOMPARE(names(), QStringList({"b.jpg", "c.jpg"}));

        // A synchronous rebuild ends a started one too.
        Settings.folder = root() + "big";
        files.StartRebuild();
        Settings.folder = photos() + "one";
        files.Rebuild();
        QVERIFY(!files.ListPending());
        QCOMPARE(names(), QStringList({"a.jpg"}));
        Settings.folder = photos() + "two";
        files.StartRebuild();
        QTRY_VERIFY_WITH_TIMEOUT(!files.ListPending(), Patience);
        QCOMPARE(ready.count(), 2);
        QCOMPARE(names(), QStringList({"b.jpg", "c.jpg"}));
        QVERIFY(messages.messages.isEmpty());
    }

    void destroyingTheListEndsItsScanAndItsFollowing() {
        makeBigTree(root() + "big/");
        writePhoto("a.jpg");
        MessageRecorder messages;
        Settings.folder = root() + "big";
        auto files = std::make_unique<TFiles>();
        files->StartRebuild();
        QVERIFY(files->ListPending());
        files.reset();
        Settings.folder = photos();
        files = std::make_unique<TFiles>();
        files->Rebuild();
        files->StartRescan();
        files.reset();
        // Nothing of theirs arrives later: the big tree, which holds no photo, would be reported.
        QCoreApplication::processEvents();
        QVERIFY(messages.messages.isEmpty());
    }

    // Rows name the current photo, or "" for the last of the active list; "current" among the
    // removed ones is the current photo.
    void rescanMergesKeepingTheCurrentPhoto_data() {
        QTest::addColumn<bool>("random");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("atFront");
        QTest::newRow("scan order, a photo added")
            << false << QStringList{"n1.jpg"} << QStringList{} << "c.jpg" << true;
        QTest::newRow("scan order, photos added in a new sub-folder")
            << false << QStringList{"sub/n1.jpg", "sub/n2.jpg"} << QStringList{} << "c.jpg"
            << false;
        QTest::newRow("shuffled, photos added")
            << true << QStringList{"n1.jpg", "n2.jpg"} << QStringList{} << "d.jpg" << true;
        QTest::newRow("shuffled, a photo added, others removed")
            << true << QStringList{"n1.jpg"} << QStringList{"a.jpg", "f.jpg"} << "c.jpg" << false;
        QTest::newRow("scan order, the current photo removed")
            << false << QStringList{} << QStringList{"c.jpg", "e.jpg"} << "c.jpg" << true;
        QTest::newRow("shuffled, the current photo removed, one added")
            << true << QStringList{"n1.jpg"} << QStringList{"c.jpg"} << "c.jpg" << true;
        QTest::newRow("scan order, the last photo current and removed")
            << false << QStringList{} << QStringList{"current", "b.jpg"} << "" << true;
        QTest::newRow("shuffled, the last photo current and removed")
            << true << QStringList{} << QStringList{"current"} << "" << true;
    }
    void rescanMergesKeepingTheCurrentPhoto() {
        QFETCH(bool, random);
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        QFETCH(QString, current);
        QFETCH(bool, atFront);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}) {
            writePhoto(name);
        }
        Settings.random = random;
        bool scripted = false;
        const RandomSource seeded = SeededRandom(3);
        TFiles files([&](int k) { return scripted ? (atFront ? 0 : k - 1) : seeded(k); });
        files.Rebuild();
        // Marks that tell each list's cached orientations apart.
        for (PhotoEntry& entry : files.OrderedList) {
            entry.orientation = 'V';
        }
        for (PhotoEntry& entry : files.ShuffledList) {
            entry.orientation = 'H';
        }
        const std::vector<PhotoEntry>& active = random ? files.ShuffledList : files.OrderedList;
        files.CurrentIndex = int(active.size()) - 1;
        for (size_t i = 0; i < active.size(); ++i) {
            if (NameOf(active[i]) == current) {
                files.CurrentIndex = int(i);
            }
        }
        const qint32 indexBefore = files.CurrentIndex;
        const QString currentPath = active[size_t(indexBefore)].path;
        QStringList gone;
        for (const QString& name : removed) {
            gone << (name == "current" ? QDir::fromNativeSeparators(currentPath) : photos() + name);
            QVERIFY(QFile::remove(gone.last()));
        }
        QStringList survivors = Paths(files.ShuffledList);
        for (const QString& path : gone) {
            survivors.removeAll(path);
        }
        QStringList addedPaths;
        for (const QString& name : added) {
            writePhoto(name);
            addedPaths << photos() + name;
        }
        addedPaths.sort();

        scripted = true;
        MessageRecorder messages;
        QSignalSpy changed(&files, &TFiles::listChanged);
        files.StartRescan();
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, Patience);

        TFiles fresh;
        fresh.Rebuild();
        QCOMPARE(Paths(files.OrderedList), Paths(fresh.OrderedList));
        for (const PhotoEntry& entry : files.OrderedList) {
            const bool isNew = addedPaths.contains(QDir::fromNativeSeparators(entry.path));
            QCOMPARE(entry.orientation, isNew ? '\0' : 'V');
        }
        for (const PhotoEntry& entry : files.ShuffledList) {
            const bool isNew = addedPaths.contains(QDir::fromNativeSeparators(entry.path));
            QCOMPARE(entry.orientation, isNew ? '\0' : 'H');
        }
        // The shuffled order stays; the new photos go where the draws put them.
        const QStringList shuffled = Paths(files.ShuffledList);
        const qsizetype n = added.size();
        QStringList newPart = atFront ? shuffled.mid(0, n) : shuffled.mid(shuffled.size() - n);
        const QStringList oldPart =
            atFront ? shuffled.mid(n) : shuffled.mid(0, shuffled.size() - n);
        newPart.sort();
        QCOMPARE(newPart, addedPaths);
        QCOMPARE(oldPart, survivors);

        const std::vector<PhotoEntry>& now = random ? files.ShuffledList : files.OrderedList;
        if (gone.contains(QDir::fromNativeSeparators(currentPath))) {
            QCOMPARE(files.CurrentIndex, std::min(indexBefore, qint32(now.size()) - 1));
        } else {
            QCOMPARE(now[size_t(files.CurrentIndex)].path, currentPath);
        }
        QVERIFY(messages.messages.isEmpty());
    }

    void aFolderEmptiedLaterShowsNoMessage() {
        writePhoto("a.jpg");
        writePhoto("sub/b.jpg");
        TFiles files;
        files.Rebuild();
        files.NextPhoto(1, 'H');
        QVERIFY(QFile::remove(photos() + "a.jpg"));
        QVERIFY(QFile::remove(photos() + "sub/b.jpg"));
        MessageRecorder messages;
        QSignalSpy changed(&files, &TFiles::listChanged);
        files.StartRescan();
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, Patience);
        QVERIFY(files.OrderedList.empty());
        QVERIFY(files.ShuffledList.empty());
        QCOMPARE(files.CurrentIndex, 0);
        QCOMPARE(files.NextPhoto(1, 'H'), TFiles::SampleFile());
        QVERIFY(messages.messages.isEmpty());
    }

    // A negative limit keeps the default.
    void photosJoinAndLeaveWhileTheProgramRuns_data() {
        QTest::addColumn<int>("limit");
        QTest::newRow("notified by the system") << -1;
        QTest::newRow("the top folder notified, the rest polled") << 1;
        QTest::newRow("only polled") << 0;
    }
    void photosJoinAndLeaveWhileTheProgramRuns() {
        QFETCH(int, limit);
#ifdef Q_OS_WIN
        if (limit != 0) {
            QSKIP("Windows' folders are polled, not watched");
        }
#endif
        writePhoto("a.jpg");
        writePhoto("sub/b.jpg");
        writePhoto("sub/c.jpg");
        ageFolders();
        Settings.random = true;
        MessageRecorder messages;
        TFiles files;
        if (limit >= 0) {
            files.SetWatchLimit(limit);
        }
        files.Rebuild();
        const QString current = files.NextPhoto(1, 'H');
        const auto listed = [&](const QString& path) {
            return Paths(files.OrderedList).contains(path) &&
                   Paths(files.ShuffledList).contains(path);
        };

        QVERIFY(QFile::copy(photos() + "a.jpg", photos() + "sub/new.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(listed(photos() + "sub/new.jpg"), Patience);
        QCOMPARE(files.NextPhoto(0, 'H'), current);

        const QString other =
            photos() + (current.endsWith("b.jpg") ? QString("sub/c.jpg") : QString("sub/b.jpg"));
        QVERIFY(QFile::remove(other));
        QTRY_VERIFY_WITH_TIMEOUT(!listed(other), Patience);
        QCOMPARE(files.NextPhoto(0, 'H'), current);

        // A new folder shows as a change of its parent, and is followed from then on.
        writePhoto("sub/new folder/d.jpg");
        QTRY_VERIFY_WITH_TIMEOUT(listed(photos() + "sub/new folder/d.jpg"), Patience);
        writePhoto("sub/new folder/e.jpg");
        QTRY_VERIFY_WITH_TIMEOUT(listed(photos() + "sub/new folder/e.jpg"), Patience);
        QCOMPARE(files.OrderedList.size(), size_t(5));
        QCOMPARE(files.NextPhoto(0, 'H'), current);
        QVERIFY(messages.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPhotos)
#include "tst_photos.moc"
