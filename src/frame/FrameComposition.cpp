/*
 * Draws the frame window's picture. The photo is decoded and cropped into the skin's photo cache,
 * and is decoded again only when its cache key changes. The skin's layers are drawn over the
 * photo, and the result is turned when `rotate` is set. The frame is then scaled and rotated onto
 * a square, transparent, premultiplied canvas sized in device pixels. InputRuns turns that
 * canvas's alpha into the input region. RenderFrame strings these steps together: it asks the file
 * list for a path, draws the canvas and records the window size. The skin's PhotoCache,
 * PhotoCacheKey and layer images are state kept between calls.
 */
#include "FrameComposition.h"

#include "core/SettingsUnit.h"
#include "imaging/Imaging.h"
#include "photos/FilesUnit.h"
#include "skins/SkinModel.h"
#include "skins/SkinPackage.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using imaging::ImageKind;
using imaging::Surface;
using imaging::TurnBy;

namespace {

// A transparent border around the frame image softens the rotated frame's outer edges.
constexpr int FrameMargin = 1;

// The photo step of the composition: refreshes the cache when the key changed, then draws it.
void DrawPhoto(TSkin& skin, Surface& surface, const QString& path, bool rotate, int zoom, int hoff,
               int voff, int margin, PhotoDecoding decoding) {
    // The key covers every input that changes the decoded pixels. With PhotoDecoding::Elsewhere
    // the cache is only drawn and never refilled here.
    const QString key = MakePhotoCacheKey(path, rotate, zoom, hoff, voff);
    if (decoding == PhotoDecoding::Here && key != skin.PhotoCacheKey) {
        // The cache is emptied before decoding, so a failed decode leaves no stale photo under the
        // layers.
        skin.PhotoCache = QImage();
        skin.PhotoCacheKey.clear();
        QImage photo = PreparePhoto(path, rotate, zoom, hoff, voff,
                                    QSize(skin.AreaWidth + 2, skin.AreaHeight + 2));
        if (photo.isNull()) {
            return;  // the next refresh tries again
        }
        skin.PhotoCache = std::move(photo);
        skin.PhotoCacheKey = key;
    }
    if (!skin.PhotoCache.isNull()) {
        surface.DrawImageAt(skin.PhotoCache,
                            QPoint(skin.AreaX - 1 + margin, skin.AreaY - 1 + margin));
    }
}

void DrawLayers(TSkin& skin, Surface& surface, int margin) {
    for (const auto& layer : skin.Layers) {
        // Image is empty until the first draw. Afterwards it holds an image, possibly a null one,
        // so the decode is never repeated.
        if (!layer->Image) {
            // Decoded once; a layer that fails stays null and is not tried again.
            layer->Image =
                imaging::Premultiplied(imaging::DecodeImage(LayerFilePath(layer->FileName)));
        }
        if (!layer->Image->isNull()) {
            surface.DrawImageAt(*layer->Image, QPoint(layer->X + margin, layer->Y + margin));
        }
    }
}

}  // namespace

QImage CropPhoto(QImage photo, int zoom, int hoff, int voff, double aspect) {
    // The pixels move into a local, so the by-value parameter no longer holds them.
    const QImage consumed = std::exchange(photo, QImage());
    if (consumed.isNull()) {
        return {};
    }
    return imaging::CopyRect(consumed, CropRect(consumed.size(), zoom, hoff, voff, aspect));
}

QImage PreparePhoto(const QString& path, bool rotate, int zoom, int hoff, int voff,
                    const QSize& target) {
    // An empty target returns null before the file is even opened.
    if (target.isEmpty()) {
        return {};
    }
    const imaging::ImageHeader header = imaging::ReadImageHeader(path);
    if (!header.isValid()) {
        return {};
    }
    // The crop is chosen on the photo as turned for the area, and decoded upright.
    const QSizeF upright(header.size());
    // With rotate, crop coordinates are those of the photo as turned by Clockwise270. For example,
    // a 4000x3000 photo's bounds become 3000x4000 before CropRect sees them.
    const QTransform toTurned =
        rotate ? imaging::TurnTransform(upright, TurnBy::Clockwise270) : QTransform();
    const QRectF crop = CropRect(toTurned.mapRect(QRectF(QPointF(0, 0), upright)).size(), zoom,
                                 hoff, voff, double(target.width() - 2) / (target.height() - 2));
    // Written as a negation so that NaN sizes are rejected as well.
    if (!(crop.width() > 0 && crop.height() > 0)) {
        return {};
    }
    // The inverse maps the chosen crop back to upright pixel coordinates, which is what the
    // decoder reads.
    return DecodeStretched(path, toTurned.inverted().mapRect(crop), rotate, target);
}

