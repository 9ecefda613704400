/*
 * Implements the platform interface with the Win32 API: UTF-8 texts are widened to UTF-16 for the
 * wide-character calls and narrowed back for results. Registry keys, files and mutexes are held by
 * UniqueHandle, whose traits type supplies the invalid value and the close call, so every early
 * return closes what it opened. QueryTextValue is the one registry reader, used by the data-root
 * lookup and by autostart reading; autostart writing sets or deletes a value under the per-user
 * Run key. The instance lock is a named mutex that is kept open in a global until the process
 * ends, and termination requests arrive through Qt, so the descriptor functions do nothing.
 */
#include "Platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <climits>
#include <cwctype>
#include <memory>
#include <utility>

namespace platform {

const char kSeparator = '\\';

namespace {

// Autostart is on when the value named kRunValue under this per-user key holds non-empty text,
// namely the quoted program path.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"Tallowquince";
// Read as the primary data-root source; the User Shell Folders key below is the fallback, whose
// values may begin with a %NAME% reference that the caller expands.
const wchar_t kShellFoldersKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t kUserShellFoldersKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Closes a handle when it goes out of scope; Traits says what "no handle" is and how to close.
template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type handle) : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Type get() const { return handle_; }
    // Valid means unequal to the traits' own invalid value, so a file handle is tested against
    // INVALID_HANDLE_VALUE and a key or mutex against null.
    explicit operator bool() const { return handle_ != Traits::Invalid(); }
    // For functions that hand a new handle out through a pointer.
    Type* put() {
        // A handle already held is closed first; otherwise the function writing through the
        // pointer would overwrite it and it would never be closed.
        reset();
        return &handle_;
    }
    // Leaves the wrapper empty, so its destructor closes nothing; used when a C descriptor or the
    // global mutex takes ownership.
    Type release() { return std::exchange(handle_, Traits::Invalid()); }
    void reset() {
        if (handle_ != Traits::Invalid()) {
            Traits::Close(handle_);
            handle_ = Traits::Invalid();
        }
    }

private:
    Type handle_ = Traits::Invalid();
};

struct RegKeyTraits {
    using Type = HKEY;
    static HKEY Invalid() { return nullptr; }
    static void Close(HKEY key) { ::RegCloseKey(key); }
};
// Files: CreateFileW reports failure as INVALID_HANDLE_VALUE.
struct FileTraits {
    using Type = HANDLE;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE file) { ::CloseHandle(file); }
};
// Mutexes: their creator reports failure as a null handle.
struct KernelObjectTraits {
    using Type = HANDLE;
    static HANDLE Invalid() { return nullptr; }
    static void Close(HANDLE object) { ::CloseHandle(object); }
};

using RegKey = UniqueHandle<RegKeyTraits>;
using FileHandle = UniqueHandle<FileTraits>;
using KernelObject = UniqueHandle<KernelObjectTraits>;

// Memory the system allocated for us with LocalAlloc.
struct LocalFreeDeleter {
    void operator()(void* memory) const { ::LocalFree(memory); }
};
template <typename T>
using LocalMemory = std::unique_ptr<T, LocalFreeDeleter>;

// Never closed: the system releases the mutex when the process ends.
HANDLE instanceMutex = nullptr;

