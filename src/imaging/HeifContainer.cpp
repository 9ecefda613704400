/*
 * Reads the 'meta' box of a HEIF or AVIF file and indexes its items: where each item's bytes lie,
 * its type, its associated properties and its references. From that index it serves the primary
 * picture, its grid layout, its turn or mirror, its EXIF block and raw item data. It can also
 * rebuild one item as a standalone single-picture file. read() must come first: it resets the
 * object and fills properties, items, primaryId, idat, gridTiles and primaryDescriptions, which
 * every later method consults. Item bytes are fetched from the device or from idat only on demand,
 * and HeifBoxWriter builds boxes by writing placeholder sizes that close() patches afterwards.
 */
#include "HeifContainer.h"

#include "Exif.h"

#include <QIODevice>

#include <algorithm>
#include <iterator>

namespace imaging {

namespace {

// The 'meta' box of a photo holds item lists of a few kilobytes; larger ones are not read.
constexpr qint64 MaxMetaBytes = 16 << 20;
// Files start with 'ftyp' and 'meta' and hold a handful of boxes at the top level.
constexpr int MaxTopLevelBoxes = 64;
// A coded tile or picture larger than this is not copied out.
constexpr quint64 MaxItemBytes = 256 << 20;
// A grid's rows and columns are each at most 256 by their encoding.
constexpr int MaxGridSide = 256;

// Big-endian integers read out of a byte range, refusing to leave it.
class Bytes {
public:
    explicit Bytes(QByteArrayView data) : data(data) {}
    // The bounds check runs before any byte is consumed, so a failed read leaves the cursor where
    // it was. A width of 0 succeeds with value 0; the 'iloc' parser relies on this for fields
    // whose size is 0.
    bool read(int bytes, quint64& value) {
        if (bytes < 0 || bytes > data.size() - at) {
            return false;
        }
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = (value << 8) | quint8(data[at++]);
        }
        return true;
    }
    // Fails for values above 32 bits, but still stores the truncated value.
    bool read32(int bytes, quint32& value) {
        quint64 v = 0;
        const bool ok = read(bytes, v) && v <= 0xFFFFFFFFu;
        value = quint32(v);
        return ok;
    }
    bool fourCc(QByteArray& type) {
        if (data.size() - at < 4) {
            return false;
        }
        type = data.sliced(at, 4).toByteArray();
        at += 4;
        return true;
    }
    // A full box's version and flags.
    bool versionAndFlags(quint64& version, quint64& flags) {
        return read(1, version) && read(3, flags);
    }
    // The unread tail; callers use it to hand a full box's children to NextBox after its version
    // and flags.
    QByteArrayView rest() const { return data.sliced(at); }

private:
    QByteArrayView data;
    qsizetype at = 0;
};

// Three views into the same bytes. 'whole' keeps the header so properties can be copied out
// unchanged into the file singleItemFile writes.
struct Box {
    QByteArrayView type;
    QByteArrayView body;
    QByteArrayView whole;
};

// The header of a box: its type, the size of the header and the size of the whole box (0: up
// to the end of what contains it).
struct BoxHeader {
    QByteArray type;
    int headerSize = 8;
    quint64 size = 0;
};

// A size of 1 means a 64-bit size follows. For example, 00 00 00 01 'mdat' followed by eight bytes
// ending 20 gives headerSize 16 and size 32. Sizes 2 to 7, or 2 to 15 in the long form, are
// rejected because the box would be smaller than its own header.
bool ReadBoxHeader(QByteArrayView bytes, BoxHeader& header) {
    Bytes in(bytes);
    if (!in.read(4, header.size) || !in.fourCc(header.type)) {
        return false;
    }
    header.headerSize = 8;
    if (header.size == 1) {
        if (!in.read(8, header.size)) {
            return false;
        }
        header.headerSize = 16;
    }
    return header.size == 0 || header.size >= quint64(header.headerSize);
}

// Splits the next box off `rest`; false at the end or on damage.
bool NextBox(QByteArrayView& rest, Box& box) {
    BoxHeader header;
    if (!ReadBoxHeader(rest, header)) {
        return false;
    }
    const quint64 size = header.size == 0 ? quint64(rest.size()) : header.size;
    if (size > quint64(rest.size())) {
        return false;
    }
    box.whole = rest.first(qsizetype(size));
    // Slicing at headerSize is in range: ReadBoxHeader read that many bytes from rest, and size is
    // at least headerSize.
    box.body = box.whole.sliced(header.headerSize);
    box.type = box.whole.sliced(4, 4);
    rest = rest.sliced(qsizetype(size));
    return true;
}

// Takes the first child of that type, and stops without a match at the first damaged child.
bool FindBox(QByteArrayView children, const char* type, QByteArrayView& body) {
    Box box;
    while (NextBox(children, box)) {
        if (box.type == type) {
            body = box.body;
            return true;
        }
    }
    return false;
}

// The body of the top-level 'meta' box, found without reading the picture data.
bool ReadMetaBox(QIODevice& file, QByteArray& meta) {
    qint64 at = 0;
    for (int i = 0; i < MaxTopLevelBoxes && file.seek(at); ++i) {
        BoxHeader header;
        if (!ReadBoxHeader(file.read(16), header)) {
            return false;
        }
        // A box claiming more bytes than remain after `at` ends the search instead of seeking past
        // the end.
        if (header.size > quint64(file.size() - at)) {
            return false;
        }
        const qint64 size = header.size == 0 ? file.size() - at : qint64(header.size);
        if (header.type == "meta") {
            // The body still starts with the full box's version and flags; read() parses them.
            const qint64 body = size - header.headerSize;
            if (body > MaxMetaBytes || !file.seek(at + header.headerSize)) {
                return false;
            }
            meta = file.read(body);
            return meta.size() == body;
        }
        at += size;
    }
    return false;
}

// Only sets the type of items that ReadLocations already created; entries for other ids are
// ignored. Every item with a matching id takes the type. A list holding fewer entries than its
// count ends the loop quietly.
bool ReadItemTypes(QByteArrayView iinf, std::vector<HeifItem>& items) {
    Bytes in(iinf);
    quint64 version = 0, flags = 0, count = 0;
    if (!in.versionAndFlags(version, flags) || !in.read(version == 0 ? 2 : 4, count)) {
        return false;
    }
    QByteArrayView entries = in.rest();
    Box box;
    for (quint64 i = 0; i < count && NextBox(entries, box); ++i) {
        Bytes infe(box.body);
        quint64 infeVersion = 0, infeFlags = 0, id = 0, protection = 0;
        QByteArray type;
        if (box.type != "infe" || !infe.versionAndFlags(infeVersion, infeFlags) ||
            infeVersion < 2) {
            continue;  // older entries name no item type
        }
        // Version 2 entries have a 16-bit item id; later versions have a 32-bit one.
        if (!infe.read(infeVersion == 2 ? 2 : 4, id) || !infe.read(2, protection) ||
            !infe.fourCc(type)) {
            return false;
        }
        for (HeifItem& item : items) {
            if (item.id == id) {
                item.type = type;
            }
        }
    }
    return true;
}

bool ReadLocations(QByteArrayView iloc, std::vector<HeifItem>& items) {
    Bytes in(iloc);
    quint64 version = 0, flags = 0, sizes = 0, moreSizes = 0, count = 0;
    if (!in.versionAndFlags(version, flags) || version > 2 || !in.read(1, sizes) ||
        !in.read(1, moreSizes) || !in.read(version < 2 ? 2 : 4, count)) {
        return false;
    }
    // The first byte packs the offset size in its high nibble and the length size in its low
    // nibble; 0x44 gives 4 and 4. The index size exists only from version 1 on.
    const int offsetSize = int(sizes >> 4), lengthSize = int(sizes & 15);
    const int baseSize = int(moreSizes >> 4), indexSize = version >= 1 ? int(moreSizes & 15) : 0;
    // Only 0, 4 and 8 bytes are accepted. A size of 0 reads nothing and leaves the field 0.
    for (int size : {offsetSize, lengthSize, baseSize, indexSize}) {
        if (size != 0 && size != 4 && size != 8) {
            return false;
        }
    }
    for (quint64 i = 0; i < count; ++i) {
        HeifItem item;
        quint64 id = 0, method = 0, reference = 0, base = 0, extents = 0;
        if (!in.read(version < 2 ? 2 : 4, id) || (version >= 1 && !in.read(2, method)) ||
            !in.read(2, reference) || !in.read(baseSize, base) || !in.read(2, extents)) {
            return false;
        }
        item.id = quint32(id);
        // Only methods 0 (file offsets) and 1 (offsets into idat) are later served by itemData;
        // any other method yields empty data.
        item.construction = int(method & 15);
        for (quint64 e = 0; e < extents; ++e) {
            quint64 index = 0, offset = 0, length = 0;
            if (!in.read(indexSize, index) || !in.read(offsetSize, offset) ||
                !in.read(lengthSize, length)) {
                return false;
            }
            // Rejects a base and offset whose sum would wrap around 64 bits.
            if (offset > ~quint64(0) - base) {
                return false;
            }
            item.extents.push_back({base + offset, length});
        }
        // Such an item is still parsed in full so the cursor stays aligned with the next one.
        if (reference == 0) {  // other references point into other files
            items.push_back(std::move(item));
        }
    }
    return true;
}

// Every 'ipma' child is read. Indices are 1-based in the file and stored 0-based, each with its
// essential bit kept in the parallel list. Entries for unknown ids are consumed but not kept. With
// duplicate ids, the last matching item receives the properties.
bool ReadAssociations(QByteArrayView iprp, std::vector<HeifItem>& items) {
    Box box;
    while (NextBox(iprp, box)) {
        if (box.type != "ipma") {
            continue;
        }
        Bytes in(box.body);
        quint64 version = 0, flags = 0, entries = 0;
        if (!in.versionAndFlags(version, flags) || !in.read(4, entries)) {
            return false;
        }
        const bool wide = flags & 1;
        for (quint64 e = 0; e < entries; ++e) {
            quint64 id = 0, count = 0;
            if (!in.read(version < 1 ? 2 : 4, id) || !in.read(1, count)) {
                return false;
            }
            HeifItem* item = nullptr;
            for (HeifItem& candidate : items) {
                if (candidate.id == id) {
                    item = &candidate;
                }
            }
            for (quint64 a = 0; a < count; ++a) {
                quint64 value = 0;
                if (!in.read(wide ? 2 : 1, value)) {
                    return false;
                }
                // For example, with 1-byte entries the value 0x83 gives index 3, stored as
                // property 2 with its essential bit set.
                const quint64 index = value & (wide ? 0x7FFF : 0x7F);
                if (item && index != 0) {  // 0 stands for no property
                    item->properties.push_back(quint32(index - 1));
                    item->essential.push_back(value & (wide ? 0x8000 : 0x80));
                }
            }
        }
    }
    return true;
}

// Calls take(from, to) for each reference of `type` in an 'iref' box: from one item to the
// items `to`, in order. A reference cut short is left out. False when the box is damaged.
template <typename Take>
bool ReadReferences(QByteArrayView iref, QByteArrayView type, Take take) {
    Bytes refs(iref);
    quint64 version = 0, flags = 0;
    if (!refs.versionAndFlags(version, flags)) {
        return false;
    }
    QByteArrayView references = refs.rest();
    const int idSize = version == 0 ? 2 : 4;
    for (Box box; NextBox(references, box);) {
        Bytes in(box.body);
        quint64 from = 0, count = 0, id = 0;
        if (box.type != type || !in.read(idSize, from) || !in.read(2, count)) {
            continue;
        }
        std::vector<quint32> to;
        // Stops at the first id that cannot be read; the shortened list then fails the count check
        // below and is dropped.
        while (to.size() < count && in.read(idSize, id)) {
            to.push_back(quint32(id));
        }
        if (to.size() == count) {
            take(quint32(from), to);
        }
    }
    return true;
}

// Whether the item's extents hold at most `limit` bytes together.
bool FitsIn(const HeifItem& item, quint64 limit) {
    // Comparing against limit - total avoids overflow, and total never exceeds limit.
    quint64 total = 0;
    for (const HeifExtent& extent : item.extents) {
        if (extent.length > limit - total) {
            return false;
        }
        total += extent.length;
    }
    return true;
}

// A turn or mirror as a matrix on coordinates about the centre, y pointing down.
struct Dihedral {
    // Row-major 2x2 matrix [a b; c d]; then() returns next times this.
    int a = 1, b = 0, c = 0, d = 1;
    // This transform followed by `next`.
    Dihedral then(const Dihedral& next) const {
        // For example, Anticlockwise then Anticlockwise gives {-1, 0, 0, -1}, a half turn.
        return {next.a * a + next.b * c, next.a * b + next.b * d, next.c * a + next.d * c,
                next.c * b + next.d * d};
    }
    bool operator==(const Dihedral&) const = default;
};

constexpr Dihedral Anticlockwise{0, 1, -1, 0};
constexpr Dihedral Clockwise{0, -1, 1, 0};
constexpr Dihedral LeftRight{-1, 0, 0, 1};
constexpr Dihedral TopBottom{1, 0, 0, -1};

// The toolkit's transformation that does the same: it mirrors, then flips, then turns clockwise.
QImageIOHandler::Transformations ToolkitTransformation(const Dihedral& wanted) {
    // Flag values 0 to 7 cover every combination of mirror, flip and quarter turn, which yields
    // the eight turns and mirrors of a rectangle.
    for (int flags = 0; flags < 8; ++flags) {
        const auto t = QImageIOHandler::Transformations(flags);
        Dihedral m;
        if (t.testFlag(QImageIOHandler::TransformationMirror)) {
            m = m.then(LeftRight);
        }
        if (t.testFlag(QImageIOHandler::TransformationFlip)) {
            m = m.then(TopBottom);
        }
        if (t.testFlag(QImageIOHandler::TransformationRotate90)) {
            m = m.then(Clockwise);
        }
        if (m == wanted) {
            return t;
        }
    }
    return QImageIOHandler::TransformationNone;  // not reached: the eight cover every case
}

// Assumes an 8-byte header. Every stored property is a whole box from NextBox, so it holds at
// least 8 bytes.
QByteArrayView BoxType(const QByteArray& box) {
    return QByteArrayView(box).sliced(4, 4);
}

// The size an 'ispe' property records.
std::optional<QSize> SpatialExtent(const QByteArray& box) {
    // Skips an 8-byte header; the type check then rejects anything that is not 'ispe'.
    Bytes in(QByteArrayView(box).sliced(8));
    quint64 version = 0, flags = 0, width = 0, height = 0;
    if (BoxType(box) != "ispe" || !in.versionAndFlags(version, flags) || !in.read(4, width) ||
        !in.read(4, height) || width == 0 || height == 0 || width > 0x7FFFFFFF ||
        height > 0x7FFFFFFF) {
        return std::nullopt;
    }
    return QSize(int(width), int(height));
}

}  // namespace

