/*
 * Routes URL and file opening through replaceable callbacks kept in function-local statics. When
 * no callback is installed, each request is only reported on standard error. The setters move the
 * current callback out before storing the new one and return the old one, so a caller can put it
 * back later.
 */
#include "Shell.h"

#include <cstdio>

namespace {

UrlOpener& CurrentOpener() {
    static UrlOpener opener;
    return opener;
}

FileOpener& CurrentFileOpener() {
    static FileOpener opener;
    return opener;
}

}  // namespace

void OpenUrl(const QString& url) {
    if (const UrlOpener& opener = CurrentOpener()) {
        opener(url);
    } else {
        std::fprintf(stderr, "Tallowquince: would open %s\n", qUtf8Printable(url));
    }
}

UrlOpener SetUrlOpener(UrlOpener opener) {
    // Moving the old opener out before assigning leaves the caller holding it, ready to be passed
    // back to restore it.
    UrlOpener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

bool OpenFile(const QString& path) {
    if (const FileOpener& opener = CurrentFileOpener()) {
        return opener(path);
    }
    std::fprintf(stderr, "Tallowquince: would open %s\n", qUtf8Printable(path));
    // With no file opener installed, the request counts as a success.
    return true;
}

FileOpener SetFileOpener(FileOpener opener) {
    FileOpener previous = std::move(CurrentFileOpener());
    CurrentFileOpener() = std::move(opener);
    return previous;
}
