/*
 * Turns photo requests into images, and decodes them one at a time on a worker thread. A request
 * asks either for its crop directly or for a crop source: the whole turned photo, decoded once at
 * a size from which CutFromSource can cut every zoom up to CropSourceZoom. PhotoLoader keeps one
 * wanted request and a queue of ahead requests under its mutex. Want and Ahead replace them and
 * wake the worker, which takes the wanted one first, decodes outside the lock and posts each
 * result to the owner's thread as `decoded`.
 */
#include "PhotoLoader.h"

#include "frame/FrameComposition.h"
#include "frame/FrameGeometry.h"
#include "imaging/Imaging.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

QString PhotoRequest::cacheKey() const {
    return MakePhotoCacheKey(path, rotate, zoom, hoff, voff);
}

PhotoRequest PhotoRequest::sourceRequest() const {
    // Zoom and offsets are left at zero, so every request for the same photo, turn and target
    // yields an equal source request under the defaulted ==.
    return {.path = path, .rotate = rotate, .target = target, .cropSource = true};
}

QImage PrepareRequested(const PhotoRequest& request) {
    if (request.cropSource) {
        return PrepareCropSource(request.path, request.rotate, request.target);
    }
    return PreparePhoto(request.path, request.rotate, request.zoom, request.hoff, request.voff,
                        request.target);
}

namespace {

double AreaAspect(const QSize& target) {
    // The photo area is the target less one pixel on each side: a target of 402x302 gives 400/300,
    // about 1.333. It is only called after width and height are checked to be above 2, so the
    // divisor is positive.
    return double(target.width() - 2) / (target.height() - 2);
}

}  // namespace

QImage PrepareCropSource(const QString& path, bool rotate, const QSize& target) {
    if (target.width() <= 2 || target.height() <= 2) {
        return {};
    }
    // Only the header is read here, so the decode size is chosen before any pixels are decoded.
    const imaging::ImageHeader header = imaging::ReadImageHeader(path);
    if (!header.isValid()) {
        return {};
    }
    const QSizeF upright(header.size());
    // A quarter turn exchanges the sides: a 4000x3000 photo becomes 3000x4000.
    const QSizeF turned = rotate ? upright.transposed() : upright;
    // The smallest crop is this part of the fitted rectangle; it must keep `target` pixels.
    const QRectF fitted = CropRect(turned, 0, 0, 0, AreaAspect(target));
    // Worked through with a fitted rectangle of 4000x3000 and a target of 402x302: least is 1 -
    // 60/100 = 0.4, the quotients are 402/1600 = 0.251 and 302/1200 = 0.2517, and the larger,
    // 0.2517, is kept. The cap at 1 means the photo is never enlarged.
    const double least = 1 - CropSourceZoom / 100.0;
    const double factor = std::min(1.0, std::max(target.width() / (least * fitted.width()),
                                                 target.height() / (least * fitted.height())));
    // Continuing the example, this gives ceil(1006.7) by ceil(755) = 1007x755. Rounding up keeps
    // the tightest crop from falling below the target, and the floor of 1 keeps a tiny factor from
    // giving an empty size.
    const QSize size(std::max(1, int(std::ceil(turned.width() * factor))),
                     std::max(1, int(std::ceil(turned.height() * factor))));
    // The source rectangle is given in the photo's upright coordinates, while `size` is already
    // the turned size.
    return DecodeStretched(path, QRectF(QPointF(0, 0), upright), rotate, size);
}

QImage CutFromSource(const QImage& source, const PhotoRequest& request) {
    if (source.isNull() || request.target.width() <= 2 || request.target.height() <= 2) {
        return {};
    }
    const QRectF crop = CropRect(QSizeF(source.size()), request.zoom, request.hoff, request.voff,
                                 AreaAspect(request.target));
    // The test is written negated so that a NaN width or height is rejected as well.
    if (!(crop.width() > 0 && crop.height() > 0)) {
        return {};
    }
    // Area averaging: the source may be several times the target, where bilinear drawing
    // would alias fine detail.
    QImage cut = source.copy(crop.toAlignedRect())
                     .scaled(request.target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    // The cut carries the source's TakenText entry, so the day the photo was taken stays available
    // to whoever shows the cut.
    cut.setText(QLatin1String(TakenText), source.text(QLatin1String(TakenText)));
    return cut;
}

// The worker starts here. It is the last member declared, so the mutex, the condition and the
// queues already exist when Run first touches them.
PhotoLoader::PhotoLoader() : worker([this] { Run(); }) {}

PhotoLoader::~PhotoLoader() {
    {
        std::lock_guard lock(mutex);
        // Set under the lock so that the worker's wait predicate sees it. Queued requests are
        // abandoned, and join waits only for the decode under way.
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void PhotoLoader::Want(std::optional<PhotoRequest> request) {
    {
        std::lock_guard lock(mutex);
        // Asking again for the request being decoded clears `wanted`, because its result is
        // already coming. Equality covers every field, cropSource included.
        wanted = request == decoding ? std::nullopt : std::move(request);
    }
    wake.notify_one();
}

void PhotoLoader::Ahead(std::vector<PhotoRequest> requests) {
    {
        std::lock_guard lock(mutex);
        // The ahead queue is replaced as a whole, and requests equal to the one under way are left
        // out.
        ahead.clear();
        for (PhotoRequest& request : requests) {
            if (request != decoding) {
                ahead.push_back(std::move(request));
            }
        }
    }
    wake.notify_one();
}

void PhotoLoader::Run() {
    for (;;) {
        PhotoRequest request;
        {
            std::unique_lock lock(mutex);
            // The predicate covers spurious wakeups, and also notifications sent before the worker
            // began waiting.
            wake.wait(lock, [this] { return stopping || wanted || !ahead.empty(); });
            if (stopping) {
                return;
            }
            if (wanted) {
                request = std::move(*wanted);
                wanted.reset();
            } else {
                request = std::move(ahead.front());
                ahead.pop_front();
            }
            // Recorded under the same lock, so that Want and Ahead can compare against it and skip
            // a duplicate.
            decoding = request;
        }
        // The decode runs without the lock, so Want and Ahead can replace the waiting requests
        // meanwhile.
        PreparedPhoto photo{request, PrepareRequested(request)};
        {
            std::lock_guard lock(mutex);
            decoding.reset();
        }
        // Delivered on the owner's thread; a loader destroyed meanwhile drops it.
        QMetaObject::invokeMethod(
            this, [this, photo = std::move(photo)] { emit decoded(photo); }, Qt::QueuedConnection);
    }
}