// Accepts a picture brand as the major brand. For the generic brands mif1 and msf1, it also
// accepts one among the compatible brands, which start at 16, after the major brand at 8 and the
// minor version at 12.
bool IsHeifFile(QByteArrayView start) {
    if (start.size() < 16 || start.sliced(4, 4) != QByteArrayView("ftyp")) {
        return false;
    }
    static const QByteArrayView pictures[] = {"heic", "heix", "hevc", "hevx", "heim",
                                              "heis", "hevm", "hevs", "avif", "avis"};
    const auto isPicture = [](QByteArrayView brand) {
        return std::find(std::begin(pictures), std::end(pictures), brand) != std::end(pictures);
    };
    const QByteArrayView major = start.sliced(8, 4);
    if (isPicture(major)) {
        return true;
    }
    if (major != QByteArrayView("mif1") && major != QByteArrayView("msf1")) {
        return false;
    }
    // The compatible brands follow the minor version, to the end of the box.
    const qsizetype end = std::min<qsizetype>(
        start.size(), qsizetype(quint8(start[0])) << 24 | qsizetype(quint8(start[1])) << 16 |
                          qsizetype(quint8(start[2])) << 8 | qsizetype(quint8(start[3])));
    for (qsizetype at = 16; at + 4 <= end; at += 4) {
        if (isPicture(start.sliced(at, 4))) {
            return true;
        }
    }
    return false;
}

