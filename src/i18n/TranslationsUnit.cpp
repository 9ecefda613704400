/*
 * Holds the interface texts as key=value lines: a built-in English table, and the lines of the
 * locale file chosen. SelectLocale replaces the current translation. GetText looks a numbered text
 * up in it, and a key that is missing or empty falls back to the built-in table. ListLocales
 * builds the file=display list of the locale files found, ordered by display name.
 * DecodeLocaleText reads a file's bytes by their byte-order mark, else in the system's 8-bit
 * encoding, with a Windows-1252 reading when that fails.
 */
#include "TranslationsUnit.h"

#include "core/GlobalsUnit.h"
#include "core/KeyValueLines.h"
#include "core/SettingsUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The built-in English texts, in the locale-file form; "\n" is the two-character break.
const QStringList DefaultTable = {
    u"1=Tallowquince Options..."_s,
    u"2=About..."_s,
    u"3=About"_s,
    u"4=Close Tallowquince"_s,
    u"5=OK"_s,
    u"6=Options"_s,
    u"8=Cancel"_s,
    u"9=Close"_s,
    u"10=Version"_s,
    u"15=Fix Position"_s,
    u"101= Interface Language "_s,
    u"102=Please take part in Tallowquince localization."_s,
    u"103=Visit our translation page here."_s,
    u"104=Skin"_s,
    u"105=Load On Windows Startup"_s,
    u"106=Rotate Frame"_s,
    u"107=Zoom"_s,
    u"108=X Offset"_s,
    u"109=Y Offset"_s,
    u"110= Photo "_s,
    u"111=Single File:"_s,
    u"112=Force 'Stay On Top' of other Windows"_s,
    u"113=File Name"_s,
    u"114=Folder"_s,
    u"115=Folder Content:"_s,
    u"116=Include Sub Folders"_s,
    u"117=Skip Disproportional Images"_s,
    u"118=Select Folder to Use as Photos Source"_s,
    u"119=Show Photos in Random Order"_s,
    u"120=Photo Change Interval (minutes)"_s,
    u"150=Check For Updates Automatically"_s,
    u"200=There are not images in Selected Folder:\\n"_s,
    u"301=Next Photo"_s,
    u"302=Previous Photo"_s,
    u"303=Locked"_s,
    u"304=Click Through"_s,
    u"305=Stay On Top"_s,
    u"306=Open Photo"_s,
    u"307=The photo could not be opened:\\n"_s,
    u"398=Click Through is not available on this desktop: it has no notification area (system tray).\\nWhile clicks pass through the photo frame, its tray icon is the only way to reach it."_s,
    u"399=Enabling Click Through option completely removes possibility to control photo frame using Mouse and Keyboard.\\nThe only possibly way access the photo frame to switch off Click Through is to use Tray Icon.\\nClick Through also switches off Hover Transparency.\\n\\nAre you sure you want to activate Click Through option?"_s,
    u"406=Transparency"_s,
    u"407=Hover Transparency"_s,
    u"408=Fade Between Photos"_s,
    u"412=Get More Skins..."_s,
    u"800=A newer version of Tallowquince is available to download.\\nWould you like to download it now? New Version: "_s,
    u"801=There are no Tallowquince updates available."_s,
    u"802=Whats new:"_s,
    u"940=No Skins available.\\nPlease download and install Skins in order to use Tallowquince."_s,
    u"2000=Tallowquince is already running!"_s,
};

// When a file is loaded, currentTranslation points into loadedTranslation; null means the built-in
// table.
std::unique_ptr<TTranslation> loadedTranslation;  // owned when it is not the default
const TTranslation* currentTranslation = nullptr;
// Lines of the form "file name=display name".
QStringList localeList;

// Each byte becomes one UTF-16 unit, so the text has exactly as many characters as the input has
// bytes. Bytes below 0x80 and from 0xA0 up keep their own value.
QString FromWindows1252(const QByteArray& bytes) {
    // 0x80 to 0x9F; the five unassigned codes keep their Latin-1 meaning.
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Uninitialized is enough here, since the loop writes every position.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char16_t(byte));
    }
    return text;
}

// Without '=', indexOf gives -1: left(-1) returns the whole line, and mid(0) below does the same.
QString NameOf(const QString& line) {
    return line.left(line.indexOf(u'='));
}
QString DisplayNameOf(const QString& line) {
    return line.mid(line.indexOf(u'=') + 1);
}

}  // namespace

