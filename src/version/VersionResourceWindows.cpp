/*
 * Reads a program file's version resource through the Windows version API. It copies the whole
 * resource into a buffer and takes the fixed file version from its root. It then takes the first
 * language and code page pair from the translation entry and looks up each known string key in the
 * matching string table. An unreadable or absent resource gives no result. A resource without a
 * translation entry still gives its fixed version, with no strings.
 */
#include "VersionInfoUnit.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The string values the program and its tests read; the resource has no index of its keys.
const wchar_t* const kStringKeys[] = {L"FileDate",    L"FileVersion",     L"ProductVersion",
                                      L"ProductName", L"FileDescription", L"InternalName",
                                      L"CompanyName", L"LegalCopyright",  L"OriginalFilename"};

}  // namespace

std::optional<VersionResource> ReadVersionResource(const QString& filePath) {
    const std::wstring path = filePath.toStdWString();
    DWORD handle = 0;
    // The handle filled in here is passed unchanged to GetFileVersionInfoW. A size of 0 means
    // there is no resource to read, so there is nothing to return.
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), handle, size, data.data())) {
        return std::nullopt;
    }

    VersionResource resource;
    void* value = nullptr;
    UINT length = 0;
    // The length check keeps the cast below from reading fields past the end of a root block that
    // is too short for the fixed structure.
    if (::VerQueryValueW(data.data(), L"\\", &value, &length) &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        // The fixed file version is kept as two 32-bit words, the most significant first, and both
        // go to FromWords as read.
        resource.fileVersion =
            VersionNumber::FromWords(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    }
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < 2 * sizeof(WORD)) {
        return resource;  // no translation, so no string table to look in
    }
    // Only the first pair is used: the language is in word 0 and the code page in word 1.
    const auto* translation = static_cast<const WORD*>(value);
    resource.language = translation[0];
    resource.codePage = translation[1];
    // Each number is written as four zero-padded hex digits. For example, language 0x409 with code
    // page 0x4B0 gives the hex part 040904B0 of the table's path.
    const QString table = QStringLiteral("\\StringFileInfo\\%1%2\\")
                              .arg(resource.language, 4, 16, QLatin1Char('0'))
                              .arg(resource.codePage, 4, 16, QLatin1Char('0'))
                              .toUpper();
    for (const wchar_t* key : kStringKeys) {
        const std::wstring block = (table + QString::fromWCharArray(key)).toStdWString();
        // A key that is absent, or has a length of 0, adds nothing, so the map holds only the
        // strings the resource really has.
        if (::VerQueryValueW(data.data(), block.c_str(), &value, &length) && length > 0) {
            // The length counts characters and may include the terminating NUL.
            const auto* text = static_cast<const wchar_t*>(value);
            std::wstring found(text, length);
            // The text is cut at its first NUL, if there is one. For example, a length of 6 for
            // "1.2.3" plus its terminator keeps 5 characters.
            found.resize(found.find(L'\0') == std::wstring::npos ? found.size()
                                                                 : found.find(L'\0'));
            resource.strings.insert(QString::fromWCharArray(key), QString::fromStdWString(found));
        }
    }
    return resource;
}