// Fails unless pitm, iinf, iloc, iprp and its ipco are present; idat is optional. ReadLocations
// must run before ReadItemTypes and ReadAssociations, because only it creates items. Those two
// only fill in items that already exist.
bool HeifContainer::read(QIODevice& file) {
    *this = {};
    QByteArray metaBox;
    if (!ReadMetaBox(file, metaBox)) {
        return false;
    }
    Bytes fullBox(metaBox);
    quint64 version = 0, flags = 0, id = 0;
    QByteArrayView pitm, iinf, iloc, iprp, ipco;
    if (!fullBox.versionAndFlags(version, flags)) {
        return false;
    }
    const QByteArrayView meta = fullBox.rest();
    if (!FindBox(meta, "pitm", pitm) || !FindBox(meta, "iinf", iinf) ||
        !FindBox(meta, "iloc", iloc) || !FindBox(meta, "iprp", iprp) ||
        !FindBox(iprp, "ipco", ipco)) {
        return false;
    }
    Bytes primaryBox(pitm);
    if (!primaryBox.versionAndFlags(version, flags) || !primaryBox.read(version == 0 ? 2 : 4, id)) {
        return false;
    }
    primaryId = quint32(id);
    QByteArrayView data;
    if (FindBox(meta, "idat", data)) {
        idat = data.toByteArray();
    }
    // Every ipco child is kept in order, so the 0-based indices stored from 'ipma' select the
    // right one.
    for (Box box; NextBox(ipco, box);) {
        properties.push_back(box.whole.toByteArray());
    }
    return ReadLocations(iloc, items) && ReadItemTypes(iinf, items) &&
           ReadAssociations(iprp, items) && primary() != nullptr && readReferences(meta);
}

