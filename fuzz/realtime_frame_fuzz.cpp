// Feeds any bytes to the realtime front's frame decoding, the way a client or a service
// over the network could send them: as a stream cut into frames, arriving in pieces of any
// size, and as one frame body. Every body is decoded both as a client's operation and as
// a front's frame. Nothing may crash or take memory out of proportion; whatever decodes
// must encode again to a frame of the same size, and that frame must decode and encode to
// itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/realtime/wire.h"

namespace wire = platform::rt::wire;

namespace {

void fallo(const char* que, const std::string& detalle) {
    std::fprintf(stderr, "realtime frame fuzz: %s: %s\n", que, detalle.c_str());
    std::abort();
}

template <class T>
void comprobar(std::string_view body, const char* cual) {
    T decoded;
    std::string error;
    if (!wire::decode(body, decoded, error)) {
        if (error.rfind("malformed frame: ", 0) != 0) fallo("a refusal without its reason", error);
        return;
    }
    std::string once;
    if (!wire::encode(decoded, once, error)) fallo(cual, "what decoded does not encode: " + error);
    if (once.size() != body.size() + 4) fallo(cual, "encoded again to another size");
    T again;
    if (!wire::decode(std::string_view(once).substr(4), again, error)) fallo(cual, "its own encoding: " + error);
    std::string twice;
    if (!wire::encode(again, twice, error) || twice != once) fallo(cual, "encoding is not stable");
}

void comprobarCuerpo(std::string_view body) {
    if (body.size() > wire::kMaxFrameBytes) return;
    comprobar<platform::rt::Operation>(body, "operation");
    comprobar<wire::ServerFrame>(body, "server frame");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    comprobarCuerpo(std::string_view(bytes, size));

    // The same bytes as a stream, in pieces whose size the first byte picks.
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 17;
    wire::FrameReader reader;
    std::string body, error;
    for (std::size_t at = 1; at < size; at += piece) {
        reader.feed(bytes + at, std::min(piece, size - at));
        for (;;) {
            const auto next = reader.next(body, error);
            if (next == wire::FrameReader::Next::Incomplete) break;
            if (next == wire::FrameReader::Next::Broken) {
                if (error.empty()) fallo("a broken stream without its reason", "");
                return 0;
            }
            if (body.empty() || body.size() > wire::kMaxFrameBytes) fallo("a frame outside its bounds", "");
            comprobarCuerpo(body);
        }
        if (reader.pending() > wire::kMaxFrameBytes + 4 + piece) fallo("the reader holds more than a frame", "");
    }
    return 0;
}
