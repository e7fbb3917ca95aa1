#include "Devices/JpegEncoder.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::camera {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Writes the compressed bytes straight into a vector.
struct VectorDestination {
    jpeg_destination_mgr base;
    std::vector<std::uint8_t>* bytes;
    ErrorManager* errors;
};

constexpr std::size_t chunkBytes = 1 << 16;

void grow(j_compress_ptr info, std::size_t used) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    try {
        destination->bytes->resize(used + chunkBytes);
    } catch (const std::exception&) {
        std::strcpy(destination->errors->message, "out of memory");
        std::longjmp(destination->errors->jump, 1);
    }
    destination->base.next_output_byte = destination->bytes->data() + used;
    destination->base.free_in_buffer = chunkBytes;
}

void initDestination(j_compress_ptr info) { grow(info, 0); }

boolean emptyOutput(j_compress_ptr info) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    grow(info, destination->bytes->size());
    return TRUE;
}

void termDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    destination->bytes->resize(destination->bytes->size() - destination->base.free_in_buffer);
}

// Rows handed to the library at a time.
constexpr std::uint32_t bandRows = 16;

// Compresses the frame into `output`. The library reads the frame's own
// rows as blue, green, red and an ignored fourth byte, dropping that byte
// in its colour conversion: no converted copy of the pixels is made.
// Returns the failed step, or null. Nothing here may need a destructor:
// the library's errors leave through longjmp.
const char* compress(const Frame& frame, std::vector<std::uint8_t>& output, char* message) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    VectorDestination destination{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = errorExit;
    const char* volatile step = "JPEG encoder";
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
        return step;
    }
    jpeg_create_compress(&info);
    step = "JPEG initialization";
    destination.base.init_destination = initDestination;
    destination.base.empty_output_buffer = emptyOutput;
    destination.base.term_destination = termDestination;
    destination.bytes = &output;
    destination.errors = &errors;
    info.dest = &destination.base;
    info.image_width = frame.width;
    info.image_height = frame.height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    step = "JPEG quality";
    jpeg_set_quality(&info, 95, TRUE);
    step = "JPEG pixels";
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = std::size_t{frame.width} * 4;
    // The library only reads the rows it is given.
    auto* pixels = const_cast<std::uint8_t*>(frame.pixels.data());
    JSAMPROW rows[bandRows];
    while (info.next_scanline < info.image_height) {
        const std::uint32_t first = info.next_scanline;
        const std::uint32_t count = std::min(bandRows, info.image_height - first);
        for (std::uint32_t r = 0; r < count; ++r) rows[r] = pixels + rowBytes * (first + r);
        std::uint32_t written = 0;
        while (written < count) written += jpeg_write_scanlines(&info, rows + written, count - written);
    }
    step = "JPEG commit";
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return nullptr;
}

}  // namespace

void checkFrame(const Frame& frame) {
    const std::uint64_t bytes = std::uint64_t{frame.width} * frame.height * 4;
    if (frame.width == 0 || frame.height == 0 || bytes >= 0xFFFFFFFFULL || frame.pixels.size() != bytes) {
        throw std::runtime_error("Invalid camera frame.");
    }
}

Photo encodeJpeg(const Frame& frame, std::size_t limit) {
    checkFrame(frame);
    std::vector<std::uint8_t> output;
    // Reserved, not touched: a photo rarely needs more than a byte a pixel.
    output.reserve(std::min<std::size_t>(limit, std::size_t{frame.width} * frame.height + chunkBytes));
    char message[JMSG_LENGTH_MAX] = {};
    if (const char* failed = compress(frame, output, message)) {
        throw std::runtime_error(cameraFailure(failed, message));
    }
    if (output.size() > limit) throw std::runtime_error("Camera JPEG exceeds 100 MB.");
    if (output.size() < 4 || output[0] != 0xFF || output[1] != 0xD8) throw std::runtime_error("Incomplete camera JPEG.");
    return Photo{"image/jpeg", std::move(output)};
}

}  // namespace pole::camera
