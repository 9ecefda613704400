// Benchmarks of what users meet: a photo change for photos of every kind, reading the
// orientations of many photos, a whole refresh of the frame window, the fade between photos and
// the program's start-up.
// Each figure is printed against a baseline measured in the same run; every time is the median
// of several runs; peak memory is measured in child processes of this program.

#include "Processes.h"
#include "WindowWatch.h"

#include "core/GlobalsUnit.h"
#include "core/SettingsUnit.h"
#include "frame/FrameComposition.h"
#include "frame/FrameGeometry.h"
#include "frame/PhotoFormUnit.h"
#include "imaging/Imaging.h"
#include "photos/FilesUnit.h"
#include "skins/SkinModel.h"
#include "skins/SkinsUnit.h"
#include "support/HeifWriter.h"
#include "support/ImageSupport.h"
#include "support/NoCommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>

#include <time.h>

namespace {

// The sizes of one run: the full run by hand, the smoke run in CI.
struct Plan {
    bool smoke = false;
    QSize photo{6000, 4000};  // 24 megapixels
    // The tile size passed to EncodeHeifGrid for the HEIC file. It has no effect on the AVIF file,
    // which is encoded as one picture.
    QSize heifTile{512, 512};
    QSize small{1024, 768};  // the photos whose orientation is read
    // Odd indices get orientation 6, so the check expects smallCount / 2 tall photos. Integer
    // division keeps this true for odd counts too: 41 files give indices 1, 3 … 39, which is 20
    // turned photos, and 41 / 2 is 20.
    int smallCount = 1000;
    int photoRuns = 5;     // runs of the slow variants
    int quickRuns = 9;     // runs of the fast variants
    int refreshRuns = 60;  // refreshes of the same photo
    // MeasureStartUp starts each program startRuns + 1 times and drops the first time, so 5 here
    // gives the median of 5 starts.
    int startRuns = 5;
    int residentSeconds = 60;  // the resident memory is read this long after the start
};

// Shrinks every size and count so the run ends quickly. Figures are still checked for validity,
// but RunBenchmarks does not fail on missed targets when smoke is set.
Plan SmokePlan() {
    Plan p;
    p.smoke = true;
    p.photo = QSize(1200, 800);
    p.heifTile = QSize(256, 256);
    p.small = QSize(320, 240);
    p.smallCount = 40;
    p.photoRuns = 3;
    p.quickRuns = 3;
    p.refreshRuns = 10;
    p.startRuns = 1;
    p.residentSeconds = 3;
    return p;
}

// The area the photo-change variants render into. RunChild adds 2 pixels to its width and height,
// giving an 802x602 target.
const QSize PhotoArea(800, 600);

// Takes the vector by value, so sorting leaves the caller's copy alone. For an even count it
// returns the upper of the two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 3. An
// empty vector gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds of each of `runs` calls of `work`.
double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        // nsecsElapsed divided by 1e6 keeps fractions of a millisecond, which elapsed() would drop
        // for fast variants.
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

// A dense photo: fine noise over gradients, so that the entropy decoding dominates as in a
// sharp, detailed picture.
QImage DensePhoto(const QSize& size, unsigned seed) {
    // Format_RGB32 has no alpha, and the loops below write every pixel, so none of the
    // constructor's uninitialised buffer is left.
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed gives the same picture, and so the same file, on every run.
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const unsigned v = random();
            // Each channel is a ramp plus up to 63 of noise (127 for blue), wrapped by & 255. At x
            // = 3000 of 6000 the red ramp is 127, and noise of 50 makes 177. At x = 5999 the ramp
            // is 254, and noise of 40 wraps to 38.
            line[x] = qRgb(int((x * 255 / size.width() + (v & 63)) & 255),
                           int((y * 255 / size.height() + ((v >> 8) & 63)) & 255),
                           int((((v >> 16) & 127) + x / 50) & 255));
        }
    }
    return image;
}

// Fails, with a message on stderr, when the encoder gave no bytes, when the file cannot be opened
// or when fewer bytes are written. An empty encode result therefore counts as a failure rather
// than as an empty file.
bool Write(const QByteArray& bytes, const QString& path) {
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// With no format given, QImageWriter picks it from the path's suffix. Quality and progressive scan
// are applied by the writer; progressive is how camera-progressive.jpg differs from camera.jpg.
bool Save(const QImage& image, const QString& path, int quality = 90, bool progressive = false) {
    QImageWriter writer(path);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image)) {
        std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The skin of the refresh benchmark: 400 x 300 with three PNG layers with soft alpha.
std::unique_ptr<TSkin> MakeSkin(const QString& folder) {
    // A 400x300 skin whose photo area starts at (50, 40) and is 300x220, the sizes Responsiveness
    // prints in its heading.
    auto skin = std::make_unique<TSkin>();
    skin->Name = QStringLiteral("Bench");
    skin->Width = 400;
    skin->Height = 300;
    skin->AreaX = 50;
    skin->AreaY = 40;
    skin->AreaWidth = 300;
    skin->AreaHeight = 220;
    // Writes the layer as a PNG into folder but stores only its name, relative to that folder.
    // Layers are pushed in the order of the add calls below: ring, shade, ornament.
    const auto add = [&](const QString& name, const QImage& image, int x, int y) {
        Save(image, folder + name);
        auto layer = std::make_unique<TSkinLayer>();
        layer->FileName = name;
        layer->X = x;
        layer->Y = y;
        skin->Layers.push_back(std::move(layer));
    };
    QImage ring(400, 300, QImage::Format_ARGB32);
    ring.fill(Qt::transparent);
    {
        QPainter p(&ring);
        QLinearGradient g(0, 0, 400, 300);
        g.setColorAt(0, QColor(120, 80, 40));
        g.setColorAt(1, QColor(200, 160, 90));
        p.fillRect(ring.rect(), g);
        // Source mode writes the transparent colour instead of blending it. This clears a hole
        // from (52, 42) to (347, 257), 296x216, which is 2 pixels inside each edge of the 300x220
        // photo area, so the ring overlaps the photo slightly.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(ring.rect().adjusted(52, 42, -52, -42), Qt::transparent);
    }
    QImage shade(400, 300, QImage::Format_ARGB32);
    shade.fill(Qt::transparent);
    {
        QPainter p(&shade);
        // Clear at the centre (200, 150), darkening to alpha 140 at radius 260, so every pixel of
        // the layer has partial alpha.
        QRadialGradient g(200, 150, 260);
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 140));
        p.fillRect(shade.rect(), g);
    }
    QImage ornament(120, 80, QImage::Format_ARGB32);
    ornament.fill(Qt::transparent);
    {
        QPainter p(&ornament);
        // Antialiasing gives the ellipse partly transparent edge pixels, on top of its fill alpha
        // of 220.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(230, 200, 120, 220));
        p.drawEllipse(ornament.rect().adjusted(4, 4, -4, -4));
    }
    add(QStringLiteral("ring.png"), ring, 0, 0);
    add(QStringLiteral("shade.png"), shade, 0, 0);
    add(QStringLiteral("ornament.png"), ornament, 140, 250);
    return skin;
}

// ---- child side: one photo-change variant, its extra peak memory and its median time ----

qint64 StatusKb(const char* key) {
    // Reads the kernel's status text of this process. Returns -1 when /proc cannot be opened or
    // the key is absent; values are in kB.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            bool ok = false;
            const qint64 kb =
                line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb : -1;
        }
    }
    return -1;
}

