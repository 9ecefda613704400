/*
 * Tests the version-information unit: the resource built into this test binary, empty answers when
 * a file or its resource is missing, the format of the translation code, ParseVersion's tolerant
 * and rejecting inputs, and CompareVersions' ordering. VersionInfo() reads the running binary,
 * while TVersionInfo can be built from a path, with or without given resource data.
 */
#include "version/VersionInfoUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// Lets VersionNumber be used as a QTest data column.
Q_DECLARE_METATYPE(VersionNumber)

class TestVersion : public QObject {
    Q_OBJECT

private slots:
    // The build's resource must hold these values, and the reported file path must be this test
    // binary.
    void buildResource() {
        const TVersionInfo& info = VersionInfo();
        QVERIFY(info.DataValid);
        QCOMPARE(info.FileVersion(), (VersionNumber{1, 4, 0, 51}));
        QCOMPARE(info.TranslationCode(), QStringLiteral("041904E3"));
        QCOMPARE(info.StringValue(QStringLiteral("FileDate")), QStringLiteral("15 Jul 2009"));
        QCOMPARE(info.StringValue(QStringLiteral("ProductVersion")), QStringLiteral("1.4"));
        QCOMPARE(info.BuildText(), QStringLiteral("1.4.0 (Build 51)"));
        QCOMPARE(FormatVersion(info.FileVersion()), QStringLiteral("1.4.0.51"));
        QCOMPARE(QFileInfo(info.FilePath).completeBaseName(), QStringLiteral("tst_version"));
    }

    // Read from the file itself where program files carry the resource.
    void fileWithoutResource() {
#ifdef Q_OS_WIN
        // A file that starts like a program but holds no resource; every accessor must come back
        // empty.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("plain.exe")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("MZ not a program");
        file.close();
        const TVersionInfo info(file.fileName());
        QVERIFY(!info.DataValid);
        QCOMPARE(info.FixedInfo(), nullptr);
        QCOMPARE(info.TranslationCode(), QString());
        QCOMPARE(info.StringValue(QStringLiteral("FileDate")), QString());
#else
        // On other systems the resource comes from the build rather than from the program file.
        QSKIP("Program files carry no version resource on this system");
#endif
    }

    void resourceWords() {
        const VersionNumber v = VersionInfo().FileVersion();
        // The major part sits in the high 16 bits and the minor in the low 16; for 1.4 that is
        // 65536 | 4 = 65540.
        QCOMPARE(v.MostSignificant(), (1u << 16) | 4u);
        // Release in the high 16 bits, build in the low: 0 << 16 | 51 = 51.
        QCOMPARE(v.LeastSignificant(), 51u);
        QCOMPARE(VersionNumber::FromWords(v.MostSignificant(), v.LeastSignificant()), v);
    }

    void missingValues() {
        QCOMPARE(VersionInfo().StringValue(QStringLiteral("NoSuchKey")), QString());
        // Keys longer than the lookup buffer never answer.
        QCOMPARE(VersionInfo().StringValue(QString(231, u'F')), QString());

        // Built from a path with no resource data, so it holds nothing to read.
        const TVersionInfo none(QStringLiteral("/nonexistent"), std::nullopt);
        QVERIFY(!none.DataValid);
        QVERIFY(none.FixedInfo() == nullptr);
        QCOMPARE(none.TranslationCode(), QString());
        QCOMPARE(none.StringValue(QStringLiteral("FileDate")), QString());
        // Without a resource the version is the default-constructed VersionNumber.
        QCOMPARE(none.FileVersion(), VersionNumber{});
    }

    void translationCodeIsUpperCaseHex() {
        VersionResource r;
        // Language then code page, four upper-case hex digits each: 0x0407 and 0x04b0 give
        // "040704B0".
        r.language = 0x0407;
        r.codePage = 0x04b0;
        QCOMPARE(TVersionInfo(QStringLiteral("x"), r).TranslationCode(),
                 QStringLiteral("040704B0"));
    }

