#pragma once
// The frames between a realtime client and a service front over TCP.
//
// Each frame is a 4-byte big-endian length and a body of that many bytes (1 to
// kMaxFrameBytes). The body starts with its type byte: a client sends operations (the
// type is the Operation::Kind), a front sends a welcome when the connection opens, the
// answers to syncs, and the service's messages. Integers are big-endian; values carry a
// type tag and a length, so a payload takes on the wire exactly Value::wireSize() bytes.
//
// Decoding is strict: an unknown type or tag, a length past the end, a flag other than 0
// or 1, a name over kMaxNameBytes, a room of more than kMaxPlayers, a value nested deeper
// than kMaxValueDepth, a duplicate table key or bytes left over make the frame malformed,
// and the receiver closes the connection it came on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/realtime/protocol.h"

namespace platform::rt::wire {

// 2: a room's options carry its expected users.
constexpr std::uint32_t kProtocolVersion = 2;
constexpr std::size_t kMaxFrameBytes = 1 << 20;
// Room names, player names and the names of listed properties.
constexpr std::size_t kMaxNameBytes = 1024;
constexpr int kMaxPlayers = 255;
constexpr int kMaxValueDepth = 64;
// The largest event payload a frame can carry with room to spare for the rest of a raise.
constexpr std::size_t kMaxPayloadBytes = kMaxFrameBytes - 64 * 1024;

// The first frame of every connection: the front's protocol and its service's limits.
struct Welcome {
    std::uint32_t version = kProtocolVersion;
    Limits limits;
};

// What a front sends.
struct ServerFrame {
    enum class Type : std::uint8_t { Welcome = 64, Synced = 65, Message = 66 };
    Type type = Type::Message;
    Welcome welcome;              // Welcome
    std::uint32_t token = 0;      // Synced: the token of the sync it answers
    Client::Message message;      // Message
};

// A whole frame, length included, appended to `out`. False (with the reason, and `out`
// as it was) when the frame would break a bound of the format.
bool encode(const Operation& operation, std::string& out, std::string& error);
bool encode(const ServerFrame& frame, std::string& out, std::string& error);

// A frame's body (without its length). False, with the reason, when it is malformed.
bool decode(std::string_view body, Operation& out, std::string& error);
bool decode(std::string_view body, ServerFrame& out, std::string& error);

// Cuts a byte stream into frame bodies.
class FrameReader {
public:
    enum class Next {
        Frame,       // `body` holds the next frame's body
        Incomplete,  // more bytes are needed
        Broken,      // the stream cannot be a stream of frames (`error` says why)
    };
    void feed(const char* data, std::size_t size);
    Next next(std::string& body, std::string& error);
    // Bytes received and not yet handed out as frames.
    std::size_t pending() const { return buffer_.size() - offset_; }

private:
    std::string buffer_;
    std::size_t offset_ = 0;
};

}  // namespace platform::rt::wire
