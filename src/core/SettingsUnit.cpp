/*
 * Keeps the user's settings in memory in Settings and Extras, and moves them to and from two text
 * files of key=value lines. LoadSettings reads the settings file inside one try block. It passes
 * the skin, stay-on-top, scale, angle and position to the FrameSettings window and keeps the rest
 * in Settings, then puts the sample photo and the shipped data folder in place of missing ones and
 * reads the extras file. SettingsFileText and ExtrasFileText build the file texts, and
 * WriteAtomically replaces each file whole. Autostart is read and set through the platform layer,
 * and errors are reported in message boxes.
 */
#include "SettingsUnit.h"

#include "GlobalsUnit.h"
#include "KeyValueLines.h"
#include "Messages.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

TSettings Settings;
TExtras Extras;

namespace {

// Null until SetLocaleSelector is called; while it is null, LoadSettings keeps the locale name but
// installs no translation.
LocaleSelector localeSelector = nullptr;

// Scale and angle are stored as integers in ten-millionths: a scale of 1.5 is written as 15000000.
constexpr double kFixedPointFactor = 10000000.0;

struct BadNumber : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value is parsed with the signed range of `bits`. Any failure throws BadNumber, which ends
// LoadSettings' try block, so every later key keeps its earlier value. Empty text is refused
// because the parser needs at least one digit.
qint64 Number(const QStringList& lines, const char* key, int bits = 32) {
    const QString text = ValueOfKey(lines, QString::fromLatin1(key));
    const std::optional<qint64> value = ParseSettingsInteger(text, bits);
    if (!value) {
        throw BadNumber("'" + text.toStdString() + "' is not a valid integer value");
    }
    return *value;
}

// Only the low 8 bits are kept, so 300 reads as 44 and -1 reads as 255; the callers then bring the
// result into their range.
quint8 LowByte(qint64 value) {
    return static_cast<quint8>(value & 0xFF);
}

// A boolean of the extras file: anything but TRUE or FALSE is damage and keeps the default.
bool ExtraBool(const QStringList& lines, const QString& key, bool fallback) {
    const QString value = ValueOfKey(lines, key).toUpper();
    if (value == QLatin1String("TRUE")) {
        return true;
    }
    return value == QLatin1String("FALSE") ? false : fallback;
}

bool WriteAtomically(const QString& path, const QByteArray& text) {
    // A crash while saving leaves the previous file as it was.
    QSaveFile out(path);
    // Without commit, QSaveFile discards its temporary file. A failed open, a short write or a
    // failed commit gives false and leaves the old file in place.
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

QString FixedPoint(double value) {
    // Saturated: beyond the 64-bit range the rounding gives no number, in practice the
    // lowest one, and a huge value would come back with the other sign.
    constexpr double limit = 9.2e18;
    // With the fixed-point factor, an angle of 720 becomes 7200000000, which needs the 64-bit
    // reading in LoadSettings.
    return QString::number(
        static_cast<qint64>(std::llround(std::clamp(value * kFixedPointFactor, -limit, limit))));
}

}  // namespace

void SetLocaleSelector(LocaleSelector selector) {
    localeSelector = selector;
}

bool SavablePath(const QString& path) {
    if (!path.contains(u'\r') && !path.contains(u'\n')) {
        return true;
    }
    // Line breaks are shown as blanks so that the path appears on one line of the message.
    ShowMessage(MessageKind::Error,
                QStringLiteral("The path contains a line break, which the settings file cannot "
                               "hold. Please rename it or choose another one:\n") +
                    QString(path).replace(u'\r', u' ').replace(u'\n', u' '));
    return false;
}

// Anything other than FALSE, in any letter case, is true, and so is empty text; that is why
// LoadSettings checks "locked" and "clickthrough" for emptiness first.
bool TextToBool(const QString& text) {
    return text.toUpper() != QLatin1String("FALSE");
}

QString BoolToText(bool value) {
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

std::optional<qint64> ParseSettingsInteger(const QString& text, int bits) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces are skipped. A tab, or any character that is not a digit, including a trailing
    // blank, makes the text invalid.
    while (i < n && text[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "$", is no number.
    if (i == n) {
        return std::nullopt;
    }
    // The limit is the magnitude of the most negative value: 2147483648 for 32 bits, and 2^63 for
    // 64.
    const quint64 limit =
        bits >= 64 ? quint64(std::numeric_limits<qint64>::max()) + 1 : (quint64(1) << (bits - 1));
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int value;
        if (c >= u'0' && c <= u'9') {
            value = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            value = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            value = c - u'A' + 10;
        } else {
            return std::nullopt;
        }
        // The check keeps magnitude * base + value within the limit without overflowing. For 32
        // bits, "2147483648" passes here and is then decided by the sign.
        if (magnitude > (limit - quint64(value)) / quint64(base)) {
            return std::nullopt;
        }
        magnitude = magnitude * quint64(base) + quint64(value);
    }
    // A positive value may reach only limit - 1, so "2147483648" is refused while "-2147483648" is
    // accepted.
    if (!negative && magnitude > limit - 1) {
        return std::nullopt;
    }
    if (negative) {
        // The negation subtracts 1 first, so that a magnitude of 2^63 never has to be held in a
        // qint64.
        return -static_cast<qint64>(magnitude - 1) - 1;
    }
    return static_cast<qint64>(magnitude);
}

void LoadSettings(FrameSettings& frame) {
    QString text;
    QFile file(SettingsFile);
    if (file.open(QIODevice::ReadOnly)) {
        // The file is decoded with the local 8-bit encoding, the same one SettingsFileText writes
        // with.
        text = QString::fromLocal8Bit(file.readAll());
    }
    const QStringList lines = SplitLines(text);

    // An empty or missing file changes no value, but the photo, folder and extras steps below
    // still run.
    if (!lines.isEmpty()) {
        // One unit: the first failure ends it, later keys keep the values they had.
        try {
            // The skin comes first: if it cannot be loaded, no later key is read.
            frame.SetSkinByName(ValueOfKey(lines, QStringLiteral("skin")));

            Settings.locale = ValueOfKey(lines, QStringLiteral("locale"));
            if (localeSelector) {
                localeSelector(Settings.locale);
            }

            Settings.rotate = TextToBool(ValueOfKey(lines, QStringLiteral("rotate")));
            frame.SetStayOnTop(TextToBool(ValueOfKey(lines, QStringLiteral("stayontop"))));

            // The result is raised to at least MinTransparency, so a stored 5 reads as 15.
            Settings.transparency =
                std::max<quint8>(LowByte(Number(lines, "transparency")), MinTransparency);
            Settings.hovertransparency =
                std::max<quint8>(LowByte(Number(lines, "hovertransparency")), MinTransparency);

            // Written as 64-bit values: an angle beyond 214.7 degrees must read back.
            frame.SetScale(double(Number(lines, "scale", 64)) / kFixedPointFactor);
            frame.SetAngle(double(Number(lines, "angle", 64)) / kFixedPointFactor);

            // The zoom is capped at MaxZoom, so 70 reads as 60.
            Settings.zoom = std::min<quint8>(LowByte(Number(lines, "zoom")), MaxZoom);
            // An offset of -250 reads as -100.
            Settings.optDX =
                qint32(std::clamp<qint64>(Number(lines, "optDX"), -MaxPhotoOffset, MaxPhotoOffset));
            Settings.optDY =
                qint32(std::clamp<qint64>(Number(lines, "optDY"), -MaxPhotoOffset, MaxPhotoOffset));

            Settings.file = ValueOfKey(lines, QStringLiteral("file"));
            // An empty value stays empty (and falls back below) instead of naming the root.
            const QString folder = ValueOfKey(lines, QStringLiteral("folder"));
            Settings.folder = folder.isEmpty() ? QString() : WithTrailingBackslash(folder);

            Settings.modefile = TextToBool(ValueOfKey(lines, QStringLiteral("modefile")));
            Settings.skip = TextToBool(ValueOfKey(lines, QStringLiteral("skip")));
            Settings.subfolders = TextToBool(ValueOfKey(lines, QStringLiteral("subfolders")));
            Settings.random = TextToBool(ValueOfKey(lines, QStringLiteral("random")));
            Settings.autoupdate = TextToBool(ValueOfKey(lines, QStringLiteral("autoupdate")));

            // A missing key would read as true: only a present value counts.
            const QString locked = ValueOfKey(lines, QStringLiteral("locked"));
            if (!locked.isEmpty()) {
                Settings.locked = TextToBool(locked);
            }
            const QString clickthrough = ValueOfKey(lines, QStringLiteral("clickthrough"));
            if (!clickthrough.isEmpty()) {
                Settings.clickthrough = TextToBool(clickthrough);
            }

            // Both coordinates are parsed before the frame moves, so a damaged value leaves the
            // frame where it was.
            const qint64 y = Number(lines, "y");
            const qint64 x = Number(lines, "x");
            frame.SetFramePosition(static_cast<int>(x), static_cast<int>(y));
        } catch (const std::exception&) {
        }
    }

    // A stored photo or folder that no longer exists is replaced with the shipped defaults.
    if (Settings.file.isEmpty() || !QFileInfo(Settings.file).isFile()) {
        Settings.file = SamplePhotoFile();
    }
    if (Settings.folder.isEmpty() || !QFileInfo(Settings.folder).isDir()) {
        Settings.folder = ShippedDataFolder;
    }
    LoadExtras();
}

QString ExtrasFile() {
    return QFileInfo(SettingsFile).dir().filePath(ExtrasFileName);
}

void LoadExtras() {
    // A few short lines: anything much larger is not an extras file, and is not read whole.
    constexpr qint64 kMaxBytes = 64 * 1024;
    // Resetting first means a missing file or key gives the defaults, not values left by an
    // earlier load.
    Extras = TExtras{};
    QFile file(ExtrasFile());
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // A longer file is cut at kMaxBytes, so only the keys within the first 64 KiB count.
    const QStringList lines = SplitLines(QString::fromLocal8Bit(file.read(kMaxBytes)));
    Extras.fade = ExtraBool(lines, QStringLiteral("fade"), Extras.fade);
}

QByteArray ExtrasFileText() {
    // With the default value this gives "fade=FALSE\r\n".
    return QByteArray("fade=") + BoolToText(Extras.fade).toLatin1() + "\r\n";
}

bool WriteExtrasFile(const QByteArray& text) {
    return WriteAtomically(ExtrasFile(), text);
}

QByteArray SettingsFileText(const FrameSettings& frame) {
    const QPoint position = frame.GetFramePosition();
    // The array's order is the order of the lines in the file.
    const std::pair<const char*, QString> entries[] = {
        {"locale", Settings.locale},
        {"skin", frame.GetSkinName()},
        {"scale", FixedPoint(frame.GetScale())},
        {"angle", FixedPoint(frame.GetAngle())},
        {"stayontop", BoolToText(frame.GetStayOnTop())},
        {"transparency", QString::number(Settings.transparency)},
        {"hovertransparency", QString::number(Settings.hovertransparency)},
        {"rotate", BoolToText(Settings.rotate)},
        {"x", QString::number(position.x())},
        {"y", QString::number(position.y())},
        {"zoom", QString::number(Settings.zoom)},
        {"optDX", QString::number(Settings.optDX)},
        {"optDY", QString::number(Settings.optDY)},
        {"file", Settings.file},
        {"folder", Settings.folder},
        {"modefile", BoolToText(Settings.modefile)},
        {"skip", BoolToText(Settings.skip)},
        {"subfolders", BoolToText(Settings.subfolders)},
        {"random", BoolToText(Settings.random)},
        {"autoupdate", BoolToText(Settings.autoupdate)},
        {"locked", BoolToText(Settings.locked)},
        {"clickthrough", BoolToText(Settings.clickthrough)},
    };
    const auto breaksLines = [](const QString& value) {
        return value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(u'\0'));
    };
    QString text;
    for (const auto& [key, value] : entries) {
        // Leaving out an empty file or folder name makes LoadSettings fall back to the shipped
        // defaults.
        if (!value.isEmpty() && !breaksLines(value)) {
            text += QLatin1String(key) + u'=' + value + QStringLiteral("\r\n");
        }
    }
    return text.toLocal8Bit();
}

bool WriteSettingsFile(const QByteArray& text) {
    return WriteAtomically(SettingsFile, text);
}

void SaveSettings(const FrameSettings& frame) {
    // Both results are ignored, so a failed write is silent.
    WriteSettingsFile(SettingsFileText(frame));
    WriteExtrasFile(ExtrasFileText());
}

bool GetAutostart() {
    const platform::AutostartState state = platform::ReadAutostart();
    if (!state.error.empty()) {
        ShowMessage(MessageKind::Error, QStringLiteral("Error getting autostart value: \r\n") +
                                            QString::fromStdString(state.error));
        // After an error, autostart is reported as off.
        return false;
    }
    return state.enabled;
}

void SetAutostart(bool enable) {
    const std::string error = platform::WriteAutostart(enable, platform::ProgramFilePath());
    if (!error.empty()) {
        ShowMessage(MessageKind::Error, QStringLiteral("Error setting autostart value: \r\n") +
                                            QString::fromStdString(error));
    }
}
