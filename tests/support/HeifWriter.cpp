/*
 * Builds HEIF and AVIF test files with libheif, and reads them back with libheif for comparison.
 * Encode converts a QImage to interleaved 8-bit RGB, encodes it with the chosen codec, quality,
 * orientation, colour coding and optional EXIF items, and collects the serialized file through a
 * writer callback. EncodeHeifGrid encodes each tile as its own one-picture file and pulls the
 * coded data and property boxes back out with imaging::HeifContainer. It then stores each distinct
 * box once and writes a grid file by hand with imaging::HeifBoxWriter, patching 'mdat' offsets
 * into 'iloc' once the data is placed. Failures yield an empty QByteArray or QImage, and Ok logs
 * each libheif error.
 */
#include "HeifWriter.h"

#include "imaging/HeifContainer.h"

#include <QBuffer>
#include <QRect>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Overloaded per libheif type so that HeifPtr releases each object with its matching free call;
// the const heif_image overload lets decoded pictures be held as const.
struct HeifFree {
    void operator()(heif_context* p) const { heif_context_free(p); }
    void operator()(heif_encoder* p) const { heif_encoder_release(p); }
    void operator()(heif_image* p) const { heif_image_release(p); }
    void operator()(const heif_image* p) const { heif_image_release(p); }
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
    void operator()(heif_encoding_options* p) const { heif_encoding_options_free(p); }
};
template <typename T>
using HeifPtr = std::unique_ptr<T, HeifFree>;

// Callers return an empty result as soon as this reports false, so the logged message is the only
// trace of which libheif step failed.
bool Ok(heif_error error) {
    if (error.code != heif_error_Ok) {
        qWarning("libheif: %s", error.message);
        return false;
    }
    return true;
}

// The coded picture of a one-picture file made by EncodeHeif, and its properties.
struct CodedPicture {
    QByteArray type;
    QByteArray data;
    std::vector<QByteArray> properties;
    std::vector<bool> essential;
};

// The file is taken by value so that the QBuffer has a local, non-const array to read from;
// nullopt means the buffer or the container parse failed.
std::optional<CodedPicture> ReadCodedPicture(QByteArray file) {
    QBuffer buffer(&file);
    imaging::HeifContainer container;
    if (!buffer.open(QIODevice::ReadOnly) || !container.read(buffer)) {
        return std::nullopt;
    }
    const imaging::HeifItem& item = *container.primary();
    // Property indices are resolved into the raw box bytes, so that boxes from separate tile files
    // can be compared byte for byte.
    CodedPicture picture{item.type, container.itemData(buffer, item), {}, item.essential};
    for (const quint32 index : item.properties) {
        picture.properties.push_back(container.properties.at(index));
    }
    return picture;
}

// Adds EXIF data (TIFF structures) in "Exif" items: a thumbnail's first, when there is one, then
// the picture's.
bool AddExif(heif_context* context, const heif_image* picture, heif_encoder* encoder,
             const heif_image_handle* handle, const QByteArray& exif,
             const QByteArray& thumbnailExif) {
    // The thumbnail is encoded from the same picture and encoder within a 32-pixel bounding size,
    // and its EXIF is added before the picture's, which fixes the order of the two Exif items.
    if (!thumbnailExif.isEmpty()) {
        heif_image_handle* raw = nullptr;
        if (!Ok(heif_context_encode_thumbnail(context, picture, handle, encoder, nullptr, 32,
                                              &raw))) {
            return false;
        }
        const HeifPtr<heif_image_handle> thumbnail(raw);
        if (!Ok(heif_context_add_exif_metadata(context, thumbnail.get(), thumbnailExif.constData(),
                                               int(thumbnailExif.size())))) {
            return false;
        }
    }
    return Ok(heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())));
}

