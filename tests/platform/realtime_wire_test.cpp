/*
 * Checks the binary realtime protocol: operations travel one way and server frames the other, both
 * as a four-byte length followed by a body. The helpers build a value, encode it into a frame and
 * strip the length, since decode takes a body alone. Round trips encode, decode and encode again,
 * while the refusal tests hand decode bytes written by hand or cut from good frames. FrameReader
 * is tested last, as the step that turns a stream back into the bodies decode expects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/realtime/wire.h"

namespace {

namespace rt = platform::rt;
namespace wire = platform::rt::wire;
using rt::Operation;
using rt::Table;
using rt::Value;
using OpKind = rt::Operation::Kind;
using MsgKind = rt::Client::Message::Kind;

// A failed encode is reported with its reason but does not stop the caller: ASSERT_TRUE cannot be
// used in a function that returns a value.
std::string frameOf(const Operation& op) {
    std::string out, error;
    EXPECT_TRUE(wire::encode(op, out, error)) << error;
    return out;
}

std::string frameOf(const wire::ServerFrame& f) {
    std::string out, error;
    EXPECT_TRUE(wire::encode(f, out, error)) << error;
    return out;
}

// Drops the four-byte length. The frame must hold at least four bytes, or substr throws.
std::string bodyOf(const std::string& frame) { return frame.substr(4); }

wire::ServerFrame messageFrame(rt::Client::Message m) {
    wire::ServerFrame f;
    f.type = wire::ServerFrame::Type::Message;
    f.message = std::move(m);
    return f;
}

// The test of fill is needed because calling an empty std::function throws. Without it an
// operation with default fields could not be asked for by its kind alone.
Operation op(OpKind kind, std::function<void(Operation&)> fill = {}) {
    Operation o;
    o.kind = kind;
    if (fill) fill(o);
    return o;
}

// The connection and epoch are set before fill runs, so a caller may replace them. Their values, 3
// and 9, are read back after the round trip, which a field left at its default would not prove.
rt::Client::Message msg(MsgKind kind, std::function<void(rt::Client::Message&)> fill = {}) {
    rt::Client::Message m;
    m.kind = kind;
    m.connection = 3;
    m.epoch = 9;
    if (fill) fill(m);
    return m;
}

// Mixes integer and text keys and nests a list with a double and a null, so one payload takes the
// codec through several value types and both key types.
const Table kPayload{{4, "hola"}, {8, true}, {9, 123456}, {std::string("k"), Value(std::vector<Value>{1.5, Value()})}};

// Every operation and every message survives the trip: decoding gives back what, encoded
// again, is the same frame, and the fields checked below are the ones sent.
TEST(RealtimeWire, EveryOperationDecodesToWhatWasSent) {
    rt::RoomOptions room;
    room.visible = false;
    room.maxPlayers = 2;
    room.customProperties = Table{{std::string("tipo"), 1}, {std::string("idioma"), "es"}};
    room.listedProperties = {"tipo", "idioma"};
    // The largest signed 32-bit number, so that a narrower or shifted field would show in the
    // check after the loop.
    room.playerTtlMs = 2147483647;
    room.emptyRoomTtlMs = 5000;
    rt::RaiseOptions raise;
    raise.caching = rt::caching::AddToRoomCache;
    raise.receivers = rt::Receivers::All;
    raise.targetPlayers = {2, 3};
    raise.cacheSenders = {1};
    // The order matters: the checks after the loop pick Rejoin, CreateRoom, Raise and ChangeRoom
    // by their positions 4, 5, 9 and 10. Add new operations at the end or adjust those indexes.
    const Operation ops[] = {
        op(OpKind::Heartbeat),
        op(OpKind::Sync, [](Operation& o) { o.token = 0xfffffffe; }),
        op(OpKind::Connect, [](Operation& o) { o.connection = 7; }),
        op(OpKind::Disconnect, [](Operation& o) { o.connection = 8; }),
        op(OpKind::Rejoin,
           [](Operation& o) {
               o.connection = 9;
               o.playerName = "bea";
               o.room = "sala-12";
               o.number = 2;
               // Its eight bytes all differ, so a swapped byte or a loss of the upper half changes
               // the number.
               o.ticket = 0x0123456789abcdefull;
           }),
        op(OpKind::CreateRoom,
           [&](Operation& o) {
               o.playerName = "ana";
               o.room = "sala-12";
               o.options = room;
           }),
        op(OpKind::JoinRandom,
           [](Operation& o) {
               o.playerName = "ñandú";
               o.table = Table{{std::string("tipo"), 1}};
               o.maxPlayers = 2;
           }),
        op(OpKind::JoinRoom, [](Operation& o) { o.room = "ana"; }),
        op(OpKind::Leave, [](Operation& o) { o.willComeBack = true; }),
        op(OpKind::Raise,
           [&](Operation& o) {
               o.eventCode = 9;
               o.payload = kPayload;
               o.raise = raise;
           }),
        op(OpKind::ChangeRoom,
           [](Operation& o) {
               o.hasTable = true;
               o.table = Table{{std::string("contrarios"), "7,"}};
               o.open = false;
           }),
        op(OpKind::Rename, [](Operation& o) { o.playerName = "carla"; }),
    };
    for (const auto& sent : ops) {
        SCOPED_TRACE(static_cast<int>(sent.kind));
        const std::string frame = frameOf(sent);
        Operation got;
        std::string error;
        ASSERT_TRUE(wire::decode(bodyOf(frame), got, error)) << error;
        EXPECT_EQ(got.kind, sent.kind);
        // Comparing frames covers the encoded fields without an equality operator for Operation. A
        // field that encode leaves out would go unnoticed here, which is why some fields are read
        // directly below.
        EXPECT_EQ(frameOf(got), frame);
    }
    Operation got;
    std::string error;
    ASSERT_TRUE(wire::decode(bodyOf(frameOf(ops[4])), got, error));
    EXPECT_EQ(got.ticket, 0x0123456789abcdefull);
    EXPECT_EQ(got.number, 2);
    ASSERT_TRUE(wire::decode(bodyOf(frameOf(ops[5])), got, error));
    EXPECT_FALSE(got.options.visible);
    EXPECT_EQ(got.options.customProperties, room.customProperties);
    EXPECT_EQ(got.options.listedProperties, room.listedProperties);
    EXPECT_EQ(got.options.playerTtlMs, 2147483647);
    ASSERT_TRUE(wire::decode(bodyOf(frameOf(ops[9])), got, error));
    EXPECT_EQ(got.payload, Value(kPayload));
    EXPECT_EQ(got.raise.receivers, rt::Receivers::All);
    EXPECT_EQ(got.raise.targetPlayers, (std::vector<int>{2, 3}));
    ASSERT_TRUE(wire::decode(bodyOf(frameOf(ops[10])), got, error));
    EXPECT_EQ(got.open, std::optional<bool>(false));
    // The operation set open to false and left visible alone. "Not changed" must come back as
    // nullopt, distinct from false, or a change of one setting would alter the other.
    EXPECT_EQ(got.visible, std::nullopt);
}

TEST(RealtimeWire, EveryMessageDecodesToWhatWasSent) {
    // Two of the messages below, CreateResult and JoinResult, point to this one snapshot. It is
    // filled completely before the frames are built.
    auto snapshot = std::make_shared<rt::RoomSnapshot>();
    snapshot->name = "sala";
    snapshot->maxPlayers = 2;
    snapshot->open = true;
    snapshot->players = {{1, "ana", false}, {2, "bea", true}};
    snapshot->properties = Table{{std::string("idUsuario"), 7}};
    snapshot->listed = {"tipo"};
    rt::RoomInfo listed;
    listed.name = "sala";
    listed.listedProperties = Table{{std::string("tipo"), 1}};
    listed.playerCount = 1;
    listed.maxPlayers = 2;
    // Position matters here too: after the loop, frame 0 is read as the Welcome and frame 7 as the
    // CreateResult.
    const wire::ServerFrame frames[] = {
        [] {
            wire::ServerFrame f;
            f.type = wire::ServerFrame::Type::Welcome;
            f.welcome.limits.maxPayloadBytes = 4096;
            f.welcome.limits.maxPayloadDepth = 5;
            return f;
        }(),
        [] {
            wire::ServerFrame f;
            f.type = wire::ServerFrame::Type::Synced;
            f.token = 77;
            return f;
        }(),
        messageFrame(msg(MsgKind::ConnectResult, [](auto& m) { m.code = 32755; m.text = "bad app"; })),
        messageFrame(msg(MsgKind::ConnectionError, [](auto& m) { m.code = rt::code::ConnectionLost; })),
        messageFrame(msg(MsgKind::Disconnected)),
        messageFrame(msg(MsgKind::LobbyJoined, [](auto& m) { m.expectState = rt::Connected; })),
        messageFrame(msg(MsgKind::RoomListUpdate, [&](auto& m) { m.rooms = {listed, listed}; })),
        messageFrame(msg(MsgKind::CreateResult, [&](auto& m) { m.number = 1; m.room = snapshot; m.ticket = 42; })),
        messageFrame(msg(MsgKind::JoinRandomResult, [](auto& m) { m.code = rt::code::NoMatchFound; m.text = "no"; })),
        messageFrame(msg(MsgKind::JoinResult, [&](auto& m) { m.flag = true; m.room = snapshot; })),
        messageFrame(msg(MsgKind::LeaveResult)),
        messageFrame(msg(MsgKind::PlayerJoined, [](auto& m) { m.number = 2; m.player = {2, "bea", false}; m.numbers = {1, 2}; })),
        messageFrame(msg(MsgKind::PlayerLeft, [](auto& m) { m.number = 2; m.flag = true; })),
        messageFrame(msg(MsgKind::Event, [](auto& m) { m.number = 1; m.eventCode = 4; m.payload = kPayload; })),
        messageFrame(msg(MsgKind::PropertiesChanged, [](auto& m) { m.changes = Table{{std::string("a"), 1}}; m.visible = false; })),
        messageFrame(msg(MsgKind::Debug, [](auto& m) { m.code = 1; m.text = "event 2 refused"; })),
    };
    for (const auto& sent : frames) {
        // The hundreds tell the frame type and the rest the message kind. Welcome and Synced leave
        // the message at its default, so the kind alone would not tell them apart.
        SCOPED_TRACE(static_cast<int>(sent.type) * 100 + static_cast<int>(sent.message.kind));
        const std::string frame = frameOf(sent);
        wire::ServerFrame got;
        std::string error;
        ASSERT_TRUE(wire::decode(bodyOf(frame), got, error)) << error;
        EXPECT_EQ(got.type, sent.type);
        EXPECT_EQ(got.message.kind, sent.message.kind);
        EXPECT_EQ(frameOf(got), frame);
    }
    wire::ServerFrame got;
    std::string error;
    ASSERT_TRUE(wire::decode(bodyOf(frameOf(frames[7])), got, error));
    // The room is a pointer that may be empty, so the test stops here rather than read players
    // through null.
    ASSERT_TRUE(got.message.room);
    EXPECT_EQ(got.message.room->players, snapshot->players);
    EXPECT_EQ(got.message.ticket, 42u);
    EXPECT_EQ(got.message.connection, 3u);
    EXPECT_EQ(got.message.epoch, 9u);
    ASSERT_TRUE(wire::decode(bodyOf(frameOf(frames[0])), got, error));
    EXPECT_EQ(got.welcome.limits.maxPayloadBytes, 4096u);
    EXPECT_EQ(got.welcome.version, wire::kProtocolVersion);
}

// The service's payload limit counts what a payload takes in a frame.
TEST(RealtimeWire, APayloadTakesItsWireSizeInAFrame) {
    const Value payloads[] = {
        Value(),
        Value(Table{}),
        Value(kPayload),
        Value(Table{{1, std::vector<std::int32_t>{1, 2, 3}}, {2, std::vector<std::string>{"a", "bc"}}}),
        Value(Table{{1, Table{{2, Table{{3, std::int64_t(-1)}}}}}, {std::string("x"), std::uint8_t(7)}}),
        Value(std::string(5000, 'x')),
    };
    // Only the payload differs between the operations built here, so the difference between two
    // frame sizes is the difference between their payloads.
    const auto sizeWith = [](const Value& payload) {
        Operation o;
        o.kind = OpKind::Raise;
        o.payload = payload;
        return frameOf(o).size();
    };
    // What a Raise frame takes apart from its payload: length, kind, code and options. It is
    // measured with a null, so the first payload in the list agrees by construction and the others
    // do the proving.
    const std::size_t base = sizeWith(Value()) - Value().wireSize();
    for (const auto& p : payloads) {
        SCOPED_TRACE(p.toString(60));
        EXPECT_EQ(sizeWith(p) - base, p.wireSize());
    }
}

// A body without its length, as decode takes it, and the label that the failure trace shows.
struct Malformed {
    const char* what;
    std::string body;
};

// Most significant byte first: 1000 becomes 00 00 03 e8. The braces build the string from a list
// of characters, so zero bytes are kept.
std::string be32(std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// Writes the Rename body by hand because encode refuses a name over the bound, and that is one of
// the names needed here.
std::string withName(const std::string& name) {
    return std::string(1, static_cast<char>(OpKind::Rename)) + be32(static_cast<std::uint32_t>(name.size())) + name;
}

// A Raise of code 1 whose payload is `value` and whose options are the defaults.
std::string raiseOf(const std::string& value) {
    // Starting from a good frame keeps the kind, code and options well formed, so what is wrong
    // with the result lies in the spliced value.
    Operation o;
    o.kind = OpKind::Raise;
    o.eventCode = 1;
    const std::string frame = bodyOf(frameOf(o));
    // Kind, code, then the payload (a null: one tag byte), then the options.
    return frame.substr(0, 2) + value + frame.substr(3);
}

TEST(RealtimeWire, MalformedOperationsAreRefusedWithTheReason) {
    std::string deep;
    // One turn adds a table tag, a count of 1, an integer key tag and the key 1; the next turn is
    // that key's value. Counting from 0 through the bound plus 1 gives two tables more than the
    // bound: for a bound of 5, seven. The null added after the loop closes the innermost entry, so
    // the body is not refused for being cut short.
    for (int i = 0; i <= wire::kMaxValueDepth + 1; ++i) deep += std::string("\x0a", 1) + be32(1) + '\0' + be32(1);
    deep += '\0';
    // Literals with zero bytes carry an explicit length; without it "\x03\x00\x00" would end after
    // its first byte. Operations 0 and 13 lie just outside the kinds 1 to 12. The table count of
    // 0x10000000 stands in a body of a few bytes, so a count has to be checked against what is
    // left to read.
    const Malformed cases[] = {
        {"empty", ""},
        {"unknown operation 0", std::string(1, '\0')},
        {"unknown operation 13", std::string(1, '\x0d')},
        {"unknown operation 66", std::string(1, '\x42')},
        {"truncated connection number", std::string("\x03\x00\x00", 3)},
        {"a byte after the end", bodyOf(frameOf(op(OpKind::Heartbeat))) + 'x'},
        {"a flag of 2", std::string("\x09\x02", 2)},
        {"a length past the end", std::string(1, static_cast<char>(OpKind::Rename)) + be32(1000) + "ana"},
        {"a name over the bound", withName(std::string(wire::kMaxNameBytes + 1, 'n'))},
        {"an unknown value tag", raiseOf("\x0b")},
        {"an unknown key tag", raiseOf(std::string("\x0a", 1) + be32(1) + "\x02" + be32(1) + '\0')},
        {"a second key", raiseOf(std::string("\x0a", 1) + be32(2) + '\0' + be32(4) + '\0' + '\0' + be32(4) + '\0')},
        {"a table count past the end", raiseOf(std::string("\x0a", 1) + be32(0x10000000))},
        {"a value nested too deep", raiseOf(deep)},
        {"a room of 256 players",
         [] {
             // A JoinRandom body ends with the player limit in four bytes. They are replaced by
             // 256, the first value refused, while the rest stays as encoded.
             Operation o;
             o.kind = OpKind::JoinRandom;
             const std::string b = bodyOf(frameOf(o));
             return b.substr(0, b.size() - 4) + be32(256);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Operation got;
        std::string error;
        EXPECT_FALSE(wire::decode(c.body, got, error));
        // rfind with position 0 looks at the start alone, so this is a prefix test. The label in
        // the case is for the trace and is not compared with the error.
        EXPECT_EQ(error.rfind("malformed frame: ", 0), 0u) << error;
    }
    // The same bounds stop the sender: what the front would refuse is never written.
    Operation big;
    big.kind = OpKind::Rename;
    big.playerName = std::string(wire::kMaxNameBytes + 1, 'n');
    // The starting text shows whether a refused encode touched its output. The same string serves
    // both refusals below, so it must survive the two of them.
    std::string out = "kept", error;
    EXPECT_FALSE(wire::encode(big, out, error));
    EXPECT_EQ(out, "kept");
    EXPECT_NE(error.find("name"), std::string::npos);
    Operation huge;
    huge.kind = OpKind::Raise;
    // The text alone is as long as the largest frame; the kind, code, tag, length and options then
    // push it over the bound.
    huge.payload = std::string(wire::kMaxFrameBytes, 'x');
    EXPECT_FALSE(wire::encode(huge, out, error));
    EXPECT_EQ(out, "kept");
}

TEST(RealtimeWire, MalformedServerFramesAreRefused) {
    // A client must not accept an operation as a server frame, even a well-formed one. The unknown
    // message kind is followed by sixteen zero bytes, so the body does not simply end after it.
    const Malformed cases[] = {
        {"an operation sent back", bodyOf(frameOf(op(OpKind::Heartbeat)))},
        {"unknown frame type", std::string(1, '\x43')},
        {"unknown message kind", std::string("\x42\x0e", 2) + std::string(16, '\0')},
        {"a room snapshot flag of 3",
         [] {
             // With no room set, the body of a CreateResult ends with the flag that says whether a
             // snapshot follows. Changing that last byte to 3 leaves a flag that is neither 0 nor
             // 1.
             const std::string b = bodyOf(frameOf(messageFrame(msg(MsgKind::CreateResult))));
             return b.substr(0, b.size() - 1) + '\x03';
         }()},
        {"truncated welcome", std::string("\x40\x00\x00\x00", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wire::ServerFrame got;
        std::string error;
        EXPECT_FALSE(wire::decode(c.body, got, error));
        EXPECT_EQ(error.rfind("malformed frame: ", 0), 0u) << error;
    }
}

TEST(RealtimeWire, TheReaderCutsAStreamIntoFramesHoweverItArrives) {
    std::string stream;
    stream += frameOf(op(OpKind::Connect, [](Operation& o) { o.connection = 1; }));
    stream += frameOf(op(OpKind::Raise, [](Operation& o) { o.payload = kPayload; }));
    stream += frameOf(op(OpKind::Heartbeat));
    // Pieces of 1 and 3 bytes split even the four-byte length, 7 can end inside a body, and the
    // whole stream at once brings three frames in one feed.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), stream.size()}) {
        SCOPED_TRACE(piece);
        wire::FrameReader reader;
        std::vector<OpKind> kinds;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
            std::string body, error;
            // Drained until it stops answering Frame, because one feed may complete several frames
            // or none. The reader keeps the incomplete rest for the next feed.
            while (reader.next(body, error) == wire::FrameReader::Next::Frame) {
                Operation o;
                ASSERT_TRUE(wire::decode(body, o, error)) << error;
                kinds.push_back(o.kind);
            }
        }
        EXPECT_EQ(kinds, (std::vector<OpKind>{OpKind::Connect, OpKind::Raise, OpKind::Heartbeat}));
        // Nothing may be left over: bytes still pending would mean that a frame was cut at the
        // wrong place.
        EXPECT_EQ(reader.pending(), 0u);
    }
    // Four bytes are enough to refuse: no body follows, so the reader must judge the length before
    // it waits for the data. The last one, 0x80000000, would be negative as a signed 32-bit number
    // and slip under an upper bound.
    const struct {
        const char* what;
        std::string bytes;
    } broken[] = {
        {"a zero length", be32(0)},
        {"a length over the bound", be32(static_cast<std::uint32_t>(wire::kMaxFrameBytes + 1))},
        {"a length of 2 GiB", be32(0x80000000u)},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.what);
        wire::FrameReader reader;
        reader.feed(b.bytes.data(), b.bytes.size());
        std::string body, error;
        EXPECT_EQ(reader.next(body, error), wire::FrameReader::Next::Broken);
        EXPECT_NE(error.find("frame length"), std::string::npos);
    }
}

// The fuzz target's seeds stay useful only while they are what a peer really sends: after
// the byte that picks the fuzzer's piece size, every seed is a stream of frames that decode.
TEST(RealtimeWire, TheFuzzSeedsAreStreamsOfFramesThatDecode) {
    // The build must define the source folder as a string. A missing corpus folder makes the
    // iterator throw, which fails the test.
    const std::filesystem::path dir = std::filesystem::path(VORLINDO_SOURCE_DIR) / "fuzz/corpus/realtime_frame";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // Skips the piece-size byte. An empty seed has no such byte, and substr(1) then throws.
        const std::string stream = bytes.str().substr(1);
        wire::FrameReader reader;
        reader.feed(stream.data(), stream.size());
        std::string body, error;
        int frames = 0;
        while (reader.next(body, error) == wire::FrameReader::Next::Frame) {
            Operation o;
            wire::ServerFrame f;
            std::string e1, e2;
            // A seed may hold either direction's frames. The second decode runs only when the
            // first refuses, so on a failure both reasons are filled in.
            EXPECT_TRUE(wire::decode(body, o, e1) || wire::decode(body, f, e2)) << e1 << " / " << e2;
            ++frames;
        }
        EXPECT_GT(frames, 0);
        EXPECT_EQ(reader.pending(), 0u);
        ++seeds;
    }
    // Without this, an empty folder would pass with nothing checked.
    EXPECT_GT(seeds, 0);
}

}  // namespace