// Two passes: the first call, with no buffer, returns the length needed; the second fills it.
// Because the size is passed explicitly, no terminator is counted, e.g. the 2-byte UTF-8 "é" gives
// length 1. Empty input, input over INT_MAX and failed conversion all give an empty result.
std::wstring Widen(const std::string& text) {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

// The mirror of Widen: L"é" measures 2 bytes, then those 2 bytes are written.
std::string Narrow(const std::wstring& text) {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string narrow(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string SystemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Owns the LocalAlloc buffer before the check, so it is freed on both return paths; code 5
    // without a message text would give "System error 5".
    const LocalMemory<wchar_t> owner(buffer);
    if (length == 0 || buffer == nullptr) {
        return "System error " + std::to_string(code);
    }
    std::wstring text(buffer, length);
    // The callers put their own punctuation after the text.
    while (!text.empty() && (std::iswspace(text.back()) || text.back() == L'.')) {
        text.pop_back();
    }
    return Narrow(text);
}

// Reads a text value without expanding %NAME% references. Another data type is an error.
LONG QueryTextValue(HKEY key, const wchar_t* name, std::wstring* text) {
    for (;;) {
        DWORD type = 0;
        DWORD size = 0;
        LONG status = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            return ERROR_UNSUPPORTED_TYPE;
        }
        // E.g. size 10 bytes gives 6 characters, offered as 12 bytes, so text stored without a
        // terminator still fits.
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = ::RegQueryValueExW(key, name, nullptr, &type,
                                    reinterpret_cast<BYTE*>(buffer.data()), &bytes);
        if (status == ERROR_MORE_DATA) {
            continue;  // the value grew in between
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            return ERROR_UNSUPPORTED_TYPE;
        }
        // `bytes` now holds what was really written; the text is cut there and then at its first
        // NUL.
        buffer.resize(bytes / sizeof(wchar_t));
        // Stored text need not end in exactly one NUL.
        const size_t end = buffer.find(L'\0');
        if (end != std::wstring::npos) {
            buffer.resize(end);
        }
        *text = std::move(buffer);
        return ERROR_SUCCESS;
    }
}

// Any failure yields an empty text.
std::string ReadRegistryText(HKEY root, const wchar_t* path, const wchar_t* name) {
    RegKey key;
    if (::RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring text;
    if (QueryTextValue(key.get(), name, &text) != ERROR_SUCCESS) {
        return {};
    }
    return Narrow(text);
}

DataRootSource RegistryDataRootSource(HKEY root, const wchar_t* name) {
    return {ReadRegistryText(root, kShellFoldersKey, name),
            ReadRegistryText(root, kUserShellFoldersKey, name)};
}

}  // namespace

// GetModuleFileNameW returns the buffer size when it truncates, so only a smaller length means the
// whole path. Doubling from 260 goes 520, 1040, ... 33280; a truncation at 33280 exceeds 32768 and
// gives up.
std::string ProgramFilePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return Narrow(buffer);
        }
        // Truncated: no path is longer than 32,767 characters.
        if (buffer.size() > 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

// On success the call returns the characters copied without terminator; when the buffer is too
// small, the size needed with terminator. A 300-character value returns 301 against 256, the
// buffer grows to 301, then 300 comes back and is kept. An unset or empty variable returns 0.
std::string EnvironmentVariable(const std::string& name) {
    const std::wstring wideName = Widen(name);
    if (wideName.empty()) {
        return {};
    }
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                                       static_cast<DWORD>(value.size()));
        if (length == 0) {
            return {};
        }
        if (length < value.size()) {
            value.resize(length);
            return Narrow(value);
        }
        value.resize(length);  // the size needed, terminator included
    }
}

DataRootSource CommonDataRootSource() {
    return RegistryDataRootSource(HKEY_LOCAL_MACHINE, L"Common AppData");
}

DataRootSource UserDataRootSource() {
    return RegistryDataRootSource(HKEY_CURRENT_USER, L"AppData");
}

// The share flags let other programs write, rename or delete the photo while it is open. When
// _open_osfhandle fails, the FileHandle still owns the handle and closes it.
int OpenRegularFile(const std::string& path) {
    FileHandle file(::CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Pipes and character devices (CON, COM1) are not files on disk.
    if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY);
    if (fd >= 0) {
        file.release();  // the descriptor owns it now
    }
    return fd;
}

// Desired access 0 asks for no data rights, only what GetFileInformationByHandle needs.
std::optional<FolderIdentity> IdentifyFolder(const std::string& path) {
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder; the handle follows links to the real one.
    const FileHandle folder(::CreateFileW(
        Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (path.empty() || !folder || !::GetFileInformationByHandle(folder.get(), &info)) {
        return std::nullopt;
    }
    // The file index halves are joined: high 1 and low 2 give 0x100000002.
    return FolderIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Only ASCII letters are lowered. "shift_jis" comes from the table as 932, "Windows-1252" gives
// 1252, "cp1251" gives 1251 and "iso-8859-2" gives 28592.
std::optional<std::string> DecodeCodePage(const std::string& encoding, const std::string& bytes) {
    std::string name;
    for (const char c : encoding) {
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const auto numberAfter = [&name](const std::string& prefix) -> UINT {
        // One to five digits after the prefix, so the number stays at most 99999 and cannot
        // overflow.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 5 ||
            name.compare(0, prefix.size(), prefix) != 0) {
            return 0;
        }
        UINT number = 0;
        for (std::size_t i = prefix.size(); i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') {
                return 0;
            }
            number = number * 10 + UINT(name[i] - '0');
        }
        return number;
    };
    static const std::pair<const char*, UINT> kNamed[] = {
        {"us-ascii", 20127}, {"shift_jis", 932}, {"gb2312", 936},   {"gbk", 936},
        {"big5", 950},       {"euc-kr", 949},    {"koi8-r", 20866}, {"koi8-u", 21866}};
    UINT page = 0;
    for (const auto& [named, number] : kNamed) {
        if (name == named) {
            page = number;
        }
    }
    if (page == 0) {
        page = numberAfter("windows-");
    }
    if (page == 0) {
        page = numberAfter("cp");
    }
    // Parts 1 to 16 map to 28591 to 28606; the part is used only when no earlier rule found a
    // page.
    if (const UINT part = numberAfter("iso-8859-"); page == 0 && part > 0 && part <= 16) {
        page = 28590 + part;
    }
    // IsValidCodePage refuses a number the system has no converter for.
    if (page == 0 || !::IsValidCodePage(page) || bytes.size() > INT_MAX) {
        return std::nullopt;
    }
    // Answered here because MultiByteToWideChar reports failure for zero-length input.
    if (bytes.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(bytes.size());
    // With MB_ERR_INVALID_CHARS, bytes not valid in the page give none instead of replacement
    // characters.
    const int length =
        ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), length);
    return Narrow(text);
}

// No growth check here: each call compacts the heap, and the working-set size of -1, -1 asks the
// system to remove as many pages as it can.
void TrimWorkingSet() {
    ::HeapCompact(::GetProcessHeap(), 0);
    // The pseudo handle of the own process has all access rights and needs no closing.
    ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1),
                               static_cast<SIZE_T>(-1));
}