// Returns the whole file, or empty on any libheif failure before writing; an empty exif skips both
// EXIF items, even when thumbnailExif is set.
QByteArray Encode(const QImage& image, HeifCodec codec, int orientation, int quality,
                  const HeifColourCoding& coding, const QByteArray& exif,
                  const QByteArray& thumbnailExif) {
    HeifPtr<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (!Ok(heif_context_get_encoder_for_format(
            context.get(), codec == HeifCodec::Hevc ? heif_compression_HEVC : heif_compression_AV1,
            &rawEncoder))) {
        return {};
    }
    HeifPtr<heif_encoder> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), quality);
    // AV1 and HEVC encoders take differently named parameters: an integer speed for one, a preset
    // string for the other.
    if (codec == HeifCodec::Av1) {
        heif_encoder_set_parameter_integer(encoder.get(), "speed", 9);
    } else {
        heif_encoder_set_parameter_string(encoder.get(), "preset", "ultrafast");
    }
    heif_image* rawPicture = nullptr;
    // RGB888 gives 3 bytes per pixel, which matches the 8-bit interleaved RGB plane added below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (!Ok(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                              heif_chroma_interleaved_RGB, &rawPicture))) {
        return {};
    }
    HeifPtr<heif_image> picture(rawPicture);
    if (!Ok(heif_image_add_plane(picture.get(), heif_channel_interleaved, rgb.width(), rgb.height(),
                                 8))) {
        return {};
    }
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    // Rows are copied one by one because libheif's stride and QImage's padded scanline can differ
    // from width*3; for width 5, 15 bytes are copied per row while a QImage line holds 16.
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    }
    // A null chroma leaves the encoder's own default subsampling.
    if (coding.chroma) {
        heif_encoder_set_parameter_string(encoder.get(), "chroma", coding.chroma);
    }
    HeifPtr<heif_encoding_options> options(heif_encoding_options_alloc());
    // The EXIF-style orientation value is handed to libheif, which records it as transform
    // properties; 1 adds none.
    options->image_orientation = heif_orientation(orientation);
    // A negative matrix means no nclx profile; options only borrows the pointer, so nclx must stay
    // alive until encoding is done, which its scope ensures.
    const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclx(
        coding.matrix >= 0 ? heif_nclx_color_profile_alloc() : nullptr,
        heif_nclx_color_profile_free);
    if (nclx) {
        nclx->matrix_coefficients = heif_matrix_coefficients(coding.matrix);
        nclx->full_range_flag = coding.fullRange ? 1 : 0;
        options->output_nclx_profile = nclx.get();
        if (!Ok(heif_image_set_nclx_color_profile(picture.get(), nclx.get()))) {
            return {};
        }
    }
    heif_image_handle* rawHandle = nullptr;
    if (!Ok(heif_context_encode_image(context.get(), picture.get(), encoder.get(), options.get(),
                                      &rawHandle))) {
        return {};
    }
    const HeifPtr<heif_image_handle> handle(rawHandle);
    if (!exif.isEmpty() &&
        !AddExif(context.get(), picture.get(), encoder.get(), handle.get(), exif, thumbnailExif)) {
        return {};
    }
    QByteArray bytes;
    // Version 1 writer: each chunk is appended to the QByteArray passed as userdata, and the
    // callback always reports success.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                           static_cast<QByteArray*>(userdata)->append(
                               static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    // A write error is only logged; whatever bytes were appended are still returned.
    Ok(heif_context_write(context.get(), &writer, &bytes));
    return bytes;
}

}  // namespace

bool CanEncodeHeif(HeifCodec codec) {
    return heif_have_encoder_for_format(codec == HeifCodec::Hevc ? heif_compression_HEVC
                                                                 : heif_compression_AV1) != 0;
}

QByteArray EncodeHeif(const QImage& image, HeifCodec codec, int orientation, int quality,
                      const HeifColourCoding& coding) {
    // Empty exif and thumbnailExif, so no metadata items are written.
    return Encode(image, codec, orientation, quality, coding, {}, {});
}

QByteArray EncodeHeifWithExif(const QImage& image, HeifCodec codec, const QByteArray& exif,
                              const QByteArray& thumbnailExif) {
    // Fixed orientation 1, quality 90 and default colour coding, so only the EXIF items vary.
    return Encode(image, codec, 1, 90, {}, exif, thumbnailExif);
}

