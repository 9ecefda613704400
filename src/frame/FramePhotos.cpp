/*
 * Keeps decoded photos beside the one the skin's cache shows and moves them into that cache.
 * Supply tries the cache itself, then the kept list, then a cut from the crop source, and only
 * then asks the loader. Decoded files each answer as the awaited photo, a failure, the crop source
 * or a photo wanted ahead, and emits arrived only for the awaited one. Install moves the photo
 * being left into the kept list, and Trim keeps only the one left and those wanted ahead.
 */
#include "FramePhotos.h"

#include "skins/SkinModel.h"

#include <algorithm>

FramePhotos::FramePhotos() {
    connect(&loader, &PhotoLoader::decoded, this, &FramePhotos::Decoded);
}

bool FramePhotos::Supply(TSkin& skin, const PhotoRequest& request, bool retry, bool viaSource) {
    // A hit needs the same key and the exact target size, so a resized area is decoded again.
    if (!skin.PhotoCache.isNull() && skin.PhotoCacheKey == request.cacheKey() &&
        skin.PhotoCache.size() == request.target) {
        shown = request;
        StopWaiting();
        return true;
    }
    const auto at = std::find_if(kept.begin(), kept.end(), [&request](const PreparedPhoto& p) {
        return p.request == request;
    });
    if (at != kept.end()) {
        // The image is moved out before erase, which invalidates the iterator.
        QImage image = std::move(at->image);
        kept.erase(at);
        Install(skin, request, std::move(image));
        return true;
    }
    // Only crops up to CropSourceZoom are cut from the source; deeper zooms are decoded as
    // requested.
    viaSource = viaSource && request.zoom <= CropSourceZoom;
    if (viaSource && source && source->request == request.sourceRequest()) {
        Install(skin, request, CutFromSource(source->image, request));
        return true;
    }
    const PhotoRequest needed = viaSource ? request.sourceRequest() : request;
    if (failed == needed) {
        if (!retry) {
            // The empty image clears the cache, so the previous photo is not left showing.
            Install(skin, request, QImage());  // the area stays empty, as after the failure
            return false;
        }
        failed.reset();
    }
    // Asking the loader only when the need changes keeps repeated calls from restarting the same
    // decode.
    if (wanted != needed) {
        wanted = needed;
        loader.Want(needed);
    }
    return false;
}

void FramePhotos::Ahead(const std::vector<PhotoRequest>& requests) {
    wantedAhead.clear();
    std::vector<PhotoRequest> missing;
    for (const PhotoRequest& request : requests) {
        wantedAhead.push_back(request);
        const bool atHand =
            shown == request || (source && source->request == request) ||
            std::any_of(kept.begin(), kept.end(),
                        [&request](const PreparedPhoto& p) { return p.request == request; });
        // Photos already shown, kept, failed or awaited are not handed to the loader again.
        if (!atHand && failed != request && wanted != request) {
            missing.push_back(request);
        }
    }
    Trim();
    loader.Ahead(std::move(missing));
}

void FramePhotos::DropCropSource() {
    source.reset();
}

void FramePhotos::Decoded(const PreparedPhoto& photo) {
    if (wanted == photo.request) {
        wanted.reset();
        if (photo.image.isNull()) {
            failed = photo.request;
        } else if (photo.request.cropSource) {
            source = photo;
        } else {
            kept.push_back(photo);
        }
        emit arrived();
        return;
    }
    // A failed photo decoded ahead is dropped without being recorded in failed.
    if (photo.image.isNull() ||
        std::find(wantedAhead.begin(), wantedAhead.end(), photo.request) == wantedAhead.end()) {
        return;  // asked for before the frame moved on
    }
    if (photo.request.cropSource) {
        source = photo;
    } else {
        kept.push_back(photo);
        Trim();
    }
}

void FramePhotos::Install(TSkin& skin, const PhotoRequest& request, QImage image) {
    // The photo just left stays at hand for a step back; another crop of the same photo does not.
    if (!skin.PhotoCache.isNull() && shown && shown->cacheKey() == skin.PhotoCacheKey &&
        (shown->path != request.path || shown->rotate != request.rotate)) {
        left = shown;
        kept.push_back({*shown, std::move(skin.PhotoCache)});
    }
    // An empty image gets an empty key, so the cache test in Supply cannot match it.
    skin.PhotoCacheKey = image.isNull() ? QString() : request.cacheKey();
    skin.PhotoCache = std::move(image);
    shown = skin.PhotoCache.isNull() ? std::nullopt : std::optional(request);
    StopWaiting();
    Trim();
}

void FramePhotos::StopWaiting() {
    if (wanted) {
        wanted.reset();
        loader.Want(std::nullopt);
    }
}

void FramePhotos::Trim() {
    std::vector<PreparedPhoto> keep;
    for (PreparedPhoto& photo : kept) {
        const bool needed =
            photo.request == left ||
            std::find(wantedAhead.begin(), wantedAhead.end(), photo.request) != wantedAhead.end();
        const bool twice = std::any_of(keep.begin(), keep.end(), [&photo](const PreparedPhoto& p) {
            return p.request == photo.request;
        });
        // Only the first copy of a request survives, and the photo now shown is never kept twice.
        if (needed && !twice && photo.request != shown) {
            keep.push_back(std::move(photo));
        }
    }
    kept = std::move(keep);
}
