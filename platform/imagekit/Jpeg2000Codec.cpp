// JPEG 2000 through OpenJPEG, from a JP2 file or a raw codestream. OpenJPEG applies a JP2
// palette and channel definitions itself; we map its components to RGBA.
#include "platform/imagekit/Codec.h"
#include "platform/imagekit/Image.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace imagekit::detail {

namespace {

const uint8_t Jp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t CodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51}; // SOC then SIZ

struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t position;
};

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T length, void* user) {
    MemoryStream* s = static_cast<MemoryStream*>(user);
    if (s->position >= s->size) return OPJ_SIZE_T(-1);
    const size_t n = std::min(size_t(length), s->size - s->position);
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    return n;
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user) {
    MemoryStream* s = static_cast<MemoryStream*>(user);
    if (count < 0) {
        if (size_t(-count) > s->position) return -1;
        s->position -= size_t(-count);
        return count;
    }
    const size_t n = std::min(size_t(count), s->size - s->position);
    s->position += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL SeekStream(OPJ_OFF_T offset, void* user) {
    MemoryStream* s = static_cast<MemoryStream*>(user);
    if (offset < 0 || uint64_t(offset) > s->size) return OPJ_FALSE;
    s->position = size_t(offset);
    return OPJ_TRUE;
}

void Silent(const char*, void*) {}

// Reads one component at a picture position, widened or narrowed to 8 bits by rounding. The sample grid of
// a subsampled component is coarser than the picture's; positions are clamped to it.
struct ComponentReader {
    const opj_image_comp_t* comp;
    uint32_t imageX0;
    uint32_t imageY0;

    uint8_t At(uint32_t x, uint32_t y) const {
        int64_t cx = int64_t((imageX0 + x) / comp->dx) - int64_t(comp->x0);
        int64_t cy = int64_t((imageY0 + y) / comp->dy) - int64_t(comp->y0);
        cx = std::clamp<int64_t>(cx, 0, int64_t(comp->w) - 1);
        cy = std::clamp<int64_t>(cy, 0, int64_t(comp->h) - 1);
        int64_t v = comp->data[size_t(cy) * comp->w + size_t(cx)];
        const unsigned prec = comp->prec;
        if (comp->sgnd) v += int64_t(1) << (prec - 1);
        v = std::clamp<int64_t>(v, 0, (int64_t(1) << prec) - 1);
        return ChannelToByte(uint64_t(v), prec);
    }
};

uint8_t Clamp8(double v) {
    return uint8_t(std::clamp(v + 0.5, 0.0, 255.0));
}

bool Usable(const opj_image_comp_t& c) {
    return c.data && c.w > 0 && c.h > 0 && c.dx > 0 && c.dy > 0 && c.prec >= 1 && c.prec <= 31;
}

bool ToPicture(const opj_image_t* image, Picture& out) {
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0) return false;
    const uint32_t width = image->x1 - image->x0, height = image->y1 - image->y0;

    // Colour components in order; alpha is the one marked as opacity, or else the extra
    // component of a grey+alpha or RGBA layout.
    std::vector<const opj_image_comp_t*> colors;
    const opj_image_comp_t* alpha = nullptr;
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        if (image->comps[i].alpha && !alpha)
            alpha = &image->comps[i];
        else
            colors.push_back(&image->comps[i]);
    }
    const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && colors.size() >= 4;
    if (!alpha && !cmyk && (colors.size() == 2 || colors.size() == 4)) {
        alpha = colors.back();
        colors.pop_back();
    }
    if (colors.size() >= 3 && !cmyk) colors.resize(3);
    if (colors.size() == 2) colors.resize(1);
    for (const opj_image_comp_t* c : colors)
        if (!Usable(*c)) return false;
    if (alpha && !Usable(*alpha)) return false;

    const bool grey = colors.size() == 1;
    // Chroma subsampled against luma means YCbCr even where the file does not say so.
    const bool ycc =
        !grey && !cmyk &&
        (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC ||
         ((image->color_space == OPJ_CLRSPC_UNSPECIFIED || image->color_space == OPJ_CLRSPC_UNKNOWN) &&
          (colors[1]->dx != colors[0]->dx || colors[1]->dy != colors[0]->dy ||
           colors[2]->dx != colors[0]->dx || colors[2]->dy != colors[0]->dy)));

    if (!out.Allocate(width, height)) return false;
    std::vector<ComponentReader> readers;
    for (const opj_image_comp_t* c : colors)
        readers.push_back({c, image->x0, image->y0});
    const ComponentReader alphaReader{alpha, image->x0, image->y0};

    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* dst = out.Row(int(y));
        for (uint32_t x = 0; x < width; ++x, dst += 4) {
            if (grey) {
                dst[0] = dst[1] = dst[2] = readers[0].At(x, y);
            } else if (cmyk) {
                const unsigned k = 255u - readers[3].At(x, y);
                dst[0] = uint8_t((255u - readers[0].At(x, y)) * k / 255);
                dst[1] = uint8_t((255u - readers[1].At(x, y)) * k / 255);
                dst[2] = uint8_t((255u - readers[2].At(x, y)) * k / 255);
            } else if (ycc) {
                const double lum = readers[0].At(x, y), cb = readers[1].At(x, y) - 128.0,
                             cr = readers[2].At(x, y) - 128.0;
                dst[0] = Clamp8(lum + 1.402 * cr);
                dst[1] = Clamp8(lum - 0.344136 * cb - 0.714136 * cr);
                dst[2] = Clamp8(lum + 1.772 * cb);
            } else {
                dst[0] = readers[0].At(x, y);
                dst[1] = readers[1].At(x, y);
                dst[2] = readers[2].At(x, y);
            }
            dst[3] = alpha ? alphaReader.At(x, y) : 255;
        }
    }
    out.colorType = alpha ? ColorTypeAlpha : grey ? ColorTypeGrey : ColorTypeRgb;
    out.bpp = alpha ? 32 : grey ? 8 : 24;
    return true;
}

