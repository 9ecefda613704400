/*
 * Implements the imaging operations on top of the decoders: each decode opens a decoder chosen by
 * file content, reads its header, and refuses anything that fails ImageHeader::isValid before any
 * pixels are decoded. Decoders work only in stored coordinates, so results are turned upright
 * afterwards with the EXIF flags. DecodeImagePart maps the upright request back to a stored area,
 * lets the decoder reduce it, then maps the covered area forward to find the fractional source
 * rectangle inside the reduced image. The rest wraps QImage and QPainter for creating, converting,
 * cropping, turning and drawing images.
 */
#include "Imaging.h"

#include "ImageDecoder.h"

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

// In Qt, Rotate270 is Rotate90 combined with mirror and flip, so this flag alone marks every
// orientation that swaps width and height.
bool TurnsByQuarter(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// The stored picture shown upright: mirrored, flipped, then turned clockwise, as the toolkit
// orders them.
QImage Upright(QImage image, QImageIOHandler::Transformations transformation) {
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip) {
        image = std::move(image).mirrored(mirror, flip);
    }
    if (TurnsByQuarter(transformation)) {
        image = image.transformed(QTransform().rotate(90));
    }
    return image;
}

}  // namespace

// For example, a stored 4000x3000 picture with a quarter turn is shown as 3000x4000.
QSize ImageHeader::size() const {
    return TurnsByQuarter(transformation) ? storedSize.transposed() : storedSize;
}

bool ImageHeader::isValid() const {
    // The product is taken in qint64 because 50000x50000 already overflows int; a default header
    // has an empty size and so is invalid.
    return storedSize.width() > 0 && storedSize.height() > 0 &&
           qint64(storedSize.width()) * storedSize.height() <= MaxImagePixels &&
           coefficientBytes <= MaxCoefficientBytes;
}

ImageHeader ReadImageHeader(const QString& path) {
    const auto decoder = OpenImageDecoder(path);
    return decoder ? decoder->header() : ImageHeader{};
}

QSize ImageSize(const QString& path) {
    const ImageHeader header = ReadImageHeader(path);
    return header.isValid() ? header.size() : QSize();
}

QImage DecodeImage(const QString& path) {
    const auto decoder = OpenImageDecoder(path);
    const ImageHeader header = decoder ? decoder->header() : ImageHeader{};
    if (!header.isValid()) {
        return {};
    }
    StoredPart whole = decoder->decode(QRect(QPoint(0, 0), header.storedSize), header.storedSize);
    // A reduced, cut-short or null result counts as failure, so a whole decode never returns a
    // partial picture.
    if (whole.image.size() != header.storedSize) {
        return {};
    }
    return Upright(std::move(whole.image), header.transformation);
}

DecodedPart DecodeImagePart(const QString& path, const QRectF& requested, const QSize& needed) {
    const auto decoder = OpenImageDecoder(path);
    const ImageHeader header = decoder ? decoder->header() : ImageHeader{};
    if (!header.isValid() || needed.isEmpty()) {
        return {};
    }
    // The request is clipped to the upright picture; a request lying wholly outside it gives a
    // null result.
    const QRectF part = requested.intersected(QRectF(QPointF(0, 0), QSizeF(header.size())));
    if (part.isEmpty()) {
        return {};
    }
    // Decoders work in stored coordinates; the turn is applied to the reduced picture.
    const QTransform toUpright = OrientationTransform(header.storedSize, header.transformation);
    // toAlignedRect widens to whole stored pixels, and the intersection keeps the area inside the
    // picture, as decode requires.
    const QRect area = toUpright.inverted().mapRect(part).toAlignedRect().intersected(
        QRect(QPoint(0, 0), header.storedSize));
    // With a quarter turn, needing 300x200 upright means needing 200x300 stored.
    const QSize storedNeeded = TurnsByQuarter(header.transformation) ? needed.transposed() : needed;
    StoredPart stored = decoder->decode(area, storedNeeded);
    if (stored.image.isNull() || stored.area.isEmpty()) {
        return {};
    }
    QImage image = Upright(std::move(stored.image), header.transformation);
    const QRectF uprightArea = toUpright.mapRect(QRectF(stored.area));
    // Image pixels per upright pixel: an 800-wide area decoded into 100 pixels gives sx 0.125, so
    // a part starting 400 pixels into the area starts at source x 50.
    const double sx = image.width() / uprightArea.width();
    const double sy = image.height() / uprightArea.height();
    const QRectF source((part.x() - uprightArea.x()) * sx, (part.y() - uprightArea.y()) * sy,
                        part.width() * sx, part.height() * sy);
    // The covered area may reach past the picture, so the source is kept inside the image.
    const QRectF inside = source.intersected(QRectF(image.rect()));
    return {std::move(image), inside, header.taken};
}

