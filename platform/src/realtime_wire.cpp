#include "platform/realtime/wire.h"

#include <cstring>
#include <type_traits>

namespace platform::rt::wire {

namespace {

// The Reader binds references to the exact field type, so a size_t field finds its 64-bit overload
// only where the two types are the same.
static_assert(std::is_same_v<std::size_t, std::uint64_t>, "limits travel as 64-bit sizes");

using MsgKind = Client::Message::Kind;
using OpKind = Operation::Kind;

// Value tags, in the order of Value::Type.
constexpr std::uint8_t kLastValueTag = static_cast<std::uint8_t>(Value::Type::Table);
// The first byte of a table entry: it says whether a 4-byte integer or a length-prefixed text
// follows as the key.
constexpr std::uint8_t kIntKey = 0;
constexpr std::uint8_t kTextKey = 1;

// --- Records, once for both directions ---
// Each names its fields in order; the Writer and the Reader walk the same list.

template <class T, class R>
using If = std::enable_if_t<std::is_same_v<std::decay_t<T>, R>, int>;

// T is deduced as const when writing and as non-const when reading; the decay in If lets both use
// this list. The order of the terms is the wire layout, and && stops at the first failure, so
// reordering or inserting a field changes the format for both peers.
template <class IO, class T, If<T, PlayerInfo> = 0>
bool fields(IO& io, T& p) {
    return io(p.number) && io.name(p.name) && io(p.inactive);
}

// Player counts go through players() rather than the plain integer overload, so that both sides
// enforce the same range.
template <class IO, class T, If<T, RoomInfo> = 0>
bool fields(IO& io, T& r) {
    return io.name(r.name) && io(r.listedProperties) && io.players(r.playerCount) && io.players(r.maxPlayers) &&
           io(r.open);
}

template <class IO, class T, If<T, RoomOptions> = 0>
bool fields(IO& io, T& o) {
    return io(o.visible) && io(o.open) && io.players(o.maxPlayers) && io(o.customProperties) &&
           io.names(o.listedProperties) && io(o.playerTtlMs) && io(o.emptyRoomTtlMs) && io.names(o.expectedUsers);
}

template <class IO, class T, If<T, RaiseOptions> = 0>
bool fields(IO& io, T& o) {
    return io(o.channel) && io(o.caching) && io(o.receivers) && io(o.targetPlayers) && io(o.interestGroup) &&
           io(o.webFlags) && io(o.cacheSenders);
}

template <class IO, class T, If<T, Limits> = 0>
bool fields(IO& io, T& l) {
    return io(l.maxPayloadBytes) && io(l.maxPayloadDepth);
}

// Listed property names go through names(), which holds each one to the name length bound; keys
// inside the properties table have no such bound.
template <class IO, class T, If<T, RoomSnapshot> = 0>
bool fields(IO& io, T& r) {
    return io.name(r.name) && io.players(r.maxPlayers) && io(r.open) && io(r.visible) && io(r.players) &&
           io(r.properties) && io.names(r.listed);
}

// The fewest bytes one element of a list can take, so that a count can be checked against
// what is left before anything is made.
template <class T>
constexpr std::size_t minimumBytes() {
    // A number, an empty name's length word and a flag make 9 bytes, so with 90 bytes left at most
    // 10 players can be announced. These figures must never exceed the real minimum, or valid
    // lists would be refused. A figure that is too low only loosens the check.
    if constexpr (std::is_same_v<T, PlayerInfo>) return 4 + 4 + 1;
    else if constexpr (std::is_same_v<T, RoomInfo>) return 4 + 4 + 4 + 4 + 1;
    else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::string>) return 4;
    else return 1;
}

// --- Writing ---

class Writer {
public:
    // The frame is appended to whatever the string already holds, and start_ marks where it
    // begins. The four zero bytes are a placeholder that finish() overwrites, since the body
    // length is not known until then.
    explicit Writer(std::string& out) : out_(out), start_(out.size()) { out_.append(4, '\0'); }

