#pragma once
// Payload values of the realtime service: a table from keys (small integers or texts) to
// typed values. Event payloads are keyed by integers, room properties by texts. Every
// read is typed: asking for an int where a text is stored answers nothing, so a reader can
// tell a missing key or a wrong type from a zero.
//
// Values are immutable once built; nested tables and arrays are shared, so handing one
// payload to several receivers copies no data.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform::rt {

class Value;
class Table;

using Key = std::variant<int, std::string>;

class Value {
public:
    enum class Type { Null, Bool, Byte, Int, Long, Double, Text, IntArray, TextArray, Array, Table };

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(std::uint8_t b) : v_(b) {}
    Value(std::int32_t i) : v_(i) {}
    Value(std::int64_t l) : v_(l) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::vector<std::int32_t> a) : v_(std::move(a)) {}
    Value(std::vector<std::string> a) : v_(std::move(a)) {}
    Value(std::vector<Value> a);
    Value(Table t);

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Typed reads: nullptr when the value holds another type.
    const bool* asBool() const { return std::get_if<bool>(&v_); }
    const std::uint8_t* asByte() const { return std::get_if<std::uint8_t>(&v_); }
    const std::int32_t* asInt() const { return std::get_if<std::int32_t>(&v_); }
    const std::int64_t* asLong() const { return std::get_if<std::int64_t>(&v_); }
    const double* asDouble() const { return std::get_if<double>(&v_); }
    const std::string* asText() const { return std::get_if<std::string>(&v_); }
    const std::vector<std::int32_t>* asIntArray() const { return std::get_if<std::vector<std::int32_t>>(&v_); }
    const std::vector<std::string>* asTextArray() const { return std::get_if<std::vector<std::string>>(&v_); }
    const std::vector<Value>* asArray() const;
    const Table* asTable() const;

    // Bytes this value takes on the wire (type tags, lengths and contents): what the
    // service's payload limit counts.
    std::size_t wireSize() const;
    // How deep arrays and tables nest (a scalar is 0, a flat table 1).
    int depth() const;
    // A short readable form for logs, cut after `maxChars` characters.
    std::string toString(std::size_t maxChars = 512) const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    static const char* typeName(Type t);

private:
    std::variant<std::monostate, bool, std::uint8_t, std::int32_t, std::int64_t, double, std::string,
                 std::vector<std::int32_t>, std::vector<std::string>, std::shared_ptr<const std::vector<Value>>,
                 std::shared_ptr<const Table>>
        v_;
};

class Table {
public:
    using Map = std::map<Key, Value>;

    Table() = default;
    Table(std::initializer_list<std::pair<const Key, Value>> entries) : entries_(entries) {}

    Table& put(Key key, Value value);
    bool erase(const Key& key) { return entries_.erase(key) > 0; }
    void clear() { entries_.clear(); }

    const Value* find(const Key& key) const;
    bool contains(const Key& key) const { return entries_.count(key) > 0; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Map::const_iterator begin() const { return entries_.begin(); }
    Map::const_iterator end() const { return entries_.end(); }

    // Typed reads by key: nullptr when the key is missing or holds another type.
    const bool* getBool(const Key& key) const;
    const std::int32_t* getInt(const Key& key) const;
    const std::string* getText(const Key& key) const;
    const Table* getTable(const Key& key) const;

    std::size_t wireSize() const;
    int depth() const;
    std::string toString(std::size_t maxChars = 512) const;

    bool operator==(const Table& o) const { return entries_ == o.entries_; }
    bool operator!=(const Table& o) const { return !(*this == o); }

private:
    Map entries_;
};

// A key as text for logs: 4 or "nombre".
std::string keyToString(const Key& key);

}  // namespace platform::rt
