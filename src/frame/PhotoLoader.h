#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A photo prepared for a photo area of `target` size (the cache's size, the area plus its
// one-pixel overlap): the crop that zoom and the offsets choose, after the quarter turn of
// `rotate`. hoff and voff are as the composition uses them (negated, exchanged for `rotate`).
struct PhotoRequest {
    QString path;
    bool rotate = false;
    int zoom = 0;
    int hoff = 0;
    int voff = 0;
    QSize target;
    // Instead of the crop, the whole turned photo at a size from which every crop up to
    // CropSourceZoom is cut without loss: zoom and offsets then change without a decode.
    bool cropSource = false;

    // The skin cache's key for the crop.
    QString cacheKey() const;
    // The crop source that serves this request.
    PhotoRequest sourceRequest() const;
    bool operator==(const PhotoRequest& other) const = default;
};

// The largest zoom a crop source serves; the options dialog offers 0..60.
inline constexpr int CropSourceZoom = 60;

struct PreparedPhoto {
    PhotoRequest request;
    QImage image;  // null when the photo could not be decoded
};

// Decodes what the request asks for; runs on any thread.
QImage PrepareRequested(const PhotoRequest& request);
// The whole photo turned for `rotate`, as small as it can be while the crop of every zoom up
// to CropSourceZoom keeps at least `target` pixels. Null when it cannot be read.
QImage PrepareCropSource(const QString& path, bool rotate, const QSize& target);
// The crop of `request` cut out of its crop source and stretched to the target size.
QImage CutFromSource(const QImage& source, const PhotoRequest& request);

// Decodes photos on a worker thread of its own, one at a time. The photo the frame waits for
// goes first, and of several asked for before the worker got to them only the newest counts;
// photos wanted ahead are decoded when nothing is waited for. Results arrive through
// `decoded` on the thread that owns the loader.
class PhotoLoader : public QObject {
    Q_OBJECT
public:
    PhotoLoader();
    // Waits for a decode under way; nothing arrives afterwards.
    ~PhotoLoader() override;

    // The photo waited for, replacing one not started yet; none withdraws it.
    void Want(std::optional<PhotoRequest> request);
    // The photos to decode ahead, in order, replacing the earlier ones not started yet.
    void Ahead(std::vector<PhotoRequest> requests);

signals:
    void decoded(const PreparedPhoto& photo);

private:
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::optional<PhotoRequest> wanted;
    std::deque<PhotoRequest> ahead;
    std::optional<PhotoRequest> decoding;  // under way: asked for again, it is not queued
    bool stopping = false;
    std::thread worker;
};