    bool operator()(bool v) { return byte(v ? 1 : 0); }
    bool operator()(std::uint8_t v) { return byte(v); }
    // Going through the unsigned type sends negatives as two's complement: -1 travels as ff ff ff
    // ff.
    bool operator()(std::int32_t v) { return be(static_cast<std::uint32_t>(v), 4); }
    bool operator()(std::uint32_t v) { return be(v, 4); }
    bool operator()(std::int64_t v) { return be(static_cast<std::uint64_t>(v), 8); }
    bool operator()(std::uint64_t v) { return be(v, 8); }
    // The bit pattern is copied rather than converted, so negative zero, infinities and NaN
    // payloads arrive unchanged.
    bool operator()(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return be(bits, 8);
    }
    // The comma expression turns the append into true, so nothing is appended when the length has
    // been refused.
    bool operator()(const std::string& s) { return count(s.size()) && (out_.append(s), true); }
    // Three states in one byte: 0 for unset, 1 for false, 2 for true.
    bool operator()(const std::optional<bool>& v) { return byte(!v ? 0 : (*v ? 2 : 1)); }
    bool operator()(Receivers r) { return byte(r == Receivers::All ? 1 : 0); }
    // Elements go through the overload for their type, with no tag of their own unless they are
    // Values.
    template <class T>
    bool operator()(const std::vector<T>& v) {
        if (!count(v.size())) return false;
        for (const auto& e : v)
            if (!(*this)(e)) return false;
        return true;
    }
    bool operator()(const Value& v);
    bool operator()(const Table& t);
    bool operator()(const std::shared_ptr<const RoomSnapshot>& room);
    // The records below describe their fields once, for both directions.
    template <class T>
    auto operator()(const T& record) -> decltype(fields(*this, record)) {
        // The decltype in the signature removes this overload for types without a field list, so
        // it does not compete with the scalar ones.
        return fields(*this, record);
    }

    // Checked before anything is written; the Reader applies the same bound, so an overlong name
    // fails at the sender already.
    bool name(const std::string& s) {
        if (s.size() > kMaxNameBytes) return fail("a name of " + std::to_string(s.size()) + " bytes");
        return (*this)(s);
    }
    bool names(const std::vector<std::string>& v) {
        if (!count(v.size())) return false;
        for (const auto& s : v)
            if (!name(s)) return false;
        return true;
    }
    // Zero is accepted, as is kMaxPlayers itself.
    bool players(int n) {
        if (n < 0 || n > kMaxPlayers) return fail("a room of " + std::to_string(n) + " players");
        return (*this)(static_cast<std::int32_t>(n));
    }

    // Writes the length; false when the body breaks the frame bound.
    bool finish(std::string& error) {
        // The length word does not count itself. The total can only be checked here, because many
        // small fields may exceed the bound together while each passes count().
        const std::size_t body = out_.size() - start_ - 4;
        if (error_.empty() && body > kMaxFrameBytes) fail("a frame of " + std::to_string(body) + " bytes");
        if (!error_.empty()) {
            error = "cannot encode " + error_;
            // Cuts off the partial frame but keeps any frames that were in the string before this
            // one.
            out_.resize(start_);
            return false;
        }
        // Most significant byte first: a body of 300 bytes gives 00 00 01 2c.
        for (int i = 0; i < 4; ++i) out_[start_ + i] = static_cast<char>((body >> (24 - 8 * i)) & 0xff);
        return true;
    }

private:
    bool byte(std::uint8_t b) {
        out_.push_back(static_cast<char>(b));
        return true;
    }
    bool be(std::uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return true;
    }
    // A length above the frame bound can never end in a valid frame, so it is refused before its
    // data is appended.
    bool count(std::size_t n) {
        if (n > kMaxFrameBytes) return fail("a length of " + std::to_string(n));
        return be(n, 4);
    }
    // Keeps the first message, as later failures may only follow from it. Returning false lets
    // callers fail and leave in one statement.
    bool fail(std::string what) {
        if (error_.empty()) error_ = std::move(what);
        return false;
    }