// Every precinct of every layer is a packet that OpenJPEG iterates over and keeps tables for,
// whatever the file holds; a few hundred bytes can declare billions of them. Counted from the
// main header, with a margin of one precinct per row and column for grid alignment.
constexpr uint64_t MaxPackets = uint64_t(1) << 26;

uint64_t CeilShift(uint64_t value, uint32_t shift) {
    if (shift >= 63) return value ? 1 : 0;
    return (value + (uint64_t(1) << shift) - 1) >> shift;
}

bool FewEnoughPackets(opj_codec_t* codec, const opj_image_t* image) {
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (!info) return false;
    const opj_tile_info_v2_t& tile = info->m_default_tile_info;
    bool ok = tile.tccp_info && info->nbcomps == image->numcomps;
    uint64_t perLayer = 0; // precincts of one tile, all components and resolutions
    for (OPJ_UINT32 c = 0; ok && c < info->nbcomps; ++c) {
        const opj_tccp_info_t& coding = tile.tccp_info[c];
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.dx == 0 || comp.dy == 0 || coding.numresolutions == 0 ||
            coding.numresolutions > OPJ_J2K_MAXRLVLS) {
            ok = false;
            break;
        }
        // A tile larger than the picture is cut to it.
        const uint64_t tileWidth = std::min<uint64_t>(info->tdx, image->x1 - image->x0);
        const uint64_t tileHeight = std::min<uint64_t>(info->tdy, image->y1 - image->y0);
        const uint64_t width = (tileWidth + comp.dx - 1) / comp.dx;
        const uint64_t height = (tileHeight + comp.dy - 1) / comp.dy;
        for (OPJ_UINT32 r = 0; ok && r < coding.numresolutions; ++r) {
            const uint32_t level = coding.numresolutions - 1 - r;
            const uint64_t across = CeilShift(CeilShift(width, level), coding.prcw[r]) + 1;
            const uint64_t down = CeilShift(CeilShift(height, level), coding.prch[r]) + 1;
            ok = across <= MaxPackets && down <= MaxPackets;
            if (ok) perLayer += across * down;
            ok = ok && perLayer <= MaxPackets;
        }
    }
    const uint64_t tiles = uint64_t(info->tw) * info->th;
    ok = ok && tiles > 0 && tiles <= MaxPackets && perLayer * tile.numlayers <= MaxPackets / tiles;
    opj_destroy_cstr_info(&info);
    return ok;
}

uint32_t ReadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The contents of a JP2 file's first 'jp2c' box; null when its boxes do not lead to one.
const uint8_t* FindCodestreamBox(const uint8_t* data, size_t size, size_t* length) {
    size_t at = 0;
    while (size - at >= 8) {
        uint64_t box = ReadBe32(data + at);
        size_t header = 8;
        if (box == 1) { // the length follows as 64 bits
            if (size - at < 16) return nullptr;
            box = uint64_t(ReadBe32(data + at + 8)) << 32 | ReadBe32(data + at + 12);
            header = 16;
        } else if (box == 0) { // to the end of the file
            box = size - at;
        }
        if (box < header || box > size - at) return nullptr;
        if (std::memcmp(data + at + 4, "jp2c", 4) == 0) {
            *length = size_t(box) - header;
            return data + at + header;
        }
        at += size_t(box);
    }
    return nullptr;
}

