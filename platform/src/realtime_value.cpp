/*
 * Holds the larger half of a tagged value type and its key-value table: container storage, lookup,
 * equality, nesting depth, encoded size and a readable form for logs. Values and tables contain
 * each other, so printing, sizing and depth counting all recurse from one to the other until they
 * reach scalars. Arrays and tables sit behind shared pointers to const data, which the accessors
 * expose as plain pointers. The sizes computed here equal what the Writer in realtime_wire.cpp
 * emits, so a change to either encoding has to be made in both places.
 */
#include "platform/realtime/value.h"

#include <algorithm>
#include <cstdio>

namespace platform::rt {

namespace {

// Log forms stop descending here; a payload this deep is refused by the service anyway.
constexpr int kMaxPrintDepth = 8;

// A fixed tag and a length word per value, as a simple binary encoding would spend.
constexpr std::size_t kTagBytes = 1;
// Counts bytes, entry counts and element counts alike; the Writer spends four bytes on each of
// them.
constexpr std::size_t kLengthBytes = 4;

void appendText(std::string& out, const std::string& s) {
    out += '"';
    // Iterating as unsigned char matters: with a signed char, bytes from 0x80 up would compare
    // below 0x20 and be escaped as control characters. They are copied through unchanged instead.
    // A newline comes out as \x0a.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Declared ahead because the table overload below prints values, and this one prints tables in
// turn.
void print(const Value& v, std::string& out, int depth);

void print(const Table& t, std::string& out, int depth) {
    if (depth > kMaxPrintDepth) {
        out += "{...}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [k, v] : t) {
        if (!first) out += ", ";
        first = false;
        out += keyToString(k);
        out += ": ";
        print(v, out, depth + 1);
    }
    out += '}';
}

// The suffixes keep types apart in a log: 5 is an int, 5b a byte and 5L a long. Only Array and
// Table can nest, so only they are held to the depth limit.
void print(const Value& v, std::string& out, int depth) {
    switch (v.type()) {
        case Value::Type::Null: out += "null"; break;
        case Value::Type::Bool: out += *v.asBool() ? "true" : "false"; break;
        case Value::Type::Byte: out += std::to_string(*v.asByte()) + "b"; break;
        case Value::Type::Int: out += std::to_string(*v.asInt()); break;
        case Value::Type::Long: out += std::to_string(*v.asLong()) + "L"; break;
        case Value::Type::Double: {
            char buf[32];
            // %g keeps six significant digits, so 1234567.0 prints as 1.23457e+06. The result is
            // for reading, not for parsing back.
            std::snprintf(buf, sizeof buf, "%g", *v.asDouble());
            out += buf;
            break;
        }
        case Value::Type::Text: appendText(out, *v.asText()); break;
        case Value::Type::IntArray: {
            out += "int[";
            bool first = true;
            for (auto i : *v.asIntArray()) {
                if (!first) out += ", ";
                first = false;
                out += std::to_string(i);
            }
            out += ']';
            break;
        }
        case Value::Type::TextArray: {
            out += "text[";
            bool first = true;
            for (const auto& s : *v.asTextArray()) {
                if (!first) out += ", ";
                first = false;
                appendText(out, s);
            }
            out += ']';
            break;
        }
        case Value::Type::Array: {
            // The outermost value has depth 0, so nine nested levels (0 to 8) are written out and
            // the tenth becomes an ellipsis.
            if (depth > kMaxPrintDepth) {
                out += "[...]";
                break;
            }
            out += '[';
            bool first = true;
            for (const auto& e : *v.asArray()) {
                if (!first) out += ", ";
                first = false;
                print(e, out, depth + 1);
            }
            out += ']';
            break;
        }
        // Depth is passed on unchanged because the table overload does its own limit check and
        // adds one for its entries.
        case Value::Type::Table: print(*v.asTable(), out, depth); break;
    }
}

// The limit counts bytes and the dots come on top of it: "abcdef" cut at 4 gives "abcd...", so a
// result can be maxChars + 3 long.
std::string cut(std::string s, std::size_t maxChars) {
    if (s.size() > maxChars) {
        s.resize(maxChars);
        s += "...";
    }
    return s;
}

}  // namespace

// The elements move into an immutable shared block; copying the variant then copies a pointer
// rather than the whole tree.
Value::Value(std::vector<Value> a) : v_(std::make_shared<const std::vector<Value>>(std::move(a))) {}
Value::Value(Table t) : v_(std::make_shared<const Table>(std::move(t))) {}

// Null when the value holds another type. The pointer is borrowed from the shared block and gives
// the caller no ownership.
const std::vector<Value>* Value::asArray() const {
    auto p = std::get_if<std::shared_ptr<const std::vector<Value>>>(&v_);
    return p ? p->get() : nullptr;
}

const Table* Value::asTable() const {
    auto p = std::get_if<std::shared_ptr<const Table>>(&v_);
    return p ? p->get() : nullptr;
}

// For example, the text "abc" takes 1 + 4 + 3 = 8 bytes and an int array of three takes 1 + 4 + 12
// = 17. Array elements carry their own tags; elements of int and text arrays do not, as their type
// is known.
std::size_t Value::wireSize() const {
    switch (type()) {
        case Type::Null: return kTagBytes;
        case Type::Bool:
        case Type::Byte: return kTagBytes + 1;
        case Type::Int: return kTagBytes + 4;
        case Type::Long:
        case Type::Double: return kTagBytes + 8;
        case Type::Text: return kTagBytes + kLengthBytes + asText()->size();
        case Type::IntArray: return kTagBytes + kLengthBytes + 4 * asIntArray()->size();
        case Type::TextArray: {
            std::size_t n = kTagBytes + kLengthBytes;
            for (const auto& s : *asTextArray()) n += kLengthBytes + s.size();
            return n;
        }
        case Type::Array: {
            std::size_t n = kTagBytes + kLengthBytes;
            for (const auto& e : *asArray()) n += e.wireSize();
            return n;
        }
        case Type::Table: return kTagBytes + asTable()->wireSize();
    }
    return kTagBytes;
}

// Scalars count 0 and each container adds one, even an empty one: a table holding an int array has
// depth 2.
int Value::depth() const {
    if (auto a = asArray()) {
        int d = 0;
        for (const auto& e : *a) d = std::max(d, e.depth());
        return d + 1;
    }
    if (auto t = asTable()) return t->depth();
    if (type() == Type::IntArray || type() == Type::TextArray) return 1;
    return 0;
}

std::string Value::toString(std::size_t maxChars) const {
    std::string out;
    print(*this, out, 0);
    return cut(std::move(out), maxChars);
}

bool Value::operator==(const Value& o) const {
    if (type() != o.type()) return false;
    // Containers are compared by content; comparing the variants would compare shared pointers, so
    // equal arrays built separately would differ. The type check above guarantees that the other
    // side holds the same kind. It also makes int 1 and long 1 unequal.
    if (auto a = asArray()) return *a == *o.asArray();
    if (auto t = asTable()) return *t == *o.asTable();
    return v_ == o.v_;
}

const char* Value::typeName(Type t) {
    switch (t) {
        case Type::Null: return "null";
        case Type::Bool: return "bool";
        case Type::Byte: return "byte";
        case Type::Int: return "int";
        case Type::Long: return "long";
        case Type::Double: return "double";
        case Type::Text: return "text";
        case Type::IntArray: return "int array";
        case Type::TextArray: return "text array";
        case Type::Array: return "array";
        case Type::Table: return "table";
    }
    return "?";
}

// An existing entry under the same key is overwritten. Returning the table lets calls be chained.
Table& Table::put(Key key, Value value) {
    entries_[std::move(key)] = std::move(value);
    return *this;
}

// Null means the key is absent; a stored Null value still gives a non-null pointer. The pointer
// refers to the table's own storage.
const Value* Table::find(const Key& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

const bool* Table::getBool(const Key& key) const {
    auto v = find(key);
    return v ? v->asBool() : nullptr;
}

const std::int32_t* Table::getInt(const Key& key) const {
    auto v = find(key);
    return v ? v->asInt() : nullptr;
}

const std::string* Table::getText(const Key& key) const {
    auto v = find(key);
    return v ? v->asText() : nullptr;
}

// Null covers both a missing key and a value of another type; use find() to tell the two apart.
const Table* Table::getTable(const Key& key) const {
    auto v = find(key);
    return v ? v->asTable() : nullptr;
}

// An int key with a Null value costs 5 + 1 = 6 bytes, the smallest possible entry, which is the
// figure Reader::table() uses to check counts.
std::size_t Table::wireSize() const {
    std::size_t n = kLengthBytes;
    for (const auto& [k, v] : entries_) {
        n += std::holds_alternative<int>(k) ? kTagBytes + 4 : kTagBytes + kLengthBytes + std::get<std::string>(k).size();
        n += v.wireSize();
    }
    return n;
}

int Table::depth() const {
    int d = 0;
    for (const auto& [k, v] : entries_) d = std::max(d, v.depth());
    return d + 1;
}

std::string Table::toString(std::size_t maxChars) const {
    std::string out;
    print(*this, out, 0);
    return cut(std::move(out), maxChars);
}

// Text keys are quoted and int keys are not, so 1 and "1" stay distinguishable in logs and error
// messages.
std::string keyToString(const Key& key) {
    if (auto i = std::get_if<int>(&key)) return std::to_string(*i);
    std::string out;
    appendText(out, std::get<std::string>(key));
    return out;
}

}  // namespace platform::rt
