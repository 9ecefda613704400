#include "VersionInfoUnit.h"

// Program files here carry no version resource: the running program's is the one it was
// built with.
std::optional<VersionResource> ReadVersionResource(const QString&) {
    return BuildVersionResource();
}