QString DecodeLocaleText(const QByteArray& bytes) {
    QString text;
    const auto u8 = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && u8(0) == 0xFF && u8(1) == 0xFE) {
        // An odd trailing byte is dropped: a 7-byte input gives a body of 4 bytes after the 2-byte
        // mark.
        const QByteArray body = bytes.mid(2, (bytes.size() - 2) / 2 * 2);
        text = QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)(body);
    } else if (bytes.size() >= 2 && u8(0) == 0xFE && u8(1) == 0xFF) {
        const QByteArray body = bytes.mid(2, (bytes.size() - 2) / 2 * 2);
        text = QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)(body);
    } else if (bytes.size() >= 3 && u8(0) == 0xEF && u8(1) == 0xBB && u8(2) == 0xBF) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // The system's 8-bit encoding. Where that is UTF-8 (Linux), bytes that are not UTF-8
        // come from a Windows code page: read as the Western one, so that none is lost.
        QStringDecoder system(QStringConverter::System, QStringConverter::Flag::Stateless);
        // A single invalid sequence anywhere makes the whole text be read again as Windows-1252,
        // not only the bad bytes.
        text = system(bytes);
        if (system.hasError()) {
            text = FromWindows1252(bytes);
        }
    }
    // Everything from the first NUL character on is dropped.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        text.truncate(nul);
    }
    return text;
}

TTranslation::TTranslation(const QString& fileName) {
    QFile file(LocalesFolder + fileName);
    // The isFile check keeps a directory of that name from being opened.
    const bool readable = QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly);
    QByteArray bytes;
    if (readable) {
        bytes = file.readAll();
    }
    // A missing or unreadable file, or a read error, leaves the built-in table and resets the
    // setting to the default locale.
    if (!readable || file.error() != QFileDevice::NoError) {
        Settings.locale = DefaultLocaleName;
        Lines = DefaultTable;
        return;
    }
    Lines = SplitLines(DecodeLocaleText(bytes));
}

// An empty value counts as missing. Only a non-default translation falls back, so the built-in
// table never recurses into itself.
QString TTranslation::Lookup(const QString& key) const {
    QString text = ValueOfKey(Lines, key);
    if (!text.isEmpty()) {
        if (TranslatorDebug) {
            text = key + u':' + text;
        }
    } else if (this != &DefaultTranslation()) {
        text = DefaultTranslation().Lookup(key);
        if (TranslatorDebug) {
            text = u"ENU:"_s + text;
        }
    }
    // The two characters backslash and n become CR LF, so text 200 ends in a line break. On the
    // fallback path this step has nothing left to replace.
    return text.replace(u"\\n"_s, u"\r\n"_s);
}

QString TTranslation::GetText(int id) const {
    return Lookup(QString::number(id));
}

// Built once, on first use, and shared by every caller.
const TTranslation& DefaultTranslation() {
    static const TTranslation table = [] {
        TTranslation t;
        t.Lines = DefaultTable;
        return t;
    }();
    return table;
}

const TTranslation& CurrentTranslation() {
    return currentTranslation ? *currentTranslation : DefaultTranslation();
}

const QStringList& LocaleList() {
    return localeList;
}

QString GetText(int id) {
    return CurrentTranslation().GetText(id);
}

// The pointer is cleared before its owner is reset, so it never dangles. A load that throws leaves
// the built-in table, not the earlier translation, and the setting is reset.
void SelectLocale(const QString& name) {
    currentTranslation = nullptr;
    loadedTranslation.reset();
    if (name == DefaultLocaleName) {
        return;
    }
    try {
        loadedTranslation = std::make_unique<TTranslation>(name);
        currentTranslation = loadedTranslation.get();
    } catch (const std::exception&) {
        Settings.locale = DefaultLocaleName;
    }
}

void ListLocales() {
    // The default locale is always listed first, under its own name, before any file is read.
    localeList = {DefaultLocaleName + u'=' + DefaultLocaleName};
    // Sorted by file name so that the list does not depend on the file system's order.
    const QFileInfoList entries =
        QDir(LocalesFolder)
            .entryInfoList({u"*.TQLocale"_s},
                           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        QString display;
        try {
            // Each file is fully loaded just to read its LOCALE_NAME.
            display = TTranslation(name).Lookup(u"LOCALE_NAME"_s);
        } catch (const std::exception&) {
            display.clear();
        }
        if (display.isEmpty()) {
            display = name.left(name.lastIndexOf(u'.'));
        }
        // A file named only ".TQLocale" gives an empty name (lastIndexOf gives 0, and left(0) is
        // empty), so it is not listed.
        if (display.isEmpty()) {
            continue;
        }
        const QString line = name + u'=' + display;
        // A name already listed, compared without case, has its line replaced in place and the
        // later file wins. This includes the default entry, when a file carries the default
        // locale's name.
        auto existing = std::find_if(localeList.begin(), localeList.end(), [&](const QString& l) {
            return NameOf(l).compare(name, Qt::CaseInsensitive) == 0;
        });
        if (existing != localeList.end()) {
            *existing = line;
        } else {
            localeList << line;
        }
    }
    // An exchange sort, as the list has always been ordered; equal names may swap places.
    for (qsizetype i = 0; i + 1 < localeList.size(); ++i) {
        for (qsizetype j = i + 1; j < localeList.size(); ++j) {
            // A locale-aware comparison of display names. Each pass swaps position i with any
            // later entry that sorts before it, so at the end of the inner loop position i holds
            // the smallest of the rest. The default entry is sorted with the others.
            if (QString::localeAwareCompare(DisplayNameOf(localeList[i]),
                                            DisplayNameOf(localeList[j])) > 0) {
                localeList.swapItemsAt(i, j);
            }
        }
    }
}