// Restarts the peak resident size count (Linux 4.0 and later).
bool ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // The byte "5" must be written and flushed. Any failure here makes RunChild report its peak as
    // not measured rather than print a peak that was never reset.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

// Runs in a child process of its own, so the peak counters hold one variant only. Prints one
// RESULT line for Child to parse, and returns 1 when the measured decode gave a null image.
int RunChild(const QString& variant, const QString& path, const QString& warmUp, int runs) {
    // 802x602 for the 800x600 area.
    const QSize target = PhotoArea + QSize(2, 2);
    std::function<QImage()> work;
    // Any variant other than "naive" runs the program's own PreparePhoto into the same target.
    if (variant == QLatin1String("naive")) {
        // What a plain program does: decode everything, then draw the part shown stretched
        // into the photo area.
        work = [&] {
            const QImage photo = imaging::DecodeImage(path);
            if (photo.isNull()) {
                return QImage();
            }
            const QRectF part =
                CropRect(photo.size(), 0, 0, 0, double(PhotoArea.width()) / PhotoArea.height());
            QImage cache = imaging::NewImage(target, imaging::ImageKind::Rgb);
            imaging::Surface(cache).DrawImagePart(photo, QRectF(cache.rect()), part);
            return cache;
        };
    } else {
        work = [&] { return PreparePhoto(path, false, 0, 0, 0, target); };
    }
    // Loads the decoder and sets up the heap before the measurement.
    PreparePhoto(warmUp, false, 0, 0, 0, target);
    // Resident size after the warm-up. The extra peak counts from here, so code and heap already
    // in place are not charged to the variant.
    const qint64 before = StatusKb("VmRSS:");
    const bool reset = ResetPeak();
    // Only this first call falls inside the peak window. The timed runs that follow cannot change
    // the memory figure, which is read before them.
    const bool ok = !work().isNull();
    const qint64 peak = StatusKb("VmHWM:");
    // Counts as measured only when the reset worked and both reads succeeded. Otherwise -1 is
    // printed for the memory and the last field is 0.
    const bool measured = reset && before > 0 && peak > 0;
    const double ms = MedianMs(runs, [&] { work(); });
    // Prints "RESULT ok ms extra-kB measured", for example "RESULT 1 84.512 20480 1". Child
    // expects exactly these five words.
    std::printf("RESULT %d %.3f %lld %d\n", ok ? 1 : 0, ms, measured ? peak - before : -1,
                measured ? 1 : 0);
    return ok ? 0 : 1;
}

// ---- parent side ----

struct Verdict {
    // allMet is ANDed with each target's outcome, and allValid is cleared by any failed check.
    // RunBenchmarks turns the two into the exit code, checking invalidity first.
    bool allMet = true;
    bool allValid = true;
    // The caller computes met, so the printed value can be in one form (a percentage, for example)
    // while the bound is checked on another expression.
    void target(const char* what, double value, const char* unit, bool met, const char* goal) {
        std::printf("  %-40s %8.2f%s  (target %s): %s\n", what, value, unit, goal,
                    met ? "met" : "MISSED");
        allMet = allMet && met;
    }
    // A figure that could not be measured fails the run, whatever the targets say.
    bool valid(bool ok, const QString& what) {
        if (!ok) {
            std::printf("  INVALID: %s\n", qPrintable(what));
            allValid = false;
        }
        // Returns ok so a caller can stop at once with if (!verdict.valid(...)) return.
        return ok;
    }
};

// A negative extraMb, the default, omits the memory column. peakName labels the column: "peak" for
// whole-process references, "added" for differences.
void Line(const QString& what, double ms, double extraMb = -1,
          const char* peakName = "extra peak") {
    if (extraMb >= 0) {
        std::printf("  %-40s %9.1f ms   %s %7.1f MB\n", qPrintable(what), ms, peakName, extraMb);
    } else {
        std::printf("  %-40s %9.1f ms\n", qPrintable(what), ms);
    }
}

// The zero defaults are what Child returns when the child printed no usable result.
struct ChildResult {
    bool ok = false;
    double ms = 0;
    double extraMb = 0;
};

ChildResult Child(Verdict& verdict, const QString& variant, const QString& path,
                  const QString& warmUp, int runs) {
    QProcess process;
    // Runs this same executable with --child, which main sends to RunChild. waitForFinished(-1)
    // waits without a time limit.
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), variant, path, warmUp, QString::number(runs)});
    process.waitForFinished(-1);
    // Only standard output is parsed, trimmed of its newline. The exit code is not read; the ok
    // field carries the outcome.
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    ChildResult r;
    const QString name = variant + QStringLiteral(" decode of ") + QFileInfo(path).fileName();
    // Anything but exactly five words starting with RESULT, such as output from a child that ended
    // before printing, makes the figure invalid and returns r zeroed.
    if (!verdict.valid(fields.size() == 5 && fields[0] == "RESULT", name + ": no result")) {
        return r;
    }
    r.ok = fields[1] == "1";
    r.ms = fields[2].toDouble();
    // The child reports kB, so 20480 becomes 20 MB. A -1 from an unmeasured child becomes about
    // -0.001, but its last field then marks the figure invalid.
    r.extraMb = fields[3].toDouble() / 1024;
    verdict.valid(r.ok, name + ": failed");
    verdict.valid(fields[4] == "1", name + ": the peak memory could not be read");
    return r;
}

// Whole-process time (median) and peak of an external decoder; invalid unless every run
// succeeded.
ProcessRun Reference(Verdict& verdict, const QString& program, const QStringList& args, int runs) {
    std::vector<double> times;
    ProcessRun last;
    bool allOk = true;
    for (int i = 0; i < runs; ++i) {
        // These runs pass false and supply only the times. The peak comes from the separate runs
        // with true below.
        last = RunProcess(program, args, false);
        allOk = allOk && last.succeeded;
        times.push_back(last.ms);
    }
    // A run of a few milliseconds can end before its memory is read once: it is run again.
    ProcessRun watched;
    // Up to five attempts, stopping at the first that succeeds with a positive peak. If none does,
    // the whole reference is marked invalid.
    for (int attempt = 0; attempt < 5 && !(watched.succeeded && watched.peakMb > 0); ++attempt) {
        watched = RunProcess(program, args, true);
    }
    allOk = allOk && watched.succeeded && watched.peakMb > 0;
    // The record keeps the last timed run's other fields but carries the median time and the
    // watched run's peak.
    last.ms = Median(times);
    last.peakMb = watched.peakMb;
    last.succeeded = allOk;
    verdict.valid(allOk, QFileInfo(program).fileName() + QStringLiteral(" failed on ") +
                             args.join(QLatin1Char(' ')));
    return last;
}

// An empty path means the tool was not found: the run is marked invalid, and callers skip their
// comparison with it but still measure and print their own figures.
QString Tool(Verdict& verdict, const char* name, const char* package) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    verdict.valid(!path.isEmpty(),
                  QStringLiteral("%1 not found (package %2)")
                      .arg(QString::fromLatin1(name), QString::fromLatin1(package)));
    return path;
}

struct Photos {
    QString noise, smooth, progressive, heic, avif;
    QString warmJpeg, warmHeic, warmAvif;
};