QImage DecodeHeifWithLibheif(const QByteArray& heif) {
    HeifPtr<heif_context> context(heif_context_alloc());
    heif_image_handle* rawHandle = nullptr;
    // Reading without copy means the context points into heif's bytes, which outlive it because
    // the context is freed on return.
    if (!Ok(heif_context_read_from_memory_without_copy(context.get(), heif.constData(),
                                                       size_t(heif.size()), nullptr)) ||
        !Ok(heif_context_get_primary_image_handle(context.get(), &rawHandle))) {
        return {};
    }
    HeifPtr<heif_image_handle> handle(rawHandle);
    heif_image* rawPicture = nullptr;
    if (!Ok(heif_decode_image(handle.get(), &rawPicture, heif_colorspace_RGB,
                              heif_chroma_interleaved_RGB, nullptr))) {
        return {};
    }
    HeifPtr<const heif_image> picture(rawPicture);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_primary_width(picture.get());
    const int h = heif_image_get_primary_height(picture.get());
    // The QImage wraps the plane without owning it; convertToFormat makes a deep copy before
    // picture is released.
    return QImage(plane, w, h, stride, QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
}

QByteArray EncodeHeifGrid(const QImage& image, HeifCodec codec, const QSize& tile, int orientation,
                          int quality, const QByteArray& exif) {
    // Ceiling division: a 100-pixel width with 64-pixel tiles gives 2 columns; edge tiles reach
    // past the image, and QImage::copy fills that area with zeros.
    const int columns = (image.width() + tile.width() - 1) / tile.width();
    const int rows = (image.height() + tile.height() - 1) / tile.height();
    const int count = rows * columns;
    // Rows and columns are stored as one byte minus one, so at most 256 each; item IDs are 16-bit,
    // and IDs up to count+2 must fit.
    if (rows > 256 || columns > 256 || count + 1 > 0xFFFF) {
        return {};
    }
    // The property boxes of all items, each once, and which of them each item has.
    std::vector<QByteArray> boxes;
    // Returns a zero-based index into boxes, adding the box if unseen; 'ipma' writes it plus one
    // because property indices there start at 1.
    const auto indexOf = [&](const QByteArray& box) {
        const auto found = std::find(boxes.begin(), boxes.end(), box);
        if (found != boxes.end()) {
            return quint32(found - boxes.begin());
        }
        boxes.push_back(box);
        return quint32(boxes.size() - 1);
    };
    struct Association {
        std::vector<quint32> indices;
        std::vector<bool> essential;
    };
    // One entry per tile, indexed by item ID minus one, plus the grid's entry at the back.
    std::vector<Association> associations(size_t(count) + 1);
    std::vector<QByteArray> data;
    QByteArray type;
    for (int i = 0; i < count; ++i) {
        const QRect part(QPoint(i % columns * tile.width(), i / columns * tile.height()), tile);
        // Each tile is encoded with orientation 1, so tiles carry no transform of their own; type
        // keeps the last tile's coded item type.
        const auto coded = ReadCodedPicture(EncodeHeif(image.copy(part), codec, 1, quality));
        if (!coded || coded->data.isEmpty()) {
            return {};
        }
        type = coded->type;
        data.push_back(coded->data);
        for (size_t p = 0; p < coded->properties.size(); ++p) {
            associations[size_t(i)].indices.push_back(indexOf(coded->properties[p]));
            associations[size_t(i)].essential.push_back(coded->essential[p]);
        }
    }
    // The grid: its size, then the turn and mirror as libheif's encoder writes them.
    Association& grid = associations.back();
    imaging::HeifBoxWriter ispe;
    ispe.openFull("ispe", 0, 0);
    ispe.u32(quint32(image.width()));
    ispe.u32(quint32(image.height()));
    ispe.close();
    grid.indices.push_back(indexOf(ispe.bytes));
    grid.essential.push_back(false);
    // A throwaway 16x16 picture encoded with the requested orientation yields the exact 'irot' and
    // 'imir' boxes; a box's type sits at bytes 4 to 7, after its size field.
    const auto turned = ReadCodedPicture(
        EncodeHeif(QImage(16, 16, QImage::Format_RGB32), codec, orientation, quality));
    if (!turned) {
        return {};
    }
    for (size_t p = 0; p < turned->properties.size(); ++p) {
        const QByteArray& box = turned->properties[p];
        if (box.mid(4, 4) == "irot" || box.mid(4, 4) == "imir") {
            grid.indices.push_back(indexOf(box));
            grid.essential.push_back(true);
        }
    }

    // When a side needs more than 16 bits, the grid description uses 32-bit sizes and grows from 8
    // to 12 bytes.
    const bool wide = image.width() > 0xFFFF || image.height() > 0xFFFF;
    const QByteArray brand = codec == HeifCodec::Hevc ? "heic" : "avif";
    const quint32 gridId = quint32(count) + 1;
    // The EXIF data as cameras store it: the offset of the TIFF structure, "Exif\0\0", the
    // structure.
    const QByteArray exifItem =
        exif.isEmpty() ? QByteArray() : QByteArray("\0\0\0\6Exif\0\0", 10) + exif;
    const quint32 exifId = gridId + 1;
    const quint32 itemCount = exif.isEmpty() ? gridId : exifId;
    imaging::HeifBoxWriter w;
    w.beginPictureFile(brand, gridId);
    // Locations: the tiles and the EXIF data in 'mdat' (filled in below), the grid's
    // description in 'idat'.
    w.openFull("iloc", 1, 0);
    // Offset size 4 and length size 4 in the nibbles, then base offset size 0 and a reserved
    // nibble.
    w.u8(0x44);
    w.u8(0);
    w.u16(itemCount);
    std::vector<qsizetype> offsets;
    for (int i = 0; i < count; ++i) {
        // Item ID, construction method 0 (file offset), data reference 0, one extent.
        w.u16(quint32(i) + 1);
        w.u16(0);
        w.u16(0);
        w.u16(1);
        // Position of the offset placeholder, patched once the tile's place in 'mdat' is known.
        offsets.push_back(w.size());
        w.u32(0);
        w.u32(quint32(data[size_t(i)].size()));
    }
    const int description = wide ? 12 : 8;
    w.u16(gridId);
    // Construction method 1 puts the grid's description at offset 0 of 'idat'.
    w.u16(1);
    w.u16(0);
    w.u16(1);
    w.u32(0);
    w.u32(quint32(description));
    qsizetype exifOffsetAt = 0;
    if (!exif.isEmpty()) {
        w.u16(exifId);
        w.u16(0);
        w.u16(0);
        w.u16(1);
        exifOffsetAt = w.size();
        w.u32(0);
        w.u32(quint32(exifItem.size()));
    }
    w.close();
    w.openFull("iinf", 0, 0);
    w.u16(itemCount);
    for (quint32 id = 1; id <= itemCount; ++id) {
        w.openFull("infe", 2, id < gridId ? 1 : 0);  // tiles are hidden
        w.u16(id);
        w.u16(0);
        // Tiles take the coded item type read from the tile files.
        w.raw(id == exifId ? QByteArray("Exif") : id == gridId ? QByteArray("grid") : type);
        w.u8(0);
        w.close();
    }
    w.close();
    w.openFull("iref", 0, 0);
    // The grid derives from every tile in row-major order, the same order as they were encoded and
    // cropped.
    w.open("dimg");
    w.u16(gridId);
    w.u16(quint32(count));
    for (quint32 id = 1; id < gridId; ++id) {
        w.u16(id);
    }
    w.close();
    if (!exif.isEmpty()) {
        // Links the Exif item to the grid as metadata describing it.
        w.open("cdsc");
        w.u16(exifId);
        w.u16(1);
        w.u16(gridId);
        w.close();
    }
    w.close();
    w.open("iprp");
    w.open("ipco");
    for (const QByteArray& box : boxes) {
        w.raw(box);
    }
    w.close();
    // Flags 1 selects 16-bit entries, the top bit marking an essential property; only tiles and
    // grid get entries, the Exif item has none.
    w.openFull("ipma", 0, 1);
    w.u32(gridId);
    for (quint32 id = 1; id <= gridId; ++id) {
        const Association& a = associations[id - 1];
        w.u16(id);
        w.u8(quint32(a.indices.size()));
        for (size_t i = 0; i < a.indices.size(); ++i) {
            w.u16((a.essential[i] ? 0x8000 : 0) | (a.indices[i] + 1));
        }
    }
    w.close();
    w.close();
    w.open("idat");
    // Version 0, flags (1 for 32-bit sizes), rows-1, columns-1, then output width and height; a
    // 100x70 image in 64-pixel tiles writes 0,0,1,1,100,70 as 8 bytes.
    w.u8(0);
    w.u8(wide ? 1 : 0);
    w.u8(quint32(rows - 1));
    w.u8(quint32(columns - 1));
    for (int side : {image.width(), image.height()}) {
        wide ? w.u32(quint32(side)) : w.u16(quint32(side));
    }
    w.close();
    w.close();
    w.open("mdat");
    for (int i = 0; i < count; ++i) {
        // w.size() is the absolute file position here, which construction method 0 expects as the
        // extent offset.
        w.patch32(offsets[size_t(i)], quint32(w.size()));
        w.raw(data[size_t(i)]);
    }
    if (!exif.isEmpty()) {
        // Same patching for the Exif item, placed after all tiles.
        w.patch32(exifOffsetAt, quint32(w.size()));
        w.raw(exifItem);
    }
    w.close();
    return w.bytes;
}
