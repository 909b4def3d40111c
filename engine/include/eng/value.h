#pragma once
// A variant value: what plists, the Java bridge and custom events carry.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace eng {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, Vector, Map };

    Value();
    Value(bool b);
    Value(int i);
    Value(std::int64_t i);
    // Any other integer type (unsigned, long long, std::size_t ...) is an Int too; an
    // unsigned value beyond the int64 range clamps to its maximum.
    template <typename T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int> &&
                                   !std::is_same_v<T, std::int64_t>,
                               int> = 0>
    Value(T i) : Value(clampToInt64(i)) {}
    Value(double d);
    Value(const char* s);
    Value(std::string s);
    Value(ValueVector v);
    Value(ValueMap m);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isMap() const { return type_ == Type::Map; }
    bool isVector() const { return type_ == Type::Vector; }
    bool isString() const { return type_ == Type::String; }

    // Conversions never fail: a value of another type converts as a plist reader would
    // ("12" -> 12, true -> "true"); a map or vector converts to 0 / false / "".
    bool asBool() const;
    std::int64_t asInt() const;
    double asDouble() const;
    std::string asString() const;

    // A value that is not of that type answers an empty one (a static empty for const access).
    const ValueVector& asVector() const;
    const ValueMap& asMap() const;
    ValueVector& asVector();  // turns a non-vector into an empty vector first
    ValueMap& asMap();        // turns a non-map into an empty map first

    // The member `key` of a map; Null when this is not a map or has no such member.
    const Value& member(const std::string& key) const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    static const Value Null;

private:
    template <typename T>
    static std::int64_t clampToInt64(T i) {
        if constexpr (std::is_unsigned_v<T>) {
            if (static_cast<unsigned long long>(i) > 9223372036854775807ull) return INT64_MAX;
        }
        return static_cast<std::int64_t>(i);
    }
    void reset();
    Type type_ = Type::Null;
    bool b_ = false;
    std::int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    std::unique_ptr<ValueVector> v_;
    std::unique_ptr<ValueMap> m_;
};

}  // namespace eng
