#pragma once

#include "frame/PhotoLoader.h"

#include <QObject>

#include <optional>
#include <vector>

struct TSkin;

// The photos of the frame beside the one shown (which the skin's cache holds): the photo just
// left and those wanted ahead, decoded off the user-interface thread. At most two are kept;
// while the options dialog adjusts a single photo, also its crop source.
class FramePhotos : public QObject {
    Q_OBJECT
public:
    FramePhotos();

    // Puts the photo of `request` into the skin's cache when it is at hand and answers true;
    // otherwise has it decoded and leaves the cache as it is (`arrived` follows). A photo that
    // failed to decode is tried again only when `retry` is set. With `viaSource`, the crop is cut
    // from the photo's crop source, which is decoded for it.
    bool Supply(TSkin& skin, const PhotoRequest& request, bool retry, bool viaSource);
    // The photos to have ready next; what else is kept is the photo just left.
    void Ahead(const std::vector<PhotoRequest>& requests);
    // Leaving the options dialog drops the crop source.
    void DropCropSource();

    // A photo is being decoded for the frame.
    bool Waiting() const { return wanted.has_value(); }
    // What the skin's cache shows, as far as it came from here.
    const std::optional<PhotoRequest>& Shown() const { return shown; }
    // The photos kept beside the one shown.
    const std::vector<PreparedPhoto>& Kept() const { return kept; }
    const std::optional<PreparedPhoto>& CropSource() const { return source; }

signals:
    // The photo waited for is ready: the next Supply puts it in place.
    void arrived();

private:
    void Decoded(const PreparedPhoto& photo);
    void Install(TSkin& skin, const PhotoRequest& request, QImage image);
    void StopWaiting();
    void Trim();

    std::optional<PhotoRequest> wanted;
    std::optional<PhotoRequest> shown;
    std::optional<PhotoRequest> left;
    std::vector<PhotoRequest> wantedAhead;
    std::vector<PreparedPhoto> kept;
    std::optional<PreparedPhoto> source;
    std::optional<PhotoRequest> failed;  // not decoded again unless retried
    PhotoLoader loader;
};