// Fills p with the eight paths and writes the files; && stops at the first failure, and
// RunBenchmarks then exits with 2 before any section. The camera-like picture is encoded four
// ways, so those variants differ only in format.
bool MakePhotos(const Plan& plan, const QString& folder, Photos& p) {
    p.noise = folder + QStringLiteral("noise.jpg");
    p.smooth = folder + QStringLiteral("camera.jpg");
    p.progressive = folder + QStringLiteral("camera-progressive.jpg");
    p.heic = folder + QStringLiteral("camera.heic");
    p.avif = folder + QStringLiteral("camera.avif");
    p.warmJpeg = folder + QStringLiteral("warm-up.jpg");
    p.warmHeic = folder + QStringLiteral("warm-up.heic");
    p.warmAvif = folder + QStringLiteral("warm-up.avif");
    const QImage camera = PhotoLikeImage(plan.photo, 7);
    // A different tiny picture for warming each format's decoder, so the warm-up never decodes the
    // measured file itself.
    const QImage warm = DensePhoto({64, 48}, 2);
    // Phones store HEIC as a grid of tiles; AVIF files are mostly one picture.
    return Save(DensePhoto(plan.photo, 1), p.noise) && Save(camera, p.smooth, 92) &&
           Save(camera, p.progressive, 92, true) &&
           Write(EncodeHeifGrid(camera, HeifCodec::Hevc, plan.heifTile), p.heic) &&
           Write(EncodeHeif(camera, HeifCodec::Av1), p.avif) && Save(warm, p.warmJpeg) &&
           Write(EncodeHeif(warm, HeifCodec::Hevc), p.warmHeic) &&
           Write(EncodeHeif(warm, HeifCodec::Av1), p.warmAvif);
}

struct PhotoChange {
    ChildResult naive, fast;
};

PhotoChange MeasurePhotoChange(Verdict& verdict, const Plan& plan, const QString& title,
                               const QString& path, const QString& warmUp) {
    // The file size is printed in MiB beside the title.
    std::printf("\n%s (%.1f MB)\n", qPrintable(title), QFileInfo(path).size() / 1048576.0);
    PhotoChange c;
    // The slow naive variant gets photoRuns and ours gets quickRuns: 5 and 9 in the full plan.
    c.naive = Child(verdict, QStringLiteral("naive"), path, warmUp, plan.photoRuns);
    c.fast = Child(verdict, QStringLiteral("fast"), path, warmUp, plan.quickRuns);
    Line(QStringLiteral("naive: decode whole, draw the part"), c.naive.ms, c.naive.extraMb);
    Line(QStringLiteral("ours: decode the part at its size"), c.fast.ms, c.fast.extraMb);
    return c;
}

// A noise file's time goes to entropy decoding, which no scaling saves: there the speed-up
// against naive is a figure, not a target, and djpeg is the measure.
void BaselineJpegTargets(Verdict& verdict, const Plan& plan, const PhotoChange& c,
                         const QString& djpeg, const QString& path, bool speedUpTarget = true) {
    // For the noise file the ratio is only printed. Otherwise, naive at 400 ms against ours at 150
    // ms gives 2.67x, which meets >= 2x.
    if (speedUpTarget) {
        verdict.target("speed-up against naive", c.naive.ms / c.fast.ms, "x",
                       c.naive.ms / c.fast.ms >= 2, ">= 2x");
    } else {
        std::printf("  %-40s %8.2fx\n", "speed-up against naive", c.naive.ms / c.fast.ms);
    }
    // Printed as a share: ours at 8 MB against naive's 100 MB shows 8% and meets the 10% bound.
    verdict.target("extra peak against naive", 100 * c.fast.extraMb / c.naive.extraMb, "%",
                   c.fast.extraMb <= c.naive.extraMb / 10, "<= 10%");
    if (!djpeg.isEmpty()) {
        const ProcessRun reference =
            Reference(verdict, djpeg,
                      {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-outfile"),
                       QStringLiteral("/dev/null"), path},
                      plan.quickRuns);
        Line(QStringLiteral("djpeg -scale 1/8 (whole process)"), reference.ms, reference.peakMb,
             "peak");
        // Our in-process time is set against djpeg's whole-process time, start-up included.
        verdict.target("ours against djpeg", c.fast.ms / reference.ms, "x",
                       c.fast.ms / reference.ms <= 1.3, "<= 1.3x");
    }
}

void PhotoChanges(Verdict& verdict, const Plan& plan, const Photos& p, const QString& folder) {
    std::printf("\nphoto change: %dx%d photos into an %dx%d photo area\n", plan.photo.width(),
                plan.photo.height(), PhotoArea.width(), PhotoArea.height());
    // Each tool is looked up once. A missing tool invalidates the run, but every photo kind is
    // still measured and printed.
    const QString djpeg = Tool(verdict, "djpeg", "libjpeg-turbo-progs");
    const QString heifConvert = Tool(verdict, "heif-convert", "libheif-examples");

    // The noise file passes false, so its speed-up against naive is printed without being judged.
    const PhotoChange noise =
        MeasurePhotoChange(verdict, plan, QStringLiteral("noise JPEG"), p.noise, p.warmJpeg);
    BaselineJpegTargets(verdict, plan, noise, djpeg, p.noise, false);

    const PhotoChange smooth = MeasurePhotoChange(
        verdict, plan, QStringLiteral("camera-like JPEG, baseline"), p.smooth, p.warmJpeg);
    BaselineJpegTargets(verdict, plan, smooth, djpeg, p.smooth);

    // A progressive file needs all its coefficients in memory before the first row: what it
    // adds over the baseline file of the same picture, against libjpeg's own decode of it.
    const PhotoChange progressive = MeasurePhotoChange(
        verdict, plan, QStringLiteral("camera-like JPEG, progressive"), p.progressive, p.warmJpeg);
    if (!djpeg.isEmpty()) {
        const ProcessRun reference =
            Reference(verdict, djpeg,
                      {QStringLiteral("-scale"), QStringLiteral("1/4"), QStringLiteral("-outfile"),
                       QStringLiteral("/dev/null"), p.progressive},
                      plan.quickRuns);
        Line(QStringLiteral("djpeg -scale 1/4 (whole process)"), reference.ms, reference.peakMb,
             "peak");
        // The same picture as a progressive file and as a baseline file. For example, 130 ms and
        // 90 ms give 40 ms added, which against a djpeg time of 50 ms is 0.8x and meets the bound.
        const double addedMs = progressive.fast.ms - smooth.fast.ms;
        const double addedMb = progressive.fast.extraMb - smooth.fast.extraMb;
        Line(QStringLiteral("ours: added over the baseline file"), addedMs, addedMb, "added");
        verdict.target("added time against djpeg's time", addedMs / reference.ms, "x",
                       addedMs <= 1.3 * reference.ms, "<= 1.3x");
        // The bound: the memory added by the progressive file may not exceed djpeg's whole peak
        // for that file.
        verdict.target("added memory against djpeg's peak", addedMb / reference.peakMb, "x",
                       addedMb <= reference.peakMb, "<= 1x");
    }

    // HEIC and AVIF decode only at full size; libheif's own converter is the reference.
    const double pictureMb = 4.0 * plan.photo.width() * plan.photo.height() / 1048576;
    // heif-convert decodes a grid's tiles in parallel, as we do.
    const struct {
        QString title, path, warmUp;
        // The largest allowed ratio of our time to heif-convert's; goal is its printed form.
        double againstConvert;
        const char* goal;
    } heifs[] = {{QStringLiteral("HEIC, grid of tiles"), p.heic, p.warmHeic, 1.1, "<= 1.1x"},
                 {QStringLiteral("AVIF"), p.avif, p.warmAvif, 1.3, "<= 1.3x"}};
    for (const auto& heif : heifs) {
        const PhotoChange c = MeasurePhotoChange(verdict, plan, heif.title, heif.path, heif.warmUp);
        // Without heif-convert the photo change is still measured and printed, and only the two
        // targets are skipped.
        if (heifConvert.isEmpty()) {
            continue;
        }
        // Every reference run writes this file, and it is removed once they are done.
        const QString out = folder + QStringLiteral("converted.y4m");
        const ProcessRun reference = Reference(
            verdict, heifConvert, {QStringLiteral("--quiet"), heif.path, out}, plan.photoRuns);
        QFile::remove(out);
        Line(QStringLiteral("heif-convert to y4m (whole process)"), reference.ms, reference.peakMb,
             "peak");
        verdict.target("ours against heif-convert", c.fast.ms / reference.ms, "x",
                       c.fast.ms / reference.ms <= heif.againstConvert, heif.goal);
        verdict.target("extra peak against the picture's pixels", c.fast.extraMb / pictureMb, "x",
                       c.fast.extraMb <= pictureMb, "<= 1x");
    }
}