// 'dimg' references from the primary item give the grid's tiles in order. 'cdsc' references
// pointing at the primary give the items that describe it, which exifItem() prefers. A file
// without 'iref' is not an error.
bool HeifContainer::readReferences(QByteArrayView meta) {
    QByteArrayView iref;
    if (!FindBox(meta, "iref", iref)) {
        return true;
    }
    const auto derivations = [&](quint32 from, const std::vector<quint32>& to) {
        if (from == primaryId) {
            gridTiles.insert(gridTiles.end(), to.begin(), to.end());
        }
    };
    const auto descriptions = [&](quint32 from, const std::vector<quint32>& to) {
        if (std::find(to.begin(), to.end(), primaryId) != to.end()) {
            primaryDescriptions.push_back(from);
        }
    };
    return ReadReferences(iref, "dimg", derivations) && ReadReferences(iref, "cdsc", descriptions);
}

// Linear search that returns the first item with this id.
const HeifItem* HeifContainer::item(quint32 id) const {
    for (const HeifItem& candidate : items) {
        if (candidate.id == id) {
            return &candidate;
        }
    }
    return nullptr;
}

// Applies 'irot' and 'imir' in association order. Any 'clap' makes it return an empty result
// instead of the {true, ...} one. Indices outside the property list are skipped.
HeifTransforms HeifContainer::transforms(const HeifItem& of) const {
    Dihedral turn;
    for (const quint32 index : of.properties) {
        if (index >= properties.size()) {
            continue;
        }
        const QByteArray& property = properties[index];
        const QByteArrayView type = BoxType(property);
        if (type == "clap") {
            return {};
        }
        if ((type == "irot" || type == "imir") && property.size() > 8) {
            const int value = quint8(property[8]);
            if (type == "irot") {
                // The low two bits count anticlockwise quarter turns. A value of 3 is three such
                // turns, which equals one clockwise turn, and ToolkitTransformation maps that to
                // TransformationRotate90.
                for (int k = 0; k < (value & 3); ++k) {
                    turn = turn.then(Anticlockwise);
                }
            } else {
                // As libheif and the cameras that write it read it: 1 mirrors left and right.
                turn = turn.then((value & 1) ? LeftRight : TopBottom);
            }
        }
    }
    return {true, ToolkitTransformation(turn)};
}

