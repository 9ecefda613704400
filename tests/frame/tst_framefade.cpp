#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "frame/FrameComposition.h"
#include "frame/FrameFade.h"
#include "skins/SkinModel.h"
#include "skins/SkinsUnit.h"
#include "support/ImageSupport.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The largest difference of any byte of two premultiplied images of one size, against the
// blend of `a` and `b` that is `t` of the way from one to the other.
int MaxDifferenceFromBlend(const QImage& image, const QImage& a, const QImage& b, double t) {
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* p = reinterpret_cast<const uchar*>(image.constScanLine(y));
        const auto* pa = reinterpret_cast<const uchar*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const uchar*>(b.constScanLine(y));
        for (int i = 0; i < image.width() * 4; ++i) {
            const double expected = pa[i] * (1 - t) + pb[i] * t;
            worst = std::max(worst, int(std::lround(std::abs(p[i] - expected))));
        }
    }
    return worst;
}

QColor Centre(const QImage& image) {
    return QColor::fromRgba(image.pixel(image.width() / 2, image.height() / 2));
}

// Near enough for a photo seen through the skin's glass.
bool Near(const QColor& seen, Qt::GlobalColor photo) {
    const QColor expected(photo);
    return std::abs(seen.red() - expected.red()) < 40 &&
           std::abs(seen.green() - expected.green()) < 40 &&
           std::abs(seen.blue() - expected.blue()) < 40 && seen.alpha() == 255;
}

}  // namespace

class TestFrameFade : public QObject {
    Q_OBJECT

private:
    std::optional<QTemporaryDir> temp;
    QString red, blue;

    // The bundled skin's canvas around the photo at `path`, drawn as the frame draws it.
    QImage Canvas(TSkin& skin, const QString& path, double scale, double ratio) {
        return DrawFrameCanvas(skin, path, Settings, scale, 10, ratio);
    }

private slots:
    void init() {
        temp.emplace();
        SkinsFolder = QStringLiteral(TQ_DIST_DIR "/Skins/");
        TempFolder = temp->path() + u"/"_s;
        Settings = TSettings{};
        red = temp->path() + u"/red.jpg"_s;
        blue = temp->path() + u"/blue.jpg"_s;
        WriteImage(red, SolidImage(QSize(400, 300), Qt::red));
        WriteImage(blue, SolidImage(QSize(400, 300), Qt::blue));
    }
    void cleanup() {
        Settings = TSettings{};
        temp.reset();
    }

    // Every pixel of the blend, frame and transparent corners included, lies where a
    // cross-fade puts it: translucent parts neither darken nor brighten halfway.
    void blendsTheFramesOfRealSkins_data() {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<double>("ratio");
        for (const QString& skin : {u"Walnut"_s, u"Gilded Oval"_s, u"Silver Portrait"_s}) {
            for (const double ratio : {1.0, 2.0}) {
                QTest::addRow("%s at %gx", qPrintable(skin), ratio) << skin << ratio;
            }
        }
    }
    void blendsTheFramesOfRealSkins() {
        QFETCH(QString, skin);
        QFETCH(double, ratio);
        TSkins skins;
        const std::unique_ptr<TSkin> model = skins.SkinByName(skin);
        QCOMPARE(model->Name, skin);
        const QImage from = Canvas(*model, red, 0.5, ratio);
        const QImage to = Canvas(*model, blue, 0.5, ratio);
        QVERIFY(!from.isNull() && from.size() == to.size());
        QVERIFY(Near(Centre(from), Qt::red) && Near(Centre(to), Qt::blue));
        for (const double t : {0.0, 0.5, 1.0}) {
            const QImage blend = BlendFrames(from, to, t);
            QCOMPARE(blend.size(), to.size());
            QCOMPARE(blend.devicePixelRatio(), ratio);
            const int worst = MaxDifferenceFromBlend(blend, from, to, t);
            QVERIFY2(worst <= 1, qPrintable(u"%1 at %2"_s.arg(worst).arg(t)));
        }
        // Halfway, the photo is neither photo but between them.
        const QColor half = Centre(BlendFrames(from, to, 0.5));
        QVERIFY2(half.red() > 90 && half.red() < 165 && half.blue() > 90 && half.blue() < 165,
                 qPrintable(half.name()));
        QCOMPARE(half.alpha(), 255);
    }

    // The frame's constant alpha (transparency, hover transparency) holds during a fade.
    void theConstantAlphaAppliesThroughout() {
        TSkins skins;
        const std::unique_ptr<TSkin> model = skins.SkinByName(u"Walnut"_s);
        const QImage from = Canvas(*model, red, 0.5, 1);
        const QImage to = Canvas(*model, blue, 0.5, 1);
        QImage painted(to.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::white);  // replaced, whatever the target held
        {
            QPainter painter(&painted);
            PaintBlend(painter, QRectF(painted.rect()), from, to, 0.3, 0.5);
        }
        QImage transparent(to.size(), QImage::Format_ARGB32_Premultiplied);
        transparent.fill(Qt::transparent);
        // Half of the blend is the blend between the halves.
        QVERIFY(MaxDifferenceFromBlend(painted, transparent, BlendFrames(from, to, 0.3), 0.5) <= 1);
        QCOMPARE(qAlpha(painted.pixel(to.width() / 2, to.height() / 2)), 128);
    }

    // A frame zoomed during a fade: the frame it comes from is stretched over the new one.
    void aFrameOfAnotherSizeIsStretched() {
        TSkins skins;
        const std::unique_ptr<TSkin> model = skins.SkinByName(u"Walnut"_s);
        const QImage from = Canvas(*model, red, 0.5, 1);
        const QImage to = Canvas(*model, blue, 0.6, 1);
        QVERIFY(to.width() > from.width());
        const QImage start = BlendFrames(from, to, 0);
        QCOMPARE(start.size(), to.size());
        QVERIFY(Near(Centre(start), Qt::red));
        QCOMPARE(qAlpha(start.pixel(0, 0)), 0);
        QVERIFY(Near(Centre(BlendFrames(from, to, 1)), Qt::blue));
    }

    void progressRunsOverHalfASecond_data() {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<double>("progress");
        QTest::newRow("start") << qint64(0) << 0.0;
        QTest::newRow("a fifth") << qint64(100) << 0.2;
        QTest::newRow("halfway") << qint64(250) << 0.5;
        QTest::newRow("end") << qint64(500) << 1.0;
        QTest::newRow("after the end") << qint64(900) << 1.0;
        QTest::newRow("a clock read before the start") << qint64(-40) << 0.0;
    }
    void progressRunsOverHalfASecond() {
        QFETCH(qint64, elapsed);
        QFETCH(double, progress);
        FrameFade fade;
        QVERIFY(!fade.Running());
        fade.Start(SolidImage(QSize(4, 4), Qt::red), 10'000);
        QVERIFY(fade.Running());
        QCOMPARE(fade.Progress(10'000 + elapsed), progress);
        fade.Stop();
        QVERIFY(!fade.Running());
    }
};

QTEST_GUILESS_MAIN(TestFrameFade)
#include "tst_framefade.moc"