QImage DecodeStretched(const QString& path, const QRectF& part, bool rotate, const QSize& size) {
    imaging::DecodedPart decoded =
        imaging::DecodeImagePart(path, part, rotate ? size.transposed() : size);
    if (decoded.image.isNull() || decoded.source.isEmpty()) {
        return {};
    }
    if (rotate) {
        // The source rectangle is mapped using the image's size before the turn, so it must be
        // mapped before the image itself is turned.
        decoded.source = imaging::TurnTransform(decoded.image.size(), TurnBy::Clockwise270)
                             .mapRect(decoded.source);
        decoded.image = imaging::Turn(decoded.image, TurnBy::Clockwise270);
    }
    QImage image = imaging::NewImage(size, ImageKind::Rgb);
    if (image.isNull()) {
        return {};
    }
    // Stretches decoded.source of the decoded image over the whole new image.
    Surface(image).DrawImagePart(decoded.image, QRectF(QPointF(0, 0), QSizeF(size)),
                                 decoded.source);
    const QDateTime taken =
        decoded.taken.isValid() ? decoded.taken : QFileInfo(path).lastModified();
    image.setText(QLatin1String(TakenText), taken.toString(Qt::ISODate));
    return image;
}

QString PhotoToolTip(const QString& path, const QImage& prepared, bool sample,
                     const QLocale& locale) {
    const QString name = QFileInfo(path).fileName();
    const QDateTime taken =
        QDateTime::fromString(prepared.text(QLatin1String(TakenText)), Qt::ISODate);
    // An unreadable or absent TakenText gives the name alone, just as the sample does.
    if (sample || !taken.isValid()) {
        return name;
    }
    return name + u'\n' + locale.toString(taken.date(), QLocale::LongFormat);
}

QImage ComposeFrameImage(TSkin& skin, const QString& path, bool rotate, int zoom, int hoff,
                         int voff, int margin, PhotoDecoding decoding) {
    // Sized in the skin's upright dimensions plus `margin` on each side. The quarter turn comes
    // after drawing.
    QImage frame = imaging::NewImage(QSize(skin.Width + 2 * margin, skin.Height + 2 * margin),
                                     ImageKind::Argb);
    if (frame.isNull()) {
        return frame;
    }
    if (rotate) {
        // The skin is drawn upright and turned afterwards, so the horizontal and vertical offsets
        // trade axes.
        std::swap(hoff, voff);
    }
    {
        Surface surface(frame);
        DrawPhoto(skin, surface, path, rotate, zoom, hoff, voff, margin, decoding);
        DrawLayers(skin, surface, margin);
    }
    if (rotate) {
        // For example, a 200x300 skin with margin 1 gives 202x302 before the turn and 302x202
        // after it.
        frame = imaging::Turn(frame, TurnBy::Clockwise90);
    }
    return frame;
}

void ClearToTransparent(QImage& canvas) {
    if (!canvas.isNull()) {
        // Zero in every byte, padding included, is transparent black in premultiplied ARGB.
        std::memset(canvas.bits(), 0, size_t(canvas.sizeInBytes()));
    }
}

