#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// The cross-fade between two frames when the photo changes: what the screen shows while the
// frame shown before gives way to the new one.

// Paints the blend of two premultiplied canvases into `target`, `progress` (0..1) of the way
// from `from` to `to`, at the constant alpha `opacity` (0..1), replacing what the target held.
// A `from` of another size (the frame was zoomed meanwhile) is stretched over `to`.
void PaintBlend(QPainter& painter, const QRectF& target, const QImage& from, const QImage& to,
                double progress, double opacity);

// The blend as an image of `to`'s size and pixel ratio, fully opaque constant alpha.
QImage BlendFrames(const QImage& from, const QImage& to, double progress);

// The state of one fade: the frame it comes from and when it started. The frame it goes to is
// whatever is presented meanwhile.
class FrameFade {
public:
    static constexpr int DurationMs = 500;

    // Starts a fade from `from` (what the screen showed) at `nowMs`.
    void Start(QImage from, qint64 nowMs);
    void Stop() { from = QImage(); }
    bool Running() const { return !from.isNull(); }
    // How far the fade has come at `nowMs`, 0..1.
    double Progress(qint64 nowMs) const;
    const QImage& From() const { return from; }

private:
    QImage from;
    qint64 startMs = 0;
};