// The orientation of many distinct photos from their headers, against decoding each.
void Orientations(Verdict& verdict, const Plan& plan, const QString& folder) {
    // Each file is a copy of one noise picture with a marked square, so that no two files are
    // identical.
    std::printf("\norientation of %d distinct JPEGs of %dx%d, half turned by EXIF\n",
                plan.smallCount, plan.small.width(), plan.small.height());
    QDir().mkpath(folder + QStringLiteral("small"));
    QStringList smalls;
    const QImage base = DensePhoto(plan.small, 3);
    for (int i = 0; i < plan.smallCount; ++i) {
        QImage image = base;
        // A 16x16 square whose place and colour depend on i. In the full plan, i = 70 puts it at x
        // = 1120 mod 1024 = 96, y = 70 / 16 = 4; i and i + 64 share x, but their y differs by 4.
        QPainter(&image).fillRect(
            QRect((i * 16) % plan.small.width(), (i / 16) % plan.small.height(), 16, 16),
            QColor::fromRgb(QRgb(0xff000000u | unsigned(i * 2654435761u))));
        const QString name = folder + QStringLiteral("small/%1.jpg").arg(i);
        // Orientation 6: stored wide, shown tall.
        if (!Write(WithExifOrientation(EncodeImage(image, "JPEG", 85), i % 2 ? 6 : 1), name)) {
            verdict.valid(false, QStringLiteral("the small photos could not be written"));
            return;
        }
        smalls << name;
    }
    int tallCount = 0;
    // tallCount is reset inside the lambda because MedianMs calls it photoRuns times, and only the
    // last pass's count is checked.
    const double headers = MedianMs(plan.photoRuns, [&] {
        tallCount = 0;
        for (const QString& s : smalls) {
            tallCount += TFiles::FileOrientation(s) == 'V';
        }
    });
    int decodedTall = 0;
    const double decodes = MedianMs(plan.photoRuns, [&] {
        decodedTall = 0;
        for (const QString& s : smalls) {
            const QImage image = imaging::DecodeImage(s);
            // A photo turned to tall by its EXIF orientation decodes 768 wide and 1024 high, a
            // ratio of 0.75. The check below fails unless the decoded sizes agree with the headers
            // on every count.
            decodedTall += PhotoOrientation(double(image.width()) / image.height()) == 'V';
        }
    });
    verdict.valid(tallCount == plan.smallCount / 2 && decodedTall == tallCount,
                  QStringLiteral("orientations disagree"));
    Line(QStringLiteral("decode each photo"), decodes);
    Line(QStringLiteral("read each header"), headers);
    // For example, 2000 ms of decodes against 15 ms of header reads is 133x, which meets >= 100x.
    verdict.target("ratio", decodes / headers, "x", decodes / headers >= 100, ">= 100x");
}

// ---- responsiveness: how long the user-interface thread is busy while photos change ----

// The longest stretch in which the event loop handled nothing, seen from the loop itself: a
// precise 1 ms timer notes the gaps between its ticks.
class BusyProbe {
public:
    BusyProbe() {
        // A precise timer keeps the ticks near 1 ms, so a gap well over that comes from the thread
        // being busy rather than from a coarse timer.
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        longest = 0;
        last.start();
        timer.start();
    }
    double Stop() {
        // The closing Tick also counts the gap from the last tick up to now, which is the longest
        // when the work ends in one block.
        Tick();
        timer.stop();
        return longest;
    }

private:
    void Tick() {
        // Ticks at 0, 1 and 21 ms give a longest gap of 20 ms.
        longest = std::max(longest, last.nsecsElapsed() / 1e6);
        last.restart();
    }
    QTimer timer;
    QElapsedTimer last;
    double longest = 0;
};

// Runs the event loop until `done`; false after `timeoutMs`.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QTimer wake;  // so that the loop looks at the clock while nothing else happens
    wake.start(10);
    QElapsedTimer clock;
    clock.start();
    // done is checked before each wait, so a condition already true returns at once without
    // handling any event.
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        // Sleeps until something happens: with a time limit, processEvents would poll, and the
        // loop's own turns would count as the thread's work.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The controller's Next and Previous, as the frame's keys reach them.
class StepCommands : public NoCommands {
public:
    TPhotoForm* form = nullptr;
    void nNextClick() override { form->RefreshFrame(+1); }
    void nPrevClick() override { form->RefreshFrame(-1); }
};