// Only a primary item of type 'grid' has a layout. Flag bit 1 selects 32-bit output sizes, and
// only version 0 is accepted.
std::optional<HeifGrid> HeifContainer::grid(QIODevice& file) const {
    const HeifItem* gridItem = primary();
    if (!gridItem || gridItem->type != "grid") {
        return std::nullopt;
    }
    HeifGrid grid;
    grid.tiles = gridTiles;
    // The grid's own data: version, flags, rows - 1, columns - 1, output width and height.
    const QByteArray gridData = itemData(file, *gridItem);  // the reader only views it
    Bytes in(gridData);
    quint64 gridVersion = 0, gridFlags = 0, rows = 0, columns = 0, width = 0, height = 0;
    if (!in.read(1, gridVersion) || !in.read(1, gridFlags) || !in.read(1, rows) ||
        !in.read(1, columns) || !in.read((gridFlags & 1) ? 4 : 2, width) ||
        !in.read((gridFlags & 1) ? 4 : 2, height) || gridVersion != 0) {
        return std::nullopt;
    }
    grid.rows = int(rows) + 1;
    grid.columns = int(columns) + 1;
    // The tile count must equal rows times columns; a 2 by 3 grid needs six 'dimg' references.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        grid.rows > MaxGridSide || grid.columns > MaxGridSide ||
        grid.tiles.size() != size_t(grid.rows) * size_t(grid.columns)) {
        return std::nullopt;
    }
    grid.size = QSize(int(width), int(height));
    // Every tile is a coded picture of one size, and together they cover the output.
    for (const quint32 tileId : grid.tiles) {
        const HeifItem* tile = item(tileId);
        if (!tile || (tile->type != "hvc1" && tile->type != "av01")) {
            return std::nullopt;
        }
        std::optional<QSize> size;
        // The first 'ispe' among the tile's properties counts; properties of other types leave
        // size empty and the search goes on.
        for (const quint32 index : tile->properties) {
            if (index < properties.size() && !size) {
                size = SpatialExtent(properties[index]);
            }
        }
        if (!size || (grid.tileSize.isValid() && *size != grid.tileSize)) {
            return std::nullopt;
        }
        grid.tileSize = *size;
    }
    const auto covers = [](qint64 tiles, qint64 tile, qint64 output) {
        // Every row and column must be needed. Three columns of 512 cover widths 1025 to 1536; a
        // width of 1024 fails because the third column would be unused.
        return (tiles - 1) * tile < output && output <= tiles * tile;
    };
    if (!covers(grid.columns, grid.tileSize.width(), width) ||
        !covers(grid.rows, grid.tileSize.height(), height)) {
        return std::nullopt;
    }
    return grid;
}

