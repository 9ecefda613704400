#include "FrameFade.h"

#include <QPainter>

#include <algorithm>

void PaintBlend(QPainter& painter, const QRectF& target, const QImage& from, const QImage& to,
                double progress, double opacity) {
    if (from.size() != to.size()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    // Drawn with an opacity, Source weighs the new pixels against those there: from x (1 - t)
    // + to x t. Drawn over each other, translucent parts would darken halfway through, and the
    // toolkit's Plus saturates before it weighs.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1);
    painter.drawImage(target, from, QRectF(from.rect()));
    painter.setOpacity(std::clamp(progress, 0.0, 1.0));
    painter.drawImage(target, to, QRectF(to.rect()));
    if (opacity < 1) {
        painter.setOpacity(1);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(target, QColor(0, 0, 0, qRound(std::clamp(opacity, 0.0, 1.0) * 255)));
    }
}

QImage BlendFrames(const QImage& from, const QImage& to, double progress) {
    QImage blend(to.size(), QImage::Format_ARGB32_Premultiplied);
    if (blend.isNull()) {
        return blend;
    }
    blend.fill(Qt::transparent);
    {
        QPainter painter(&blend);  // in pixels: the ratio is set once it is drawn
        PaintBlend(painter, QRectF(blend.rect()), from, to, progress, 1.0);
    }
    blend.setDevicePixelRatio(to.devicePixelRatio());
    return blend;
}

void FrameFade::Start(QImage image, qint64 nowMs) {
    from = std::move(image);
    startMs = nowMs;
}

double FrameFade::Progress(qint64 nowMs) const {
    return std::clamp(double(nowMs - startMs) / DurationMs, 0.0, 1.0);
}
