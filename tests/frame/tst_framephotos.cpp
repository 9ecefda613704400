#include "frame/FrameComposition.h"
#include "frame/FrameGeometry.h"
#include "frame/FramePhotos.h"
#include "frame/PhotoLoader.h"
#include "skins/SkinModel.h"
#include "support/ImageSupport.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PhotoRequest)

namespace {

TSkin SkinWithArea(const QSize& area) {
    TSkin skin;
    skin.Width = area.width() + 40;
    skin.Height = area.height() + 40;
    skin.AreaX = 20;
    skin.AreaY = 20;
    skin.AreaWidth = area.width();
    skin.AreaHeight = area.height();
    return skin;
}

bool Holds(const std::vector<PreparedPhoto>& kept, const PhotoRequest& request) {
    return std::any_of(kept.begin(), kept.end(),
                       [&request](const PreparedPhoto& p) { return p.request == request; });
}

}  // namespace

class TestFramePhotos : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString photoA, photoB, photoC, slow, broken;
    const QSize target{202, 152};

    PhotoRequest request(const QString& path, int zoom = 0, bool rotate = false) const {
        return {.path = path, .rotate = rotate, .zoom = zoom, .target = target};
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        photoA = dir.filePath(u"a.jpg"_s);
        photoB = dir.filePath(u"b.jpg"_s);
        photoC = dir.filePath(u"c.jpg"_s);
        WriteImage(photoA, PhotoLikeImage({800, 600}, 1));
        WriteImage(photoB, PhotoLikeImage({600, 800}, 2));
        WriteImage(photoC, PhotoLikeImage({1000, 700}, 3));
        // A PNG is decoded whole: this one keeps the worker busy for a while.
        slow = dir.filePath(u"slow.png"_s);
        QVERIFY(PhotoLikeImage({3000, 2000}, 4).save(slow, "PNG", 90));
        broken = dir.filePath(u"broken.jpg"_s);
        WriteFile(broken, "not a photo");
    }

    void theNewestOfWhatPiledUpIsDecoded() {
        PhotoLoader loader;
        QList<PreparedPhoto> arrived;
        connect(&loader, &PhotoLoader::decoded, this,
                [&arrived](const PreparedPhoto& p) { arrived << p; });
        loader.Want(request(slow));
        loader.Want(request(photoA));
        loader.Want(request(photoB));
        QTRY_VERIFY(!arrived.isEmpty() && arrived.last().request == request(photoB));
        QTest::qWait(50);
        QVERIFY(std::none_of(arrived.begin(), arrived.end(),
                             [this](const PreparedPhoto& p) { return p.request.path == photoA; }));
        QVERIFY(arrived.size() <= 2);
        QCOMPARE(arrived.last().image, PreparePhoto(photoB, false, 0, 0, 0, target));
    }

    void photosWantedAheadFollowTheOneWaitedFor() {
        PhotoLoader loader;
        QList<PhotoRequest> arrived;
        connect(&loader, &PhotoLoader::decoded, this,
                [&arrived](const PreparedPhoto& p) { arrived << p.request; });
        loader.Want(request(slow));
        loader.Ahead({request(photoA), request(photoB)});
        loader.Ahead({request(photoC)});  // replaces what was not started
        QTRY_COMPARE(arrived.size(), 2);
        QCOMPARE(arrived, (QList<PhotoRequest>{request(slow), request(photoC)}));
    }

    // The photo decoded ahead that the frame then waits for is not decoded a second time.
    void aPhotoUnderWayIsNotDecodedAgain() {
        PhotoLoader loader;
        int arrived = 0;
        connect(&loader, &PhotoLoader::decoded, this, [&arrived] { ++arrived; });
        loader.Ahead({request(slow)});
        QTest::qWait(20);
        loader.Want(request(slow));
        QTRY_COMPARE(arrived, 1);
        QTest::qWait(300);
        QCOMPARE(arrived, 1);
    }

    // Nothing arrives from a loader that is gone, even when its worker was decoding.
    void closingDuringADecodeEndsInOrder() {
        int arrived = 0;
        {
            PhotoLoader loader;
            connect(&loader, &PhotoLoader::decoded, this, [&arrived] { ++arrived; });
            loader.Want(request(slow));
            QTest::qWait(5);
        }
        QTest::qWait(100);
        QCOMPARE(arrived, 0);
    }

    // What the cache ends up with answers the last request, whatever was asked before it.
    void aPhotoThatArrivesLateIsNotShown_data() {
        QTest::addColumn<PhotoRequest>("first");
        QTest::addColumn<PhotoRequest>("then");
        const auto at = [this](const QString& path, int zoom, bool rotate, QSize size) {
            return PhotoRequest{.path = path, .rotate = rotate, .zoom = zoom, .target = size};
        };
        QTest::newRow("another photo")
            << at(slow, 0, false, target) << at(photoA, 0, false, target);
        QTest::newRow("another zoom") << at(slow, 0, false, target) << at(slow, 30, false, target);
        QTest::newRow("the skin turned") << at(slow, 0, false, target) << at(slow, 0, true, target);
        QTest::newRow("another skin")
            << at(slow, 0, false, target) << at(slow, 0, false, QSize(122, 92));
    }
    void aPhotoThatArrivesLateIsNotShown() {
        QFETCH(PhotoRequest, first);
        QFETCH(PhotoRequest, then);
        FramePhotos photos;
        TSkin skin = SkinWithArea(target - QSize(2, 2));
        QSignalSpy arrived(&photos, &FramePhotos::arrived);
        QVERIFY(!photos.Supply(skin, first, true, false));
        QVERIFY(photos.Waiting());
        QTest::qWait(20);  // the worker is on the first one
        QVERIFY(!photos.Supply(skin, then, false, false));
        QTRY_VERIFY(photos.Supply(skin, then, false, false));
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(skin.PhotoCacheKey, then.cacheKey());
        QCOMPARE(skin.PhotoCache, PrepareRequested(then));
        QTest::qWait(50);  // the first, if it was decoded, is dropped
        QVERIFY(!Holds(photos.Kept(), first));
        QCOMPARE(skin.PhotoCacheKey, then.cacheKey());
    }

    // The timer's and Next's photo, and the one Previous goes back to, are at hand; no more is
    // kept.
    void theNextAndThePreviousPhotoAreAtHand() {
        FramePhotos photos;
        TSkin skin = SkinWithArea(target - QSize(2, 2));
        photos.Supply(skin, request(photoA), true, false);
        QTRY_VERIFY(photos.Supply(skin, request(photoA), false, false));
        photos.Ahead({request(photoB)});
        QTRY_VERIFY(Holds(photos.Kept(), request(photoB)));

        QVERIFY(photos.Supply(skin, request(photoB), true, false));  // at once
        QCOMPARE(skin.PhotoCache, PrepareRequested(request(photoB)));
        photos.Ahead({request(photoC)});
        QVERIFY(Holds(photos.Kept(), request(photoA)));  // the photo just left
        QTRY_VERIFY(Holds(photos.Kept(), request(photoC)));
        QCOMPARE(photos.Kept().size(), size_t(2));

        QVERIFY(photos.Supply(skin, request(photoA), true, false));  // one step back
        QCOMPARE(skin.PhotoCacheKey, request(photoA).cacheKey());
        photos.Ahead({request(photoB)});
        QVERIFY(photos.Kept().size() <= 2);
        QVERIFY(Holds(photos.Kept(), request(photoB)));
        QVERIFY(!photos.Waiting());
    }

    // A photo that cannot be decoded leaves the area empty; it is tried again on a step, not on
    // every hover or drag.
    void aPhotoThatFailsIsTriedAgainOnlyOnAStep() {
        FramePhotos photos;
        TSkin skin = SkinWithArea(target - QSize(2, 2));
        photos.Supply(skin, request(photoA), true, false);
        QTRY_VERIFY(photos.Supply(skin, request(photoA), false, false));
        QSignalSpy arrived(&photos, &FramePhotos::arrived);
        QVERIFY(!photos.Supply(skin, request(broken), true, false));
        QVERIFY(!skin.PhotoCache.isNull());  // shown until the answer is known
        QTRY_COMPARE(arrived.size(), 1);
        QVERIFY(!photos.Supply(skin, request(broken), false, false));
        QVERIFY(skin.PhotoCache.isNull());
        QVERIFY(skin.PhotoCacheKey.isEmpty());
        QVERIFY(!photos.Waiting());
        QVERIFY(!photos.Supply(skin, request(broken), true, false));
        QVERIFY(photos.Waiting());
    }

    // Zoom and offsets cut from the crop source look like the crop decoded on its own.
    void cropsCutFromTheSourceMatchTheirOwnDecode_data() {
        QTest::addColumn<int>("exif");
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<QList<int>>("zoomAndOffsets");
        QTest::newRow("whole") << 0 << false << QList<int>{0, 0, 0};
        QTest::newRow("zoom 30, offsets") << 0 << false << QList<int>{30, -20, 15};
        QTest::newRow("zoom 60") << 0 << false << QList<int>{60, 0, 0};
        QTest::newRow("zoom 60, far offsets") << 0 << false << QList<int>{60, 100, -100};
        QTest::newRow("skin turned, EXIF turned") << 6 << true << QList<int>{45, 10, -30};
    }
    void cropsCutFromTheSourceMatchTheirOwnDecode() {
        QFETCH(int, exif);
        QFETCH(bool, rotate);
        QFETCH(QList<int>, zoomAndOffsets);
        const QString photo = dir.filePath(u"camera.jpg"_s);
        WriteImage(photo, PhotoLikeImage({3000, 2000}, 5), exif);
        const PhotoRequest wanted{.path = photo,
                                  .rotate = rotate,
                                  .zoom = zoomAndOffsets[0],
                                  .hoff = zoomAndOffsets[1],
                                  .voff = zoomAndOffsets[2],
                                  .target = {402, 302}};
        const QImage source = PrepareRequested(wanted.sourceRequest());
        QVERIFY(!source.isNull());
        // Far smaller than the photo, yet the smallest crop keeps the target's pixels.
        QVERIFY(qint64(source.width()) * source.height() < 3000LL * 2000 / 2);
        const QRectF smallest = CropRect(QSizeF(source.size()), CropSourceZoom, 0, 0, 400.0 / 300);
        QVERIFY(smallest.width() >= 400 && smallest.height() >= 300);

        const QImage cut = CutFromSource(source, wanted);
        QCOMPARE(cut.size(), wanted.target);
        const QImage own = PrepareRequested(wanted);
        const Difference d = CompareImages(cut, own);
        QVERIFY2(d.mean < 3.0, qPrintable(QString::number(d.mean)));
        // And it says when the photo was taken, as the tool tip needs.
        QVERIFY(!own.text(QLatin1String(TakenText)).isEmpty());
        QCOMPARE(cut.text(QLatin1String(TakenText)), own.text(QLatin1String(TakenText)));
    }

    // While the options dialog adjusts a photo, every zoom is served by one decode.
    void zoomingThroughTheSourceDecodesOnce() {
        FramePhotos photos;
        TSkin skin = SkinWithArea(target - QSize(2, 2));
        QSignalSpy arrived(&photos, &FramePhotos::arrived);
        QVERIFY(!photos.Supply(skin, request(photoC), true, true));
        QTRY_VERIFY(photos.Supply(skin, request(photoC), false, true));
        for (int zoom = 1; zoom <= CropSourceZoom; ++zoom) {
            QVERIFY(photos.Supply(skin, request(photoC, zoom), false, true));
            QCOMPARE(skin.PhotoCacheKey, request(photoC, zoom).cacheKey());
        }
        QCOMPARE(arrived.size(), 1);
        // Beyond what the dialog offers, the crop is decoded on its own.
        QVERIFY(!photos.Supply(skin, request(photoC, 80), false, true));
        photos.DropCropSource();
        QVERIFY(!photos.Supply(skin, request(photoC, 10), false, true));
    }
};

QTEST_GUILESS_MAIN(TestFramePhotos)
#include "tst_framephotos.moc"
