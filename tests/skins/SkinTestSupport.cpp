/*
 * Builds zip skin packages for the tests, patches their directories and gives each test its own
 * folders. WritePackage turns a list of named byte arrays into a zip with libzip. SetDeclaredSize
 * rewrites one entry's recorded uncompressed size in place. SkinScratch points the global
 * TempFolder and SkinsFolder at scratch folders for its lifetime and restores them afterwards.
 * ErrorText turns a thrown std::exception into its message, so tests can compare error texts.
 */
#include "SkinTestSupport.h"

#include "core/GlobalsUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtEndian>

#include <zip.h>

#include <exception>

// Names ending in a slash or backslash become folder entries with no data; every other entry is
// stored from its bytes. Any libzip failure fails the current test and discards the half-written
// archive.
void WritePackage(const QString& path, const QList<PackageEntry>& entries) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    int code = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY2(archive, qPrintable(path));
    for (const PackageEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        if (name.endsWith('/') || name.endsWith('\\')) {
            QVERIFY(zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) >= 0);
            continue;
        }
        // The buffer is read at zip_close; `entries` outlives it.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.constData(),
                                                 zip_uint64_t(entry.bytes.size()), 0);
        QVERIFY(source);
        // When the add fails the archive does not own the source yet, so it is freed here before
        // the archive is discarded.
        if (zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            QFAIL(qPrintable("cannot add " + entry.name));
        }
    }
    // zip_close writes everything out. Its error text is copied before zip_discard frees the
    // archive it belongs to.
    if (zip_close(archive) != 0) {
        const QString error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        QFAIL(qPrintable(error));
    }
}

// Patches the uncompressed size of one entry in both the central directory and that entry's local
// header, so the archive declares a size its data does not have. The offsets are fields of the ZIP
// format. The end record holds the entry count at 10 and the directory offset at 16. Each
// directory record holds the size at 24, the name length at 28, the extra and comment lengths at
// 30 and 32, the local header offset at 42 and the name at 46. A local header holds the size at
// 22.
void SetDeclaredSize(const QString& path, const QString& entryName, quint32 size) {
    QByteArray zip = ReadFile(path);
    auto u16 = [&zip](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    auto u32 = [&zip](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    auto put32 = [&zip](qsizetype at, quint32 value) { qToLittleEndian(value, zip.data() + at); };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    QVERIFY(end >= 0);
    qsizetype at = u32(end + 16);
    bool found = false;
    // Walks every directory record and patches each one with the given name; if no record has that
    // name, the test fails.
    for (quint16 i = 0; i < u16(end + 10); ++i) {
        QCOMPARE(u32(at), 0x02014b50u);
        const quint16 nameLength = u16(at + 28);
        if (zip.mid(at + 46, nameLength) == entryName.toUtf8()) {
            put32(at + 24, size);
            put32(qsizetype(u32(at + 42)) + 22, size);
            found = true;
        }
        // Records vary in length. A record with a 9-byte name and no extra field or comment is
        // followed by the next record 46 + 9 = 55 bytes on.
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    QVERIFY2(found, qPrintable(entryName));
    WriteFile(path, zip);
}

QByteArray Description(const QString& body) {
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin>\n" + body + "\n</skin>\n").toUtf8();
}

QByteArray SkinXml(const QString& name) {
    return Description(QStringLiteral("<skinInfo><name>%1</name></skinInfo>\n"
                                      "<size width=\"300\" height=\"200\"/>\n"
                                      "<area x=\"10\" y=\"20\" width=\"280\" height=\"160\"/>\n"
                                      "<layers><layer file=\"frame.png\"/></layers>")
                           .arg(name));
}

// Only std::exception and its subclasses are caught. The fixed text marks an action that threw
// nothing.
QString ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}

// Saves the globals before replacing them so the destructor can restore them, which keeps one
// test's folders out of the next test.
SkinScratch::SkinScratch() : savedTemp(TempFolder), savedSkins(SkinsFolder) {
    QDir().mkpath(temp());
    QDir().mkpath(skins());
    TempFolder = temp();
    SkinsFolder = skins();
}

SkinScratch::~SkinScratch() {
    TempFolder = savedTemp;
    SkinsFolder = savedSkins;
}

QString SkinScratch::package(const QString& fileName, const QList<PackageEntry>& entries) const {
    const QString path = skins() + fileName;
    WritePackage(path, entries);
    return path;
}

// Hidden and system files are counted too. The sort makes comparisons independent of the order the
// directory lists files in.
QStringList SkinScratch::extracted() const {
    QStringList files = QDir(temp()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.sort();
    return files;
}
