#pragma once

#include <QString>

#include <functional>

// Web pages open through OpenUrl, so that tests can see which address would have opened.
// The user interface installs the desktop's own opener.

using UrlOpener = std::function<void(const QString& url)>;

void OpenUrl(const QString& url);

// Replaces the opener and returns the previous one.
UrlOpener SetUrlOpener(UrlOpener opener);

// Files open in the desktop's default program for them, through OpenFile, for the same reason.
// The opener answers whether the program could be started.
using FileOpener = std::function<bool(const QString& path)>;

bool OpenFile(const QString& path);

// Replaces the opener and returns the previous one.
FileOpener SetFileOpener(FileOpener opener);