ShiftState ShiftStateNow() {
    ShiftState state;
    // GetKeyState sets the high bit, making the value negative, while the key is down as of the
    // messages this thread has read.
    state.shift = ::GetKeyState(VK_SHIFT) < 0;
    state.alt = ::GetKeyState(VK_MENU) < 0;
    state.ctrl = ::GetKeyState(VK_CONTROL) < 0;
    return state;
}

// A missing key or value means off without error; a value of another type reports
// ERROR_UNSUPPORTED_TYPE as text. Any non-empty text counts as on, without comparison with the
// program path.
AutostartState ReadAutostart() {
    AutostartState state;
    RegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.put()) !=
        ERROR_SUCCESS) {
        return state;  // no key: off, and no error
    }
    std::wstring data;
    const LONG status = QueryTextValue(key.get(), kRunValue, &data);
    if (status == ERROR_FILE_NOT_FOUND) {
        return state;  // no value: off, and no error
    }
    if (status != ERROR_SUCCESS) {
        state.error = SystemErrorText(static_cast<DWORD>(status));
        return state;
    }
    state.enabled = !data.empty();
    return state;
}

// The Run key is opened, never created, so its absence is reported as an error.
std::string WriteAutostart(bool enable, const std::string& programPath) {
    RegKey key;
    LONG status = ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.put());
    if (status != ERROR_SUCCESS) {
        return SystemErrorText(static_cast<DWORD>(status));
    }
    if (enable) {
        // Quoted so that a path with spaces stays one command; the byte size given includes the
        // terminating NUL, e.g. 10 characters give 22 bytes.
        const std::wstring data = L"\"" + Widen(programPath) + L"\"";
        status = ::RegSetValueExW(key.get(), kRunValue, 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(data.c_str()),
                                  static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    } else {
        status = ::RegDeleteValueW(key.get(), kRunValue);
        // Turning off an autostart that is already off succeeds.
        if (status == ERROR_FILE_NOT_FOUND) {
            status = ERROR_SUCCESS;
        }
    }
    return status == ERROR_SUCCESS ? std::string() : SystemErrorText(static_cast<DWORD>(status));
}

bool AcquireInstanceLock(const std::string& name) {
    ::SetLastError(ERROR_SUCCESS);
    // The last error is cleared first because CreateMutexW returns a valid handle to an existing
    // mutex and signals that case only through ERROR_ALREADY_EXISTS. The KernelObject then closes
    // such a handle on return.
    KernelObject mutex(::CreateMutexW(nullptr, TRUE, Widen(name).c_str()));
    const DWORD code = ::GetLastError();
    if (!mutex || code == ERROR_ALREADY_EXISTS) {
        return false;
    }
    // Moved into the global so that no destructor closes it; the lock lasts until the process
    // ends.
    instanceMutex = mutex.release();
    return true;
}

// Qt reports the end of the session through QGuiApplication::commitDataRequest here.
int TerminationRequestDescriptor() {
    return -1;
}

// No descriptor exists on this platform, so there is nothing to consume.
void AcknowledgeTerminationRequest() {}

}  // namespace platform