// A first pass totals the lengths within MaxItemBytes and rejects zero-length extents before
// anything is reserved or read. Any failure returns empty data, so callers test for emptiness.
QByteArray HeifContainer::itemData(QIODevice& file, const HeifItem& of) const {
    quint64 total = 0;
    for (const HeifExtent& extent : of.extents) {
        if (extent.length == 0 || extent.length > MaxItemBytes - total) {
            return {};
        }
        total += extent.length;
    }
    QByteArray data;
    data.reserve(qsizetype(total));
    for (const HeifExtent& extent : of.extents) {
        if (of.construction == 1) {
            if (extent.offset > quint64(idat.size()) ||
                extent.length > quint64(idat.size()) - extent.offset) {
                return {};
            }
            data += QByteArrayView(idat).sliced(qsizetype(extent.offset), qsizetype(extent.length));
        } else if (of.construction == 0) {
            if (extent.offset > quint64(file.size()) ||
                extent.length > quint64(file.size()) - extent.offset ||
                !file.seek(qint64(extent.offset))) {
                return {};
            }
            const QByteArray part = file.read(qint64(extent.length));
            if (part.size() != qsizetype(extent.length)) {
                return {};
            }
            data += part;
        } else {
            return {};
        }
    }
    return data;
}

// Prefers an Exif item linked by 'cdsc' to the primary, then falls back to the first Exif item
// anywhere.
const HeifItem* HeifContainer::exifItem() const {
    for (const quint32 id : primaryDescriptions) {
        const HeifItem* described = item(id);
        if (described && described->type == "Exif") {
            return described;
        }
    }
    for (const HeifItem& candidate : items) {
        if (candidate.type == "Exif") {
            return &candidate;
        }
    }
    return nullptr;
}

QByteArray HeifContainer::exif(QIODevice& file) const {
    const HeifItem* found = exifItem();
    if (!found || !FitsIn(*found, MaxExifBytes)) {
        return {};
    }
    // The data starts with the big-endian offset of the TIFF structure from after the offset.
    const QByteArray data = itemData(file, *found);
    Bytes in(data);
    quint64 offset = 0;
    // A read of fewer than 4 bytes fails first, so data.size() - 4 is not negative here. For
    // example, 00 00 00 06 followed by "Exif\0\0" slices from 10, right at the TIFF header.
    if (!in.read(4, offset) || offset > quint64(data.size() - 4)) {
        return {};
    }
    return data.sliced(4 + qsizetype(offset));
}