    // Borrowed from the caller, and must outlive the Writer.
    std::string& out_;
    std::size_t start_;
    std::string error_;
};

// --- Reading ---

class Reader {
public:
    // Only a view is kept, so the bytes must stay alive and unchanged while reading. Texts are
    // copied out, so decoded results do not depend on them.
    explicit Reader(std::string_view in) : in_(in) {}

    bool operator()(bool& v) {
        std::uint8_t b = 0;
        if (!byte(b)) return false;
        // Anything but 0 or 1 is an error rather than true, so a reader that has lost its place in
        // the layout is more likely to be noticed.
        if (b > 1) return fail("a flag of " + std::to_string(b));
        v = b == 1;
        return true;
    }
    bool operator()(std::uint8_t& v) { return byte(v); }
    bool operator()(std::int32_t& v) {
        std::uint64_t u = 0;
        if (!be(u, 4)) return false;
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
        return true;
    }
    bool operator()(std::uint32_t& v) {
        std::uint64_t u = 0;
        if (!be(u, 4)) return false;
        v = static_cast<std::uint32_t>(u);
        return true;
    }
    bool operator()(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!be(u, 8)) return false;
        v = static_cast<std::int64_t>(u);
        return true;
    }
    bool operator()(std::uint64_t& v) { return be(v, 8); }
    bool operator()(double& v) {
        std::uint64_t bits = 0;
        if (!be(bits, 8)) return false;
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    bool operator()(std::string& s) {
        std::uint32_t n = 0;
        // Checking the length against the remaining bytes first keeps the assign below inside the
        // view.
        if (!count(n, 1)) return false;
        s.assign(in_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool operator()(std::optional<bool>& v) {
        std::uint8_t b = 0;
        if (!byte(b)) return false;
        if (b > 2) return fail("an optional flag of " + std::to_string(b));
        // The inverse of the Writer's coding: 0 gives unset, 1 false and 2 true.
        v = b == 0 ? std::nullopt : std::optional<bool>(b == 2);
        return true;
    }
    bool operator()(Receivers& r) {
        std::uint8_t b = 0;
        if (!byte(b)) return false;
        if (b > 1) return fail("receivers " + std::to_string(b));
        r = b == 1 ? Receivers::All : Receivers::Others;
        return true;
    }
    template <class T>
    bool operator()(std::vector<T>& v) {
        std::uint32_t n = 0;
        // The check comes before the resize, so a short frame with a huge count cannot trigger a
        // huge allocation.
        if (!count(n, minimumBytes<T>())) return false;
        // Clearing first makes every element start from its default instead of keeping earlier
        // contents.
        v.clear();
        v.resize(n);
        for (auto& e : v)
            if (!(*this)(e)) return false;
        return true;
    }
    // Nesting is counted from 0 at each top-level value or table. Nested ones must go through
    // value() and table() directly, because coming back here would restart the count.
    bool operator()(Value& v) { return value(v, 0); }
    bool operator()(Table& t) { return table(t, 0); }
    bool operator()(std::shared_ptr<const RoomSnapshot>& room);
    template <class T>
    auto operator()(T& record) -> decltype(fields(*this, record)) {
        return fields(*this, record);
    }

    bool name(std::string& s) {
        if (!(*this)(s)) return false;
        if (s.size() > kMaxNameBytes) return fail("a name of " + std::to_string(s.size()) + " bytes");
        return true;
    }
    bool names(std::vector<std::string>& v) {
        std::uint32_t n = 0;
        // Even an empty name takes its four-byte length word, hence the minimum of 4.
        if (!count(n, 4)) return false;
        v.assign(n, std::string());
        for (auto& s : v)
            if (!name(s)) return false;
        return true;
    }
    // The range is checked on a local, so n is only assigned a valid count.
    bool players(int& n) {
        std::int32_t v = 0;
        if (!(*this)(v)) return false;
        if (v < 0 || v > kMaxPlayers) return fail("a room of " + std::to_string(v) + " players");
        n = v;
        return true;
    }

    // To be called last. Leftover bytes are an error too, since they mean that the two sides
    // disagree about the layout; they are reported only if nothing failed earlier.
    bool done(std::string& error) {
        if (error_.empty() && pos_ != in_.size())
            fail(std::to_string(in_.size() - pos_) + " bytes after the end");
        if (!error_.empty()) {
            error = "malformed frame: " + error_;
            return false;
        }
        return true;
    }
    // The position is where reading stopped, so for a bad flag or tag it is just past the
    // offending byte. It is public because decode() reports unknown kinds through it.
    bool fail(std::string what) {
        if (error_.empty()) error_ = std::move(what) + " at byte " + std::to_string(pos_);
        return false;
    }

private:
    // Cannot wrap around: each read checks this before it advances pos_, so pos_ never passes the
    // end.
    std::size_t left() const { return in_.size() - pos_; }
    bool byte(std::uint8_t& b) {
        if (left() < 1) return fail("the end");
        b = static_cast<std::uint8_t>(in_[pos_++]);
        return true;
    }
    bool be(std::uint64_t& v, int bytes) {
        if (left() < static_cast<std::size_t>(bytes)) return fail("the end");
        v = 0;
        // The cast to unsigned keeps bytes from 0x80 up from being sign-extended over the bits
        // already gathered.
        for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<std::uint8_t>(in_[pos_++]);
        return true;
    }
    // A count of elements of at least `each` bytes, which must fit in what is left.
    bool count(std::uint32_t& n, std::size_t each) {
        std::uint64_t v = 0;
        if (!be(v, 4)) return false;
        // Dividing avoids the overflow that multiplying the count could cause. The remainder is
        // measured after the length word: with 22 bytes left and 4 per element, 5 is accepted and
        // 6 refused.
        if (v > left() / each) return fail("a length of " + std::to_string(v) + " past the end");
        n = static_cast<std::uint32_t>(v);
        return true;
    }
    bool value(Value& v, int depth);
    bool table(Table& t, int depth);
    template <class T>
    bool array(std::vector<T>& v, int depth, std::size_t each);

    std::string_view in_;
    std::size_t pos_ = 0;
    std::string error_;
};

template <class T>
bool Reader::array(std::vector<T>& v, int depth, std::size_t each) {
    std::uint32_t n = 0;
    if (!count(n, each)) return false;
    v.resize(n);
    for (auto& e : v) {
        if constexpr (std::is_same_v<T, Value>) {
            // Values carry the depth one level further down; plain integers and texts cannot nest
            // and take the ordinary overloads.
            if (!value(e, depth + 1)) return false;
        } else {
            if (!(*this)(e)) return false;
        }
    }
    return true;
}

bool Reader::value(Value& v, int depth) {
    // Checked before anything is read, so the recursion through value(), array() and table() stays
    // bounded whatever the input says.
    if (depth > kMaxValueDepth) return fail("a value nested deeper than " + std::to_string(kMaxValueDepth));
    std::uint8_t tag = 0;
    if (!byte(tag)) return false;
    // Has to come before the cast, so that the switch only sees tags up to the last enumerator.
    if (tag > kLastValueTag) return fail("a value tag of " + std::to_string(tag));
    switch (static_cast<Value::Type>(tag)) {
        case Value::Type::Null: v = Value(); return true;
        case Value::Type::Bool: {
            bool b = false;
            if (!(*this)(b)) return false;
            v = Value(b);
            return true;
        }
        case Value::Type::Byte: {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            v = Value(b);
            return true;
        }
        case Value::Type::Int: {
            std::int32_t i = 0;
            if (!(*this)(i)) return false;
            v = Value(i);
            return true;
        }
        case Value::Type::Long: {
            std::int64_t l = 0;
            if (!(*this)(l)) return false;
            v = Value(l);
            return true;
        }
        case Value::Type::Double: {
            double d = 0;
            if (!(*this)(d)) return false;
            v = Value(d);
            return true;
        }
        case Value::Type::Text: {
            std::string s;
            if (!(*this)(s)) return false;
            v = Value(std::move(s));
            return true;
        }
        case Value::Type::IntArray: {
            std::vector<std::int32_t> a;
            // Integers have no tag of their own, so each takes exactly 4 bytes; for texts below, 4
            // is the length word alone.
            if (!array(a, depth, 4)) return false;
            v = Value(std::move(a));
            return true;
        }
        case Value::Type::TextArray: {
            std::vector<std::string> a;
            if (!array(a, depth, 4)) return false;
            v = Value(std::move(a));
            return true;
        }
        case Value::Type::Array: {
            std::vector<Value> a;
            // One byte is the least a Value can take: a bare tag, as for Null.
            if (!array(a, depth, 1)) return false;
            v = Value(std::move(a));
            return true;
        }
        case Value::Type::Table: {
            Table t;
            // The table takes the extra level here and reads its entries at that same depth, so a
            // table costs one level just as an array does.
            if (!table(t, depth + 1)) return false;
            v = Value(std::move(t));
            return true;
        }
    }
    return fail("a value tag of " + std::to_string(tag));
}

bool Reader::table(Table& t, int depth) {
    if (depth > kMaxValueDepth) return fail("a table nested deeper than " + std::to_string(kMaxValueDepth));
    std::uint32_t n = 0;
    // Each entry takes at least a key tag, a 4-byte key and a value tag.
    if (!count(n, 6)) return false;
    t.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t keyTag = 0;
        if (!byte(keyTag)) return false;
        Key key;
        if (keyTag == kIntKey) {
            std::int32_t k = 0;
            if (!(*this)(k)) return false;
            key = k;
        } else if (keyTag == kTextKey) {
            std::string k;
            if (!(*this)(k)) return false;
            key = std::move(k);
        } else {
            return fail("a key tag of " + std::to_string(keyTag));
        }
        // put() would silently replace the earlier entry, so a repeated key is refused while both
        // can still be told apart. An int key and a text key with the same digits are different
        // keys.
        if (t.contains(key)) return fail("a second key " + keyToString(key));
        Value v;
        // The depth is not raised here, as the caller has already counted the table's own level.
        if (!value(v, depth)) return false;
        t.put(std::move(key), std::move(v));
    }
    return true;
}

bool Writer::operator()(const Value& v) {
    // The enumerator's number is the tag on the wire, so reordering Value::Type changes the
    // format. What follows must match what Reader::value() reads for the same tag.
    byte(static_cast<std::uint8_t>(v.type()));
    switch (v.type()) {
        case Value::Type::Null: return true;
        case Value::Type::Bool: return (*this)(*v.asBool());
        case Value::Type::Byte: return (*this)(*v.asByte());
        case Value::Type::Int: return (*this)(*v.asInt());
        case Value::Type::Long: return (*this)(*v.asLong());
        case Value::Type::Double: return (*this)(*v.asDouble());
        case Value::Type::Text: return (*this)(*v.asText());
        case Value::Type::IntArray: return (*this)(*v.asIntArray());
        case Value::Type::TextArray: return (*this)(*v.asTextArray());
        case Value::Type::Array: return (*this)(*v.asArray());
        case Value::Type::Table: return (*this)(*v.asTable());
    }
    return fail("a value of an unknown type");
}

// The leading count is of entries, not bytes. Each entry is a key tag, the key and then a tagged
// value.
bool Writer::operator()(const Table& t) {
    if (!count(t.size())) return false;
    for (const auto& [k, v] : t) {
        if (auto i = std::get_if<int>(&k)) {
            byte(kIntKey);
            (*this)(static_cast<std::int32_t>(*i));
        } else {
            byte(kTextKey);
            if (!(*this)(std::get<std::string>(k))) return false;
        }
        if (!(*this)(v)) return false;
    }
    return true;
}

bool Writer::operator()(const std::shared_ptr<const RoomSnapshot>& room) {
    // A presence byte stands in for the pointer: 0 alone for no room, or 1 followed by the
    // snapshot's fields.
    if (!room) return byte(0);
    byte(1);
    return fields(*this, *room);
}

bool Reader::operator()(std::shared_ptr<const RoomSnapshot>& room) {
    bool present = false;
    if (!(*this)(present)) return false;
    if (!present) {
        room.reset();
        return true;
    }
    // The snapshot is filled while still mutable and published as const only when complete, so a
    // failed read leaves the caller's pointer as it was.
    auto r = std::make_shared<RoomSnapshot>();
    if (!fields(*this, *r)) return false;
    room = std::move(r);
    return true;
}

// The kind is not handled here: encode() writes it beforehand and decode() sets it before calling.
// Only the fields a kind uses travel, so when reading, the others keep their defaults.
template <class IO, class Op>
bool operationFields(IO& io, Op& op) {
    switch (op.kind) {
        case OpKind::Heartbeat: return true;
        case OpKind::Sync: return io(op.token);
        case OpKind::Connect:
        case OpKind::Disconnect: return io(op.connection);
        case OpKind::Rejoin:
            return io(op.connection) && io.name(op.playerName) && io.name(op.room) && io(op.number) && io(op.ticket);
        case OpKind::CreateRoom: return io.name(op.playerName) && io.name(op.room) && io(op.options);
        case OpKind::JoinRandom: return io.name(op.playerName) && io(op.table) && io.players(op.maxPlayers);
        case OpKind::JoinRoom: return io.name(op.playerName) && io.name(op.room);
        case OpKind::Leave: return io(op.willComeBack);
        case OpKind::Raise: return io(op.eventCode) && io(op.payload) && io(op.raise);
        // The table is sent whatever hasTable says, which keeps the layout fixed; an empty one
        // costs four bytes.
        case OpKind::ChangeRoom: return io(op.hasTable) && io(op.table) && io(op.open) && io(op.visible);
        case OpKind::Rename: return io.name(op.playerName);
    }
    return false;
}

template <class IO, class M>
bool messageFields(IO& io, M& m) {
    // Connection and epoch lead every message, whatever its kind; the kind itself has been written
    // or read by the caller.
    if (!(io(m.connection) && io(m.epoch))) return false;
    switch (m.kind) {
        case MsgKind::ConnectResult:
        case MsgKind::LeaveResult:
        case MsgKind::Debug: return io(m.code) && io(m.text);
        case MsgKind::ConnectionError: return io(m.code);
        case MsgKind::Disconnected: return true;
        case MsgKind::LobbyJoined: return io(m.expectState);
        case MsgKind::RoomListUpdate: return io(m.rooms);
        // The three results share one layout, with all fields sent for failures as well as
        // successes.
        case MsgKind::CreateResult:
        case MsgKind::JoinRandomResult:
        case MsgKind::JoinResult:
            return io(m.code) && io(m.text) && io(m.number) && io(m.flag) && io(m.ticket) && io(m.room);
        case MsgKind::PlayerJoined: return io(m.number) && io(m.player) && io(m.numbers);
        case MsgKind::PlayerLeft: return io(m.number) && io(m.flag);
        case MsgKind::Event: return io(m.number) && io(m.eventCode) && io(m.payload);
        case MsgKind::PropertiesChanged: return io(m.changes) && io(m.open) && io(m.visible);
    }
    return false;
}

// For a message, the kind byte sits between the frame type and these fields. encode() and decode()
// deal with it themselves, because messageFields() needs the kind to choose its list.
template <class IO, class F>
bool serverFields(IO& io, F& f) {
    switch (f.type) {
        case ServerFrame::Type::Welcome: return io(f.welcome.version) && io(f.welcome.limits);
        case ServerFrame::Type::Synced: return io(f.token);
        case ServerFrame::Type::Message: return messageFields(io, f.message);
    }
    return false;
}

}  // namespace

// --- Public surface ---

bool encode(const Operation& op, std::string& out, std::string& error) {
    Writer w(out);
    w(static_cast<std::uint8_t>(op.kind));
    // The result can be dropped: a failed field is remembered in the Writer, and finish() reports
    // it and takes the partial frame back out.
    operationFields(w, op);
    return w.finish(error);
}

bool encode(const ServerFrame& frame, std::string& out, std::string& error) {
    Writer w(out);
    w(static_cast<std::uint8_t>(frame.type));
    // Only message frames have this second byte; it must come before the fields because the
    // receiver picks their layout by it.
    if (frame.type == ServerFrame::Type::Message) w(static_cast<std::uint8_t>(frame.message.kind));
    serverFields(w, frame);
    return w.finish(error);
}

// Expects a body without its length word, as FrameReader::next() hands it out. After a failure the
// output may be partly filled, so it is meaningful only when true is returned.
bool decode(std::string_view body, Operation& out, std::string& error) {
    Reader r(body);
    std::uint8_t kind = 0;
    // The Reader has already recorded why it failed; done() turns that into the error text and
    // returns false.
    if (!r(kind)) return r.done(error);
    if (kind < Operation::kFirstKind || kind > Operation::kLastKind) {
        r.fail("an operation of type " + std::to_string(kind));
        return r.done(error);
    }
    // Starting from a fresh operation keeps fields of an earlier kind from showing through when
    // the caller reuses the object.
    out = Operation{};
    out.kind = static_cast<OpKind>(kind);
    operationFields(r, out);
    return r.done(error);
}

bool decode(std::string_view body, ServerFrame& out, std::string& error) {
    Reader r(body);
    std::uint8_t type = 0;
    if (!r(type)) return r.done(error);
    // Reset before the type is checked, so an unknown type also leaves a default frame behind.
    out = ServerFrame{};
    switch (type) {
        case static_cast<std::uint8_t>(ServerFrame::Type::Welcome):
        case static_cast<std::uint8_t>(ServerFrame::Type::Synced):
            out.type = static_cast<ServerFrame::Type>(type);
            serverFields(r, out);
            return r.done(error);
        case static_cast<std::uint8_t>(ServerFrame::Type::Message): {
            out.type = ServerFrame::Type::Message;
            std::uint8_t kind = 0;
            if (!r(kind)) return r.done(error);
            // Message kinds count from 0, so kKindCount itself is already out of range.
            if (kind >= Client::Message::kKindCount) {
                r.fail("a message of kind " + std::to_string(kind));
                return r.done(error);
            }
            out.message.kind = static_cast<MsgKind>(kind);
            messageFields(r, out.message);
            return r.done(error);
        }
        default:
            r.fail("a frame of type " + std::to_string(type));
            return r.done(error);
    }
}

// Takes pieces of any size, however they cut across frames. When everything has been handed out
// the buffer is emptied first, so used bytes do not pile up in front of new ones.
void FrameReader::feed(const char* data, std::size_t size) {
    if (offset_ > 0 && offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    }
    buffer_.append(data, size);
}

// Call it repeatedly after each feed() until it stops returning Frame, as one piece may complete
// several frames. Broken consumes nothing, so the same answer comes back on the next call and the
// stream cannot continue past it.
FrameReader::Next FrameReader::next(std::string& body, std::string& error) {
    if (pending() < 4) return Next::Incomplete;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<std::uint8_t>(buffer_[offset_ + i]);
    // Checked as soon as the four length bytes are there, so an oversized frame is refused without
    // gathering its body. Zero is refused because each body has at least its kind byte.
    if (n == 0 || n > kMaxFrameBytes) {
        error = "a frame length of " + std::to_string(n) + " (1 to " + std::to_string(kMaxFrameBytes) + ")";
        return Next::Broken;
    }
    // Widening before the addition keeps the sum from wrapping in 32 bits.
    if (pending() < 4 + static_cast<std::size_t>(n)) return Next::Incomplete;
    // The body is copied out, so it stays valid through the erase below and later feeds.
    body.assign(buffer_, offset_ + 4, n);
    offset_ += 4 + n;
    // Drop what has been handed out once it is the larger part of the buffer.
    if (offset_ > buffer_.size() / 2) {
        // Waiting for the half means fewer bytes are moved than dropped. With 100 bytes buffered
        // and frames of 30, the first leaves the offset at 30 and nothing moves; the second brings
        // it to 60, and the last 40 bytes shift to the front.
        buffer_.erase(0, offset_);
        offset_ = 0;
    }
    return Next::Frame;
}

}  // namespace platform::rt::wire