// With post, postEvent takes ownership of the heap event and queues it for a later turn of the
// loop. Without it, sendEvent delivers the event now, so the caller can time the handling alone.
void PageDown(TPhotoForm& form, bool post) {
    if (post) {
        QCoreApplication::postEvent(
            &form, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
        return;
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &key);
}

// Measures one photo kind, both in the old synchronous render and in a shown frame window. The
// window runs a timer step, a Page Down, two Page Downs at once and a zoom slider drag, each
// measured from the settled state.
void ResponsivenessOf(Verdict& verdict, const Plan& plan, const QString& title,
                      const QString& photo, const QString& folder) {
    std::printf("\n%s\n", qPrintable(title));
    // Four copies of the photo: every step is a change of photo and a decode.
    const QString dir = folder + QStringLiteral("steps-") + QFileInfo(photo).fileName() + '/';
    QDir().mkpath(dir);
    for (int i = 0; i < 4; ++i) {
        QFile::copy(photo, dir + QStringLiteral("p%1.").arg(i) + QFileInfo(photo).suffix());
    }
    // Settings is global: each call resets it, because the previous call left modefile on, and the
    // folder must point at this photo's copies.
    Settings.modefile = false;
    Settings.folder = dir;
    Settings.random = false;
    Settings.skip = false;
    Settings.subfolders = false;
    Settings.zoom = Settings.optDX = Settings.optDY = 0;

    // The old way: the photo decoded inside the refresh, on this thread.
    TFiles syncFiles;
    // The old way uses its own file list and skin, separate from the form below, so its warm
    // caches are not shared with the form.
    syncFiles.Rebuild();
    const std::unique_ptr<TSkin> syncSkin = MakeSkin(folder);
    // One untimed render first, so the median below covers the photo change and not the first
    // loading of the layers.
    RenderFrame(*syncSkin, syncFiles, +1, Settings, 1.0, 17);  // layers and caches warm
    const double synchronous =
        MedianMs(plan.photoRuns, [&] { RenderFrame(*syncSkin, syncFiles, +1, Settings, 1.0, 17); });

    TSkins skins;
    TFiles files;
    files.Rebuild();
    StepCommands commands;
    TPhotoForm form(skins, files, commands, MenuImages{});
    commands.form = &form;
    form.SetSkin(MakeSkin(folder));
    form.SetScale(1.0);
    form.SetAngle(17);
    form.show();
    // Shown, and the photo of the next step decoded ahead.
    const auto settled = [&form, &files] {
        const QString next = files.PeekPhoto(+1, 'H');
        const auto& kept = form.Photos().Kept();
        return !form.PhotoPending() && std::any_of(kept.begin(), kept.end(), [&](const auto& k) {
            return k.request.path == next;
        });
    };
    if (!verdict.valid(RunUntil(settled), title + QStringLiteral(": the first photo never came"))) {
        return;
    }
    BusyProbe probe;
    // A timer tick: the photo decoded ahead is presented, the next one decoded.
    probe.Start();
    // A zero-delay single shot runs the refresh from the event loop, as a timer tick would, while
    // the probe's timer is ticking.
    QTimer::singleShot(0, &form, [&form] { form.RefreshFrame(+1); });
    QCoreApplication::processEvents();
    verdict.valid(RunUntil(settled), title + QStringLiteral(": the timer's photo never came"));
    const double timerBusy = probe.Stop();

    // Page Down onto the photo decoded ahead: handled, presented and repainted.
    const QString before = form.ShownPhoto();
    QElapsedTimer presented;
    presented.start();
    // sendEvent handles the key before returning, so handled is the key's own time without the
    // repaint. The probe is not running during it, which is why it is folded in below with
    // std::max.
    PageDown(form, false);
    const double handled = presented.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();  // the repaint
    const double toPresented = presented.nsecsElapsed() / 1e6;
    // The shown photo must have changed with nothing pending. That holds only if the key found the
    // next photo already decoded.
    verdict.valid(form.ShownPhoto() != before && !form.PhotoPending(),
                  title + QStringLiteral(": Page Down did not present the photo decoded ahead"));
    probe.Start();
    verdict.valid(RunUntil(settled), title + QStringLiteral(": the next photo was not decoded"));
    const double pageDownBusy = std::max(probe.Stop(), handled);
    // The photo area's cache is the unit of memory: keptBytes starts with the area itself and adds
    // each kept photo.
    const qint64 areaBytes = qint64(form.CurrentSkin()->PhotoCache.sizeInBytes());
    qint64 keptBytes = areaBytes;
    for (const PreparedPhoto& kept : form.Photos().Kept()) {
        keptBytes += kept.image.sizeInBytes();
    }

    // Two Page Downs at once: the second photo is not decoded yet when it is asked for.
    probe.Start();
    QElapsedTimer burst;
    burst.start();
    // Both keys are posted and handled in the processEvents pass below, so the second one arrives
    // before its photo can be decoded.
    PageDown(form, true);
    PageDown(form, true);
    QCoreApplication::processEvents();
    verdict.valid(RunUntil([&form] { return !form.PhotoPending(); }),
                  title + QStringLiteral(": the second Page Down's photo never came"));
    // From the first post until nothing is pending, which includes the second photo's decode.
    const double burstPresented = burst.nsecsElapsed() / 1e6;
    verdict.valid(RunUntil(settled), title + QStringLiteral(": the next photo was not decoded"));
    const double burstBusy = probe.Stop();

    // The options dialog's zoom slider dragged over 30 steps, one every 16 ms.
    Settings.modefile = true;
    Settings.file = photo;
    form.SetAdjusting(true);
    verdict.valid(RunUntil([&form] { return !form.PhotoPending() && form.Photos().CropSource(); }),
                  title + QStringLiteral(": the crop source never came"));
    probe.Start();
    // 29 single shots at 16, 32 … 464 ms set zoom 1 to 29, each followed by a step-0 refresh,
    // which keeps the photo.
    for (int zoom = 1; zoom < 30; ++zoom) {
        QTimer::singleShot(16 * zoom, &form, [&form, zoom] {
            Settings.zoom = zoom;
            form.RefreshFrame(0);
        });
    }
    // Waits until the last scheduled step has set zoom 29. Its result is not checked; the timed
    // final step follows.
    RunUntil([] { return Settings.zoom == 29; });
    QElapsedTimer stopped;  // the last step: drawn, presented and repainted
    stopped.start();
    // The final position is set directly rather than through a timer, so stopped runs from the
    // last change to the repaint.
    Settings.zoom = 30;
    form.RefreshFrame(0);
    verdict.valid(RunUntil([&form] { return !form.PhotoPending(); }),
                  title + QStringLiteral(": the slider's last position never came"));
    QCoreApplication::processEvents();
    const double finalShown = stopped.nsecsElapsed() / 1e6;
    const double sliderBusy = probe.Stop();
    const QString finalKey = form.CurrentSkin()->PhotoCacheKey;
    verdict.valid(finalKey.contains(QStringLiteral("30/0/0")),
                  title + QStringLiteral(": the frame does not show the slider's last zoom"));
    const qint64 sourceBytes = form.Photos().CropSource()->image.sizeInBytes();
    // The old way at zoom 30. The key is cleared before each run, so each timed RenderFrame starts
    // without the previous run's key.
    const double syncSlider = MedianMs(plan.quickRuns, [&] {
        syncSkin->PhotoCacheKey.clear();
        RenderFrame(*syncSkin, syncFiles, 0, Settings, 1.0, 17);
    });
    // Leaves adjusting mode and resets zoom, so later code starts unzoomed.
    form.SetAdjusting(false);
    Settings.zoom = 0;

    Line(QStringLiteral("the old way: a photo change on this thread"), synchronous);
    Line(QStringLiteral("timer change: longest busy"), timerBusy);
    Line(QStringLiteral("Page Down: longest busy"), pageDownBusy);
    Line(QStringLiteral("two Page Downs at once: longest busy"), burstBusy);
    Line(QStringLiteral("  and until the second photo is shown"), burstPresented);
    Line(QStringLiteral("Page Down, decoded ahead: to presented"), toPresented);
    Line(QStringLiteral("  of which the repaint"), toPresented - handled);
    Line(QStringLiteral("the old way: one zoom slider step"), syncSlider);
    Line(QStringLiteral("zoom slider drag: longest busy"), sliderBusy);
    Line(QStringLiteral("  final zoom shown after the slider stops"), finalShown);
    // Memory is shown in photo areas, keptBytes / areaBytes (for example 2.4), with the MB beside
    // it.
    std::printf("  %-40s %9.2f photo areas (%.1f MB)\n", "photos kept, the shown one with them",
                double(keptBytes) / areaBytes, keptBytes / 1048576.0);
    std::printf("  %-40s %9.2f photo areas (%.1f MB)\n", "crop source while the dialog is open",
                double(sourceBytes) / areaBytes, sourceBytes / 1048576.0);
    // Only the three photo-change stretches count toward the 16 ms bound; the slider drag is
    // printed but has its own final-position target.
    const double worst = std::max({timerBusy, pageDownBusy, burstBusy});
    verdict.target("longest busy during photo changes", worst, " ms", worst <= 16, "<= 16 ms");
    verdict.target("Page Down decoded ahead, less the repaint", handled, " ms", handled <= 16,
                   "<= 16 ms");
    // keptBytes already includes the area cache, so the bound of 3 areas covers the area together
    // with every kept photo.
    verdict.target("memory of the photos kept", double(keptBytes) / areaBytes, "x",
                   keptBytes <= 3 * areaBytes, "<= 3 areas");
    verdict.target("slider's final position shown", finalShown, " ms", finalShown <= 100,
                   "<= 100 ms");
}

void Responsiveness(Verdict& verdict, const Plan& plan, const Photos& p, const QString& folder) {
    std::printf(
        "\nresponsiveness: %dx%d photos in a 400x300 skin (photo area 300x220) at scale 1.0, "
        "angle 17 degrees (%s)\n",
        plan.photo.width(), plan.photo.height(), qPrintable(QGuiApplication::platformName()));
    // Points the globals for temporary files, skins and settings into the temporary folder. The
    // no-skins folder is not created here.
    TempFolder = folder;
    SkinsFolder = folder + QStringLiteral("no-skins/");
    SettingsFile = folder + QStringLiteral("Tallowquince.TQSettings");
    const struct {
        QString title, path;
    } kinds[] = {{QStringLiteral("noise JPEG"), p.noise},
                 {QStringLiteral("camera-like JPEG, baseline"), p.smooth},
                 {QStringLiteral("camera-like JPEG, progressive"), p.progressive},
                 {QStringLiteral("HEIC, grid of tiles"), p.heic},
                 {QStringLiteral("AVIF"), p.avif}};
    // One call per photo kind, in the same order as PhotoChanges. Output is flushed after each so
    // that results appear during the long run.
    for (const auto& kind : kinds) {
        ResponsivenessOf(verdict, plan, kind.title, kind.path, folder);
        std::fflush(stdout);
    }
}

// Whole refreshes of the frame window: composing, presenting, the input region, the
// working-set trim and the window's repaint.
void Refreshes(Verdict& verdict, const Plan& plan, const Photos& p, const QString& folder) {
    std::printf(
        "\nwhole refresh of the frame window, a 400x300 skin at scale 1.0, angle 17 "
        "degrees (%s)\n",
        qPrintable(QGuiApplication::platformName()));
    TempFolder = folder;
    SkinsFolder = folder + QStringLiteral("no-skins/");
    SettingsFile = folder + QStringLiteral("Tallowquince.TQSettings");  // the frame saves changes
    Settings.modefile = true;
    Settings.file = p.noise;
    TSkins skins;
    TFiles files;
    NoCommands commands;
    TPhotoForm form(skins, files, commands, MenuImages{});
    form.SetSkin(MakeSkin(folder));
    form.SetScale(1.0);
    form.SetAngle(17);
    form.show();
    QElapsedTimer shown;
    shown.start();
    // Polls for at most 5 s, each processEvents turn lasting up to 50 ms, until the window has a
    // handle and is exposed.
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && shown.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    verdict.valid(form.windowHandle() && form.windowHandle()->isExposed(),
                  QStringLiteral("the frame window was not shown"));
    // The repaint's share: painting, handing the picture to the X server and waiting for it.
    std::vector<double> repaints;
    // Splits one refresh into three parts: the form's work, a wait while a changed photo is
    // decoded, and the repaint. Only the repaint's time goes into repaints.
    const auto refresh = [&](int step) {
        form.RefreshFrame(step);
        RunUntil([&form] { return !form.PhotoPending(); });  // a new photo, decoded
        QElapsedTimer repaint;
        repaint.start();
        QCoreApplication::processEvents();
        repaints.push_back(repaint.nsecsElapsed() / 1e6);
    };
    // Untimed. Its repaint entry, like those of the changing runs, is dropped by the clear below.
    refresh(0);  // loads the layers
    int flip = 0;
    // A second file with the same contents under another name. ++flip gives 1, 2, 3 …, so the
    // timed runs alternate between noise-b.jpg and noise.jpg, and every one is a photo change.
    const QString second = folder + QStringLiteral("noise-b.jpg");
    QFile::copy(p.noise, second);
    const double changing = MedianMs(plan.photoRuns, [&] {
        Settings.file = (++flip % 2) ? second : p.noise;
        refresh(+1);
    });
    // Only the still runs' repaint times are kept for the median.
    repaints.clear();
    const double still = MedianMs(plan.refreshRuns, [&] { refresh(0); });
    const double repainting = Median(repaints);
    const QImage& canvas = form.PresentedCanvas();
    // The presented canvas must be 568 pixels wide with an opaque pixel at (284, 284); otherwise
    // the refresh is judged to have drawn nothing.
    verdict.valid(canvas.width() == 568 && qAlpha(canvas.pixel(284, 284)) == 255,
                  QStringLiteral("a refresh drew nothing"));
    Line(QStringLiteral("changing the photo"), changing);
    Line(QStringLiteral("the same photo, caches warm"), still);
    Line(QStringLiteral("  of which the repaint and the X server"), repainting);
    // For example, 300 ms changing against 4 ms still gives 75x, which meets >= 50x.
    verdict.target("ratio", changing / still, "x", changing / still >= 50, ">= 50x");
}

// ---- start-up against feh ----

struct StartUp {
    bool ok = false;
    double ms = 0;
    // Stays -1 unless the last run read the resident memory.
    double residentMb = -1;
};

// Starts `program` `runs` times to its window on screen, then once more for its resident
// memory `residentSeconds` after its start.
StartUp MeasureStartUp(Verdict& verdict, WindowWatch& watch, const Plan& plan, const QString& name,
                       const QString& program, const QStringList& args,
                       const std::vector<std::pair<QString, QString>>& environment,
                       bool endsCleanly) {
    StartUp result;
    std::vector<double> times;
    // run goes from 0 to startRuns inclusive, so there are startRuns + 1 starts and the first is
    // dropped below: 5 gives 5 timed starts, 1 in the smoke plan gives one.
    for (int run = 0; run <= plan.startRuns; ++run) {
        watch.expectNewWindows();
        QElapsedTimer timer;
        timer.start();
        BackgroundProcess process(program, args, environment);
        // A failed start or no new window within 30 s ends the measurement with ok still false.
        if (!verdict.valid(process.started() && watch.waitForNewWindow(64, 30000),
                           name + QStringLiteral(": no window within 30 s"))) {
            return result;
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (run == plan.startRuns) {
            // The last run sleeps until residentSeconds have passed since its start: 60 s minus a
            // 500 ms start leaves 59.5 s, and never less than 0.
            QThread::msleep(
                std::max<qint64>(0, qint64(plan.residentSeconds) * 1000 - timer.elapsed()));
            result.residentMb = process.residentMb();
            verdict.valid(result.residentMb > 0,
                          name + QStringLiteral(": its resident memory could not be read"));
        } else {
            QThread::msleep(300);  // lets it settle, so that it ends as usual
        }
        // running is read before stop. A program that ended by itself is invalid, while stop's
        // outcome counts only for programs expected to end cleanly.
        const bool running = process.running();
        const bool stopped = process.stop();
        verdict.valid(running, name + QStringLiteral(" ended by itself"));
        verdict.valid(stopped || !endsCleanly,
                      name + QStringLiteral(" did not end cleanly on SIGTERM"));
    }
    times.erase(times.begin());  // the first start fills the caches and installs the skins
    result.ms = Median(times);
    result.ok = true;
    Line(name + QStringLiteral(": start to window on screen"), result.ms);
    std::printf(
        "  %-40s %9.1f MB\n",
        qPrintable(name + QStringLiteral(": resident after %1 s").arg(plan.residentSeconds)),
        result.residentMb);
    return result;
}

void StartUps(Verdict& verdict, const Plan& plan, const Photos& p, const QString& folder) {
    std::printf(
        "\nstart-up showing the %dx%d camera-like JPEG, against feh -g 800x600 "
        "--scale-down\n",
        plan.photo.width(), plan.photo.height());
    WindowWatch watch;
    if (!verdict.valid(watch.usable(),
                       QStringLiteral("no desktop with a window manager (run it inside "
                                      "tests/e2e/desktop-session)"))) {
        return;
    }
    const QString feh = Tool(verdict, "feh", "feh");
    // A private home with config, data and temporary folders, handed to the program through
    // XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR so that it reads the settings written below.
    const QString home = folder + QStringLiteral("home/");
    for (const char* sub : {"config/Tallowquince", "data", "tmp"}) {
        QDir().mkpath(home + QString::fromLatin1(sub));
    }
    QFile settings(home + QStringLiteral("config/Tallowquince/Tallowquince.TQSettings"));
    // CRLF lines naming the camera-like JPEG as the single file to show. A failed open or a
    // negative write result invalidates the run.
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write(QStringLiteral("modefile=TRUE\r\nfile=%1\r\nautoupdate=FALSE\r\n"
                                      "x=100\r\ny=100\r\nscale=5000000\r\n")
                           .arg(p.smooth)
                           .toLocal8Bit()) < 0) {
        verdict.valid(false, QStringLiteral("the settings could not be written"));
        return;
    }
    settings.close();
    const StartUp ours = MeasureStartUp(
        verdict, watch, plan, QStringLiteral("Tallowquince"), QStringLiteral(TQ_PROGRAM), {},
        {{QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("config")},
         {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("data")},
         {QStringLiteral("TMPDIR"), home + QStringLiteral("tmp")}},
        true);
    // feh is measured only when it was found and our own start-up gave a result.
    if (feh.isEmpty() || !ours.ok) {
        return;
    }
    const StartUp theirs = MeasureStartUp(
        verdict, watch, plan, QStringLiteral("feh"), feh,
        {QStringLiteral("-g"), QStringLiteral("800x600"), QStringLiteral("--scale-down"), p.smooth},
        {}, false);  // feh ends on SIGTERM by the signal's default action
    if (!theirs.ok) {
        return;
    }
    // Measured when this benchmark was written: 480 ms and 36 MB against feh's 740 ms and 104 MB.
    verdict.target("time against feh", ours.ms / theirs.ms, "x", ours.ms / theirs.ms <= 0.65,
                   "<= 0.65x");
    verdict.target("resident memory against feh", ours.residentMb / theirs.residentMb, "x",
                   ours.residentMb / theirs.residentMb <= 0.35, "<= 0.35x");
}

// ---- the fade between photos: frames per second and the user-interface thread's time ----

// Time this thread has run, in ms.
double ThreadCpuMs() {
    timespec t{};
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, so sleeps and waits for
    // the X server do not add to it; 2 s and 500000000 ns give 2500 ms.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Counts the frame window's repaints and times them, from the update request to the picture
// handed to the X server: waits for the server included.
class PaintCounter : public QObject {
public:
    int paints = 0;
    double updateMs = 0;

protected:
    // Paint events are only counted and passed on. An update request is handled here, by calling
    // the object's event() directly inside the clock, and returning true keeps it from being
    // delivered a second time.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        } else if (event->type() == QEvent::UpdateRequest && !inside) {
            inside = true;
            QElapsedTimer clock;
            clock.start();
            watched->event(event);
            updateMs += clock.nsecsElapsed() / 1e6;
            inside = false;
            return true;
        }
        return false;
    }

private:
    bool inside = false;
};