QImage NewImage(const QSize& size, ImageKind kind) {
    QImage image(
        size, kind == ImageKind::Argb ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (!image.isNull()) {
        image.fill(0);
    }
    return image;
}

QImage Premultiplied(QImage image) {
    if (image.isNull()) {
        return image;
    }
    // The target format is chosen from the image before conversion, so opaque images stay RGB32.
    return std::move(image).convertToFormat(
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

QImage CopyRect(const QImage& image, const QRectF& part) {
    // Edges are rounded to the nearest pixel and QRect's corner is inclusive, hence the minus one:
    // left 10.4 and right 20.6 give columns 10 through 20.
    const QRect whole =
        QRect(QPoint(int(std::lround(part.left())), int(std::lround(part.top()))),
              QPoint(int(std::lround(part.right())) - 1, int(std::lround(part.bottom())) - 1));
    const QRect inside = whole.intersected(image.rect());
    if (image.isNull() || inside.isEmpty()) {
        return {};
    }
    return image.copy(inside).convertToFormat(QImage::Format_RGB32);
}

QImage Turn(const QImage& image, TurnBy turn) {
    return image.transformed(QTransform().rotate(turn == TurnBy::Clockwise90 ? 90 : 270));
}

QTransform TurnTransform(const QSizeF& size, TurnBy turn) {
    // Clockwise: (x, y) -> (h - y, x); anticlockwise: (x, y) -> (y, w - x).
    return turn == TurnBy::Clockwise90 ? QTransform(0, 1, -1, 0, size.height(), 0)
                                       : QTransform(0, -1, 1, 0, 0, size.width());
}

QTransform OrientationTransform(const QSizeF& storedSize,
                                QImageIOHandler::Transformations transformation) {
    // The toolkit mirrors, then flips, then turns clockwise.
    QTransform t;
    if (transformation.testFlag(QImageIOHandler::TransformationMirror)) {
        // Maps x to width minus x; the flip below does the same for y.
        t *= QTransform(-1, 0, 0, 1, storedSize.width(), 0);
    }
    if (transformation.testFlag(QImageIOHandler::TransformationFlip)) {
        t *= QTransform(1, 0, 0, -1, 0, storedSize.height());
    }
    if (TurnsByQuarter(transformation)) {
        // Qt applies the left factor first, so the product mirrors, flips, then turns; mirroring
        // and flipping keep the stored size the turn is computed from.
        t *= TurnTransform(storedSize, TurnBy::Clockwise90);
    }
    return t;
}

Surface::Surface(QImage& target) : painter(&target) {
    // Smooth transforms give the bilinear filtering when images are stretched or rotated.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

void Surface::RotateAbout(const QPointF& centre, double degrees) {
    // Moving the centre to the origin, rotating, and moving back keeps the centre fixed;
    // setWorldTransform replaces any earlier rotation rather than adding to it.
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    painter.setWorldTransform(t);
}

void Surface::DrawImage(const QImage& image, const QRectF& target) {
    painter.drawImage(target, image, QRectF(image.rect()));
}

void Surface::DrawImagePart(const QImage& image, const QRectF& target, const QRectF& source) {
    painter.drawImage(target, image, source);
}

void Surface::DrawImageAt(const QImage& image, const QPoint& topLeft) {
    painter.drawImage(QRectF(topLeft, QSizeF(image.size())), image, QRectF(image.rect()));
}

}  // namespace imaging