// The codestream of a JP2 file: the contents of its first 'jp2c' box. OpenJPEG reads past some
// malformed boxes, so when the boxes do not lead to it, the first SOC and SIZ in the file stand
// for it; null when there is neither.
const uint8_t* FindCodestream(const uint8_t* data, size_t size, size_t* length) {
    if (const uint8_t* boxed = FindCodestreamBox(data, size, length)) return boxed;
    const uint8_t* end = data + size;
    const uint8_t* found = std::search(data, end, CodestreamStart, CodestreamStart + sizeof CodestreamStart);
    if (found == end) return nullptr;
    *length = size_t(end - found);
    return found;
}

// Tile grids finer than 64 x 64 pixels over the largest picture are refused: OpenJPEG keeps
// the coding parameters of every tile while it reads the header.
constexpr uint64_t MaxTiles = (MaxSide / 64) * (MaxSide / 64);

// The picture size and tile grid of the codestream's SIZ segment (which must follow SOC) are
// checked before OpenJPEG reads the header, which allocates for every tile the grid declares.
bool HeaderWithinLimits(const uint8_t* codestream, size_t length) {
    // SOC, SIZ, Lsiz, Rsiz, then Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz.
    if (!codestream || length < 8 + 32 ||
        std::memcmp(codestream, CodestreamStart, sizeof CodestreamStart) != 0)
        return false;
    const uint8_t* siz = codestream + 8;
    const uint64_t x1 = ReadBe32(siz), y1 = ReadBe32(siz + 4), x0 = ReadBe32(siz + 8),
                   y0 = ReadBe32(siz + 12);
    const uint64_t tileWidth = ReadBe32(siz + 16), tileHeight = ReadBe32(siz + 20);
    const uint64_t tileX0 = ReadBe32(siz + 24), tileY0 = ReadBe32(siz + 28);
    if (x1 <= x0 || y1 <= y0 || !WithinLimits(x1 - x0, y1 - y0)) return false;
    if (tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0) return false;
    const uint64_t across = (x1 - tileX0 + tileWidth - 1) / tileWidth,
                   down = (y1 - tileY0 + tileHeight - 1) / tileHeight;
    return across * down <= MaxTiles;
}

} // namespace

bool DecodeJpeg2000(const uint8_t* data, size_t size, Picture& out) {
    OPJ_CODEC_FORMAT format;
    const uint8_t* codestream = data;
    size_t codestreamLength = size;
    if (size >= sizeof Jp2Signature && std::memcmp(data, Jp2Signature, sizeof Jp2Signature) == 0) {
        format = OPJ_CODEC_JP2;
        codestream = FindCodestream(data, size, &codestreamLength);
    } else if (size >= sizeof CodestreamStart &&
               std::memcmp(data, CodestreamStart, sizeof CodestreamStart) == 0) {
        format = OPJ_CODEC_J2K;
    } else {
        return false;
    }
    if (!HeaderWithinLimits(codestream, codestreamLength)) return false;

    MemoryStream memory{data, size, 0};
    opj_stream_t* stream = opj_stream_create(64 * 1024, OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(format);
    opj_image_t* image = nullptr;
    bool ok = stream && codec;
    if (ok) {
        opj_stream_set_user_data(stream, &memory, nullptr);
        opj_stream_set_user_data_length(stream, size);
        opj_stream_set_read_function(stream, ReadStream);
        opj_stream_set_skip_function(stream, SkipStream);
        opj_stream_set_seek_function(stream, SeekStream);
        opj_set_info_handler(codec, Silent, nullptr);
        opj_set_warning_handler(codec, Silent, nullptr);
        opj_set_error_handler(codec, Silent, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        // Not strict: a file cut short gives what it holds, as the other decoders do.
        ok = opj_setup_decoder(codec, &parameters) && opj_decoder_set_strict_mode(codec, OPJ_FALSE) &&
             opj_read_header(stream, codec, &image) && image;
    }
    // The header's size and packet count are checked before OpenJPEG allocates the tiles.
    if (ok) {
        ok = image->x1 > image->x0 && image->y1 > image->y0 &&
             WithinLimits(image->x1 - image->x0, image->y1 - image->y0) && FewEnoughPackets(codec, image);
    }
    if (ok) ok = opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    if (ok) ok = ToPicture(image, out);
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
    return ok;
}

} // namespace imagekit::detail