struct FadeRun {
    double fps = 0;
    double cpuPerFrame = 0;     // this thread's processor time
    double updatePerFrame = 0;  // the repaint's time, waits for the X server included
};

// One fade after Page Down onto the photo decoded ahead, from its start to its end.
std::optional<FadeRun> MeasureFade(TPhotoForm& form, TFiles& files) {
    // The photo the next Page Down will show. The fade is started only after that photo is
    // decoded, so no decode falls inside it.
    const QString next = files.PeekPhoto(+1, 'H');
    const auto ahead = [&form, &next] {
        const auto& kept = form.Photos().Kept();
        return !form.PhotoPending() && std::any_of(kept.begin(), kept.end(), [&](const auto& k) {
            return k.request.path == next;
        });
    };
    if (!RunUntil(ahead)) {
        return std::nullopt;
    }
    PaintCounter counter;
    form.installEventFilter(&counter);
    PageDown(form, false);
    // Read after the key, so both clocks start with the fade. started is checked because, without
    // a fade, the wait below would return at once.
    const double cpu = ThreadCpuMs();
    QElapsedTimer wall;
    wall.start();
    const bool started = form.Fading();
    RunUntil([&form] { return !form.Fading(); });
    QCoreApplication::processEvents();  // the last frame's repaint
    const double ms = wall.nsecsElapsed() / 1e6;
    const double spent = ThreadCpuMs() - cpu;
    form.removeEventFilter(&counter);
    // No fade or no repaint gives nullopt, which the caller reports as "no fade".
    if (!started || counter.paints == 0) {
        return std::nullopt;
    }
    // For example, 30 paints in 500 ms give 60 fps, and 45 ms of processor time over 30 paints
    // gives 1.5 ms per frame.
    return FadeRun{counter.paints * 1000.0 / ms, spent / counter.paints,
                   counter.updateMs / counter.paints};
}