QImage DrawFrameCanvas(TSkin& skin, const QString& path, const TSettings& settings, double scale,
                       double angle, double devicePixelRatio, PhotoDecoding decoding) {
    const int side = CanvasSide(skin.Width, skin.Height, scale);
    // The window shows the canvas pixel for pixel: `side` logical pixels make this many.
    const int pixels = devicePixelRatio == 1
                           ? side
                           : std::clamp(qRound(side * devicePixelRatio), 1, MaxCanvasSide);
    // This is the ratio actually reached after rounding and clamping, not the screen's, so drawing
    // and the canvas's own ratio agree: 600 / 400 = 1.5.
    const double ratio = double(pixels) / side;
    QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    ClearToTransparent(canvas);
    if (canvas.isNull()) {
        return canvas;
    }
    const PhotoParameters photo = PhotoParametersFrom(settings);
    const QImage frame = ComposeFrameImage(skin, path, settings.rotate, photo.zoom, photo.hoff,
                                           photo.voff, FrameMargin, decoding);
    if (!frame.isNull()) {
        // The skin's drawing scale, converted from logical pixels to canvas pixels.
        const double s = DrawingScale(skin.Width, skin.Height, scale) * ratio;
        const double cx = pixels / 2.0;
        const double cy = pixels / 2.0;
        Surface surface(canvas);
        if (angle != 0) {
            // The rotation applies to the draw that follows, about the canvas centre.
            surface.RotateAbout(QPointF(cx, cy), angle);
        }
        // The frame's rectangle in single precision, widened by the scaled transparent border.
        const float fw = float(frame.width() - 2 * FrameMargin);
        const float fh = float(frame.height() - 2 * FrameMargin);
        const float left = float(cx - (fw / 2) * s);
        const float top = float(cy - (fh / 2) * s);
        const float border = float(FrameMargin * s);
        surface.DrawImage(frame, QRectF(left - border, top - border, fw * float(s) + 2 * border,
                                        fh * float(s) + 2 * border));
    }
    // Set last: a painter on an image with a ratio would draw in logical pixels.
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

QSize LogicalSize(const QImage& canvas) {
    // Divides by the canvas's ratio: 600x600 at 1.5 gives 400x400.
    return canvas.deviceIndependentSize().toSize();
}

std::vector<QRect> InputRuns(const QImage& canvas) {
    std::vector<QRect> runs;
    const QSize logical = LogicalSize(canvas);
    if (canvas.isNull() || logical.isEmpty()) {
        return runs;
    }
    // Runs on every refresh: rows are read through one pointer, not per pixel.
    const int width = canvas.width();
    const int height = canvas.height();
    // For example, 600 canvas pixels over 400 logical ones give 1.5.
    const double ratio = double(width) / logical.width();
    // The canvas columns [first, second) under each logical column.
    std::vector<std::pair<int, int>> columns(size_t(logical.width()));
    for (int x = 0; x < logical.width(); ++x) {
        // At ratio 1.5, logical column 0 covers [0, 2) and column 1 covers [1, 3). The ranges
        // overlap, so one canvas pixel can mark two logical pixels.
        columns[size_t(x)] = {int(std::floor(x * ratio)),
                              std::min(width, int(std::ceil((x + 1) * ratio)))};
    }
    const uchar* bits = canvas.constBits();
    const qsizetype stride = canvas.bytesPerLine();
    // Whether any canvas pixel under a logical pixel of the current row has alpha.
    std::vector<char> covered(size_t(logical.width()));
    for (int y = 0; y < logical.height(); ++y) {
        const int top = int(std::floor(y * ratio));
        const int bottom = std::min(height, int(std::ceil((y + 1) * ratio)));
        // Coverage is reset for each logical row and gathered over every canvas row in [top,
        // bottom).
        std::fill(covered.begin(), covered.end(), 0);
        for (int py = top; py < bottom; ++py) {
            const auto* line = reinterpret_cast<const QRgb*>(bits + py * stride);
            // Equal widths mean a ratio of 1, so exactly one canvas row lies under the logical row
            // and plain assignment is enough.
            if (width == logical.width()) {
                for (size_t x = 0; x < covered.size(); ++x) {
                    covered[x] = qAlpha(line[x]) != 0;
                }
                continue;
            }
            for (size_t x = 0; x < covered.size(); ++x) {
                // Stops at the first pixel with alpha, and skips columns already covered by an
                // earlier canvas row.
                for (int px = columns[x].first; px < columns[x].second && !covered[x]; ++px) {
                    covered[x] = qAlpha(line[px]) != 0;
                }
            }
        }
        // Splits the row into maximal covered runs. For example, covered 0 1 1 0 1 on row y gives
        // (1, y, 2, 1) and (4, y, 1, 1).
        int x = 0;
        while (x < logical.width()) {
            while (x < logical.width() && !covered[size_t(x)]) {
                ++x;
            }
            const int start = x;
            while (x < logical.width() && covered[size_t(x)]) {
                ++x;
            }
            if (x > start) {
                runs.emplace_back(start, y, x - start, 1);
            }
        }
    }
    return runs;
}

RenderedFrame RenderFrame(TSkin& skin, TFiles& files, int step, const TSettings& settings,
                          double scale, double angle, double devicePixelRatio) {
    // The list picks the photo from `step` and from the area's orientation under `rotate`.
    const QString path =
        files.NextPhoto(step, AreaOrientation(skin.AreaWidth, skin.AreaHeight, settings.rotate));
    QImage canvas = DrawFrameCanvas(skin, path, settings, scale, angle, devicePixelRatio);
    // The recorded size comes from the canvas's logical size, not its pixel size.
    const QSize recorded = RecordedWindowSize(LogicalSize(canvas));
    return {std::move(canvas), recorded, path};
}