// Writes ftyp, then meta with hdlr, pitm, iinf, iprp and iloc, then mdat. Item 1 is the primary,
// and its properties are renumbered 1..n in the order of `own`. A 'colr' property is borrowed from
// the primary when the item has none.
QByteArray HeifContainer::singleItemFile(QIODevice& file, const HeifItem& of) const {
    const QByteArray data = itemData(file, of);
    std::vector<quint32> own = of.properties;
    std::vector<bool> essential = of.essential;
    // The colour description often sits only on the grid.
    const auto hasColour = [&](const std::vector<quint32>& list) {
        for (const quint32 index : list) {
            if (index < properties.size() && BoxType(properties[index]) == "colr") {
                return true;
            }
        }
        return false;
    };
    if (!hasColour(own) && primary()) {
        for (const quint32 index : primary()->properties) {
            if (index < properties.size() && BoxType(properties[index]) == "colr") {
                own.push_back(index);
                essential.push_back(false);
            }
        }
    }
    // The one-byte association count in 'ipma' limits an item to 255 properties.
    if (data.isEmpty() || own.size() > 255) {
        return {};
    }
    const QByteArray brand = of.type == "av01" ? "avif" : "heic";
    HeifBoxWriter w;
    w.beginPictureFile(brand, 1);
    w.openFull("iinf", 0, 0);
    w.u16(1);
    w.openFull("infe", 2, 0);
    w.u16(1);
    w.u16(0);
    w.raw(of.type);
    w.u8(0);
    w.close();
    w.close();
    w.open("iprp");
    w.open("ipco");
    for (const quint32 index : own) {
        if (index >= properties.size()) {
            return {};
        }
        w.raw(properties[index]);
    }
    w.close();
    // Flag 1 selects 16-bit association entries, whose top bit is the essential bit.
    w.openFull("ipma", 0, 1);
    w.u32(1);
    w.u16(1);
    w.u8(quint32(own.size()));
    for (size_t i = 0; i < own.size(); ++i) {
        w.u16((essential[i] ? 0x8000 : 0) | quint32(i + 1));
    }
    w.close();
    w.close();
    // One extent in the 'mdat' box that follows.
    w.openFull("iloc", 0, 0);
    // Offsets and lengths are 4 bytes each; version 0 has no base offset and no index.
    w.u8(0x44);
    w.u8(0);
    w.u16(1);
    w.u16(1);
    w.u16(0);
    w.u16(1);
    // The offset is patched once mdat is open. At that point w.size() is the absolute position
    // just past mdat's 8-byte header, where the data begins.
    const qsizetype offsetAt = w.size();
    w.u32(0);
    w.u32(quint32(data.size()));
    w.close();
    w.close();
    w.open("mdat");
    w.patch32(offsetAt, quint32(w.size()));
    w.raw(data);
    w.close();
    return w.bytes;
}

// Records where the box starts and writes a size of 0, which close() later replaces. Each open
// needs one close, in nesting order.
void HeifBoxWriter::open(const char* type) {
    starts.push_back(bytes.size());
    u32(0);
    bytes += QByteArrayView(type, 4);
}

void HeifBoxWriter::openFull(const char* type, int version, quint32 flags) {
    open(type);
    u8(quint32(version));
    u8(flags >> 16);
    u8(flags >> 8);
    u8(flags);
}

void HeifBoxWriter::close() {
    const qsizetype start = starts.back();
    starts.pop_back();
    patch32(start, quint32(bytes.size() - start));
}

// Leaves 'meta' open for the caller to fill and close. The ftyp holds the brand, minor version 0,
// then mif1 and the brand as compatible brands. The hdlr holds handler 'pict', three reserved
// words and an empty name.
void HeifBoxWriter::beginPictureFile(QByteArrayView brand, quint32 primaryId) {
    open("ftyp");
    raw(brand);
    u32(0);
    raw("mif1");
    raw(brand);
    close();
    openFull("meta", 0, 0);
    openFull("hdlr", 0, 0);
    u32(0);
    raw("pict");
    for (int i = 0; i < 3; ++i) {
        u32(0);
    }
    u8(0);
    close();
    openFull("pitm", 0, 0);
    u16(primaryId);
    close();
}

void HeifBoxWriter::u16(quint32 v) {
    u8(v >> 8);
    u8(v);
}

void HeifBoxWriter::u32(quint32 v) {
    u16(v >> 16);
    u16(v);
}

// Overwrites four bytes in big-endian order; `at` must already have four bytes written after it.
void HeifBoxWriter::patch32(qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    }
}

}  // namespace imaging