// In a child with QT_SCALE_FACTOR set: every bundled skin at the device pixels of that factor.
int RunFadeChild(bool smoke) {
    // Uses the bundled skins and its own temporary folder. Prints a block per skin and ends with
    // one FADE-RESULT line for Fades to parse; it returns 0 in every case, so that line carries
    // the outcome.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    SkinsFolder = QStringLiteral(TQ_DIST_DIR "/Skins/");
    TempFolder = folder;
    SettingsFile = folder + QStringLiteral("Tallowquince.TQSettings");
    const QString photos = folder + QStringLiteral("photos/");
    QDir().mkpath(photos);
    // Two photos: 4000x3000 in the full run, 800x600 in smoke.
    const QSize size = smoke ? QSize(800, 600) : QSize(4000, 3000);
    for (int i = 0; i < 2; ++i) {
        Save(PhotoLikeImage(size, i + 1), photos + QStringLiteral("p%1.jpg").arg(i));
    }
    Settings.modefile = false;
    Settings.folder = photos;
    Settings.random = false;
    Settings.skip = false;
    Settings.subfolders = false;
    // Fades measured per skin: 7 in the full run, 2 in smoke.
    const int runs = smoke ? 2 : 7;
    Verdict verdict;
    TSkins skins;
    verdict.valid(skins.SkinList().size() == 3, QStringLiteral("the bundled skins were not found"));
    for (const SkinListEntry& entry : skins.SkinList()) {
        TFiles files;
        files.Rebuild();
        StepCommands commands;
        TPhotoForm form(skins, files, commands, MenuImages{});
        commands.form = &form;
        form.SetSkinByName(entry.name);
        form.SetScale(1.0);
        form.SetAngle(17);
        // Fading is off while the window is shown and while the step-0 refresh is timed, so those
        // figures are plain refreshes; it is turned on before the fades.
        Extras.fade = false;
        form.show();
        const bool shown = RunUntil([&form] {
            return form.windowHandle() && form.windowHandle()->isExposed() && !form.PhotoPending();
        });
        if (!verdict.valid(shown, entry.name + QStringLiteral(": the frame was not shown"))) {
            continue;
        }
        // The frame's own refresh of the same photo, repaint included.
        const double still = MedianMs(smoke ? 3 : 30, [&form] {
            form.RefreshFrame(0);
            QCoreApplication::processEvents();
        });
        Extras.fade = true;
        std::vector<double> fps, cpu, repaint;
        for (int i = 0; i < runs; ++i) {
            const std::optional<FadeRun> run = MeasureFade(form, files);
            // The first run without a fade stops this skin's runs. Figures gathered before it are
            // still printed.
            if (!verdict.valid(run.has_value(), entry.name + QStringLiteral(": no fade"))) {
                break;
            }
            fps.push_back(run->fps);
            cpu.push_back(run->cpuPerFrame);
            repaint.push_back(run->updatePerFrame);
        }
        if (fps.empty()) {
            continue;
        }
        const QSize pixels = form.PresentedCanvas().size();
        std::printf("  %s, canvas of %dx%d pixels\n", qPrintable(entry.name), pixels.width(),
                    pixels.height());
        // The thread's processor time, or the repaint's time where waiting for the X server
        // makes that longer.
        const double frameMs = std::max(Median(cpu), Median(repaint));
        const double rate = Median(fps);
        Line(QStringLiteral("  a step-0 refresh, repaint included"), still);
        std::printf("    %-38s %9.1f ms   %.2fx the step-0 refresh\n",
                    "fade frame: user-interface thread", frameMs, frameMs / still);
        std::printf("    %-38s %9.1f ms processor, %.1f ms repaint\n", "", Median(cpu),
                    Median(repaint));
        // For example, a median of 58 fps meets >= 50, and a frame of 3.2 ms meets <= 4 ms.
        verdict.target("  fade frames presented per second", rate, "", rate >= 50, ">= 50");
        verdict.target("  fade frame, user-interface thread", frameMs, " ms", frameMs <= 4,
                       "<= 4 ms");
        std::fflush(stdout);
    }
    // "FADE-RESULT valid met", for example "FADE-RESULT 1 0" when every figure was measured but a
    // target was missed.
    std::printf("FADE-RESULT %d %d\n", verdict.allValid ? 1 : 0, verdict.allMet ? 1 : 0);
    return 0;
}