    void parseVersion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<VersionNumber>("expected");
        QTest::newRow("the build's version") << "1.4.0.51" << VersionNumber{1, 4, 0, 51};
        QTest::newRow("commas instead of dots") << "1,4,0,51" << VersionNumber{1, 4, 0, 51};
        // An empty part reads as 0 and does not shift the later parts.
        QTest::newRow("two separators in a row") << "1..0.51" << VersionNumber{1, 0, 0, 51};
        QTest::newRow("trailing separator") << "1.4.0." << VersionNumber{1, 4, 0, 0};
        // 65537 keeps its low 16 bits, which gives 1.
        QTest::newRow("part over 65535 keeps low 16 bits")
            << "1.65537.0.0" << VersionNumber{1, 1, 0, 0};
        QTest::newRow("two parts read the rest as 0") << "1.5" << VersionNumber{1, 5, 0, 0};
        QTest::newRow("one part") << "2" << VersionNumber{2, 0, 0, 0};
        QTest::newRow("empty text") << "" << VersionNumber{};
        QTest::newRow("extra parts are ignored") << "1.2.3.4.5" << VersionNumber{1, 2, 3, 4};
        // Commas are accepted as separators after the last dot.
        QTest::newRow("commas after the last dot") << "1.2,3" << VersionNumber{1, 2, 3, 0};
    }
    void parseVersion() {
        QFETCH(QString, text);
        QFETCH(VersionNumber, expected);
        QCOMPARE(ParseVersion(text), expected);
    }

    void parseVersionRejectsNonNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letter in a part") << "1.4a.0.51";
        // A comma in front of a later dot is rejected instead of being read as a separator.
        QTest::newRow("a comma before a dot") << "1,4.0.51";
        QTest::newRow("blank inside") << "1. 4.0.51";
        QTest::newRow("hexadecimal") << "1.$A.0.0";
        // Past 32 bits the text is rejected, while a part that fits 32 bits but exceeds 16 is cut
        // down.
        QTest::newRow("beyond 32 bits") << "1.99999999999.0.0";
    }
    void parseVersionRejectsNonNumbers() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ParseVersion(text));
    }

    void compareVersions_data() {
        QTest::addColumn<VersionNumber>("a");
        QTest::addColumn<VersionNumber>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("minor beats build")
            << VersionNumber{1, 5, 0, 0} << VersionNumber{1, 4, 9, 9999} << 1;
        QTest::newRow("equal") << VersionNumber{1, 4, 0, 51} << VersionNumber{1, 4, 0, 51} << 0;
        QTest::newRow("lower build")
            << VersionNumber{1, 4, 0, 50} << VersionNumber{1, 4, 0, 51} << -1;
        // As these rows show, a part of 10000 or more weighs at least one unit of the part above
        // it: build 10000 equals release 1.
        QTest::newRow("build of 10000 spills into release")
            << VersionNumber{1, 4, 0, 10000} << VersionNumber{1, 4, 1, 0} << 0;
        QTest::newRow("minor of 65535 spills past the major")
            << VersionNumber{2, 0, 0, 0} << VersionNumber{1, 65535, 0, 0} << -1;
        QTest::newRow("major dominates within range")
            << VersionNumber{2, 0, 0, 0} << VersionNumber{1, 9999, 9999, 9999} << 1;
    }
    void compareVersions() {
        QFETCH(VersionNumber, a);
        QFETCH(VersionNumber, b);
        QFETCH(int, expected);
        QCOMPARE(CompareVersions(a, b), expected);
        // Swapping the arguments must negate the result.
        QCOMPARE(CompareVersions(b, a), -expected);
    }

    void parsedBuildVersionComparesEqual() {
        // The comma form parses to the same version as the build's resource.
        QCOMPARE(
            CompareVersions(ParseVersion(QStringLiteral("1,4,0,51")), VersionInfo().FileVersion()),
            0);
    }
};

// No GUI is needed, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