void Fades(Verdict& verdict, const Plan& plan) {
    std::printf("\nfade between photos: every bundled skin at scale 1.0, angle 17 degrees (%s)\n",
                qPrintable(QGuiApplication::platformName()));
    // Each factor runs in a child of its own, because QT_SCALE_FACTOR has to be in the environment
    // before the child's QApplication is built.
    for (const char* factor : {"1", "2"}) {
        std::printf(" at %sx device pixels\n", factor);
        std::fflush(stdout);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
        child.setProcessEnvironment(env);
        // The child's stderr passes straight through, while stdout is captured for parsing.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--fade-child")};
        if (plan.smoke) {
            args << QStringLiteral("--smoke");
        }
        child.start(QCoreApplication::applicationFilePath(), args);
        child.waitForFinished(-1);
        QByteArray result;
        // Every line except the result line is reprinted as the child's part of the report. If
        // several result lines came, the last would win.
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("FADE-RESULT ")) {
                result = line;
            } else if (!line.isEmpty()) {
                std::printf("%s\n", line.constData());
            }
        }
        const QList<QByteArray> fields = result.split(' ');
        const QString name = QStringLiteral("the fade at %1x").arg(QString::fromLatin1(factor));
        // Three words are expected. A child that printed no result line leaves result empty, which
        // splits into one empty word and makes the run invalid.
        if (verdict.valid(fields.size() == 3, name + QStringLiteral(" gave no result"))) {
            verdict.valid(fields[1] == "1", name + QStringLiteral(": a figure was not measured"));
            // The child has already printed each target's line; only its combined outcome is
            // folded in here, with no line of its own.
            verdict.allMet = verdict.allMet && fields[2] == "1";
        }
        std::fflush(stdout);
    }
}

int RunBenchmarks(const Plan& plan, const QString& only) {
    // Every photo, skin and settings file of the run lives here, and QTemporaryDir removes the
    // folder when RunBenchmarks returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "No temporary folder\n");
        return 2;
    }
    const QString folder = dir.path() + QLatin1Char('/');
    Verdict verdict;
    std::printf("Tallowquince benchmarks (%s run): medians; ratios against baselines of this run\n",
                plan.smoke ? "smoke" : "full");
    std::fflush(stdout);

    Photos photos;
    if (!MakePhotos(plan, folder, photos)) {
        return 2;
    }
    // An empty only runs every section; otherwise only the named one runs. The photos are made
    // first either way.
    const auto wanted = [&](const char* section) {
        return only.isEmpty() || only == QLatin1String(section);
    };
    if (wanted("photos")) {
        PhotoChanges(verdict, plan, photos, folder);
        std::fflush(stdout);
    }
    if (wanted("orientation")) {
        Orientations(verdict, plan, folder);
        std::fflush(stdout);
    }
    if (wanted("responsiveness")) {
        Responsiveness(verdict, plan, photos, folder);
        std::fflush(stdout);
    }
    if (wanted("refresh")) {
        Refreshes(verdict, plan, photos, folder);
        std::fflush(stdout);
    }
    if (wanted("fade")) {
        Fades(verdict, plan);
        std::fflush(stdout);
    }
    if (wanted("start-up")) {
        StartUps(verdict, plan, photos, folder);
    }

    // Exit codes: 2 for a setup failure above, 1 for any invalid figure or missed target, 0
    // otherwise. A smoke run returns 0 even when targets are missed.
    if (!verdict.allValid) {
        std::printf("\nsome figures are INVALID\n");
        return 1;
    }
    if (plan.smoke) {
        std::printf("\nsmoke run: sizes too small for the targets to apply\n");
        return 0;
    }
    std::printf("\n%s\n", verdict.allMet ? "all targets met" : "some targets MISSED");
    return verdict.allMet ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly six arguments: --child, the variant, the path, the warm-up path and the runs. The
    // decode child shows no window, so a QCoreApplication is enough.
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return RunChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QString::fromLocal8Bit(argv[4]), QByteArray(argv[5]).toInt());
    }
    // The fade child needs QApplication for the frame window, and only a second argument of
    // --smoke selects the small sizes.
    if (argc >= 2 && qstrcmp(argv[1], "--fade-child") == 0) {
        QApplication app(argc, argv);
        return RunFadeChild(argc == 3 && qstrcmp(argv[2], "--smoke") == 0);
    }
    bool smoke = false;
    QString only;
    const QStringList sections{QStringLiteral("photos"),         QStringLiteral("orientation"),
                               QStringLiteral("responsiveness"), QStringLiteral("refresh"),
                               QStringLiteral("fade"),           QStringLiteral("start-up")};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--smoke")) {
            smoke = true;
        } else if (arg.startsWith(QLatin1String("--only=")) && sections.contains(arg.mid(7))) {
            only = arg.mid(7);
        } else {
            std::fprintf(stderr, "usage: tq_bench [--smoke] [--only=%s]\n",
                         qPrintable(sections.join(QLatin1Char('|'))));
            return 2;
        }
    }
    // Built only after the arguments parse, so a usage error exits without creating the
    // application.
    QApplication app(argc, argv);
    return RunBenchmarks(smoke ? SmokePlan() : Plan(), only);
}
