/*
 * Holds one value that may be null, a bool, an integer, a double, a string, a list or a map, and
 * converts between them with zero or empty results where nothing fits. type_ tells which field
 * counts, and v_ or m_ is set whenever type_ names a list or a map; constructors, assignment and
 * reset keep that rule, and the accessors dereference on the strength of it. Const access leaves
 * the value alone, while the non-const asVector and asMap may replace its contents.
 */
#include "eng/value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace eng {

namespace {

// A static object lets the const accessors return a reference that stays valid after the call.
const ValueVector& emptyVector() {
    static const ValueVector v;
    return v;
}
const ValueMap& emptyMap() {
    static const ValueMap m;
    return m;
}

// The leading decimal integer of a text: leading blanks and one sign allowed, digits up
// to the first non-digit; no digits gives 0; out of range clamps.
std::int64_t leadingInteger(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    const std::int64_t maxv = std::numeric_limits<std::int64_t>::max();
    const std::int64_t minv = std::numeric_limits<std::int64_t>::min();
    std::int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int d = s[i] - '0';
        if (!neg) {
            // Tested before multiplying, since signed overflow is undefined. With v at
            // 922337203685477580 a digit 7 still fits and gives the maximum, while an 8 clamps.
            if (v > (maxv - d) / 10) return maxv;
            v = v * 10 + d;
        } else {
            // Negative numbers are built downwards because the minimum has no positive
            // counterpart.
            if (v < (minv + d) / 10) return minv;
            v = v * 10 - d;
        }
    }
    return v;
}

// A leading decimal floating-point number, independent of the C locale; 0 when none.
double leadingDouble(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    double d = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves d untouched: pick the side the text points to.
        bool neg = i < s.size() && s[i] == '-';
        // Only the matched number is searched for a negative exponent: "1e-999" gives 0 and
        // "-1e999" gives minus infinity.
        std::string digits(s.data() + i, r.ptr);
        bool tiny = digits.find("e-") != std::string::npos || digits.find("E-") != std::string::npos;
        if (tiny) return neg ? -0.0 : 0.0;
        return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (r.ec != std::errc()) return 0;
    return d;
}

std::int64_t doubleToInt(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or beyond it clamps.
    if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // Strictly less, because -2^63 itself fits. The clamps come before the cast, which is
    // undefined out of range; within range it drops the fraction, so -2.7 gives -2.
    if (d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

std::string doubleToString(double d) {
    char buf[64];
    // Writes the shortest text that reads back as the same double, whatever the locale: 0.1 gives
    // "0.1" and 3.0 gives "3".
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

}  // namespace

const Value Value::Null;

Value::Value() = default;
Value::Value(bool b) : type_(Type::Bool), b_(b) {}
Value::Value(int i) : type_(Type::Int), i_(i) {}
Value::Value(std::int64_t i) : type_(Type::Int), i_(i) {}
Value::Value(double d) : type_(Type::Double), d_(d) {}
// A null pointer becomes an empty string, as std::string must not be built from null.
Value::Value(const char* s) : type_(Type::String), s_(s ? s : "") {}
Value::Value(std::string s) : type_(Type::String), s_(std::move(s)) {}
Value::Value(ValueVector v) : type_(Type::Vector), v_(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap m) : type_(Type::Map), m_(std::make_unique<ValueMap>(std::move(m))) {}

// Lists and maps are cloned in depth, so the copy shares nothing with its source.
Value::Value(const Value& o)
    : type_(o.type_),
      b_(o.b_),
      i_(o.i_),
      d_(o.d_),
      s_(o.s_),
      v_(o.v_ ? std::make_unique<ValueVector>(*o.v_) : nullptr),
      m_(o.m_ ? std::make_unique<ValueMap>(*o.m_) : nullptr) {}

Value::Value(Value&& o) noexcept
    : type_(o.type_),
      b_(o.b_),
      i_(o.i_),
      d_(o.d_),
      s_(std::move(o.s_)),
      v_(std::move(o.v_)),
      m_(std::move(o.m_)) {
    // The source becomes Null; otherwise its type_ could still name a list or map whose pointer
    // has been moved away.
    o.reset();
}

Value& Value::operator=(const Value& o) {
    if (this != &o) {
        // Copy first: `o` may live inside this value's own vector or map.
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& o) noexcept {
    if (this != &o) {
        // Take o's parts before dropping ours: o may be a child of this value.
        Type t = o.type_;
        bool b = o.b_;
        std::int64_t i = o.i_;
        double d = o.d_;
        std::string s = std::move(o.s_);
        std::unique_ptr<ValueVector> v = std::move(o.v_);
        std::unique_ptr<ValueMap> m = std::move(o.m_);
        o.reset();
        type_ = t;
        b_ = b;
        i_ = i;
        d_ = d;
        s_ = std::move(s);
        // If o lived in this value's old list or map, it is destroyed here or on the next line, so
        // o is not touched after its reset.
        v_ = std::move(v);
        m_ = std::move(m);
    }
    return *this;
}

Value::~Value() = default;

void Value::reset() {
    type_ = Type::Null;
    b_ = false;
    i_ = 0;
    d_ = 0;
    s_.clear();
    v_.reset();
    m_.reset();
}

bool Value::asBool() const {
    switch (type_) {
    case Type::Bool: return b_;
    case Type::Int: return i_ != 0;
    case Type::Double: return d_ != 0;
    // Only these exact texts are false; "False" and "0.0" count as true.
    case Type::String: return !(s_.empty() || s_ == "0" || s_ == "false");
    default: return false;
    }
}

std::int64_t Value::asInt() const {
    switch (type_) {
    case Type::Bool: return b_ ? 1 : 0;
    case Type::Int: return i_;
    case Type::Double: return doubleToInt(d_);
    // Reads just the leading integer: "12abc" gives 12, "3.9" gives 3 and "abc" gives 0.
    case Type::String: return leadingInteger(s_);
    default: return 0;
    }
}

double Value::asDouble() const {
    switch (type_) {
    case Type::Bool: return b_ ? 1 : 0;
    case Type::Int: return static_cast<double>(i_);
    case Type::Double: return d_;
    case Type::String: return leadingDouble(s_);
    default: return 0;
    }
}

std::string Value::asString() const {
    switch (type_) {
    case Type::Bool: return b_ ? "true" : "false";
    case Type::Int: return std::to_string(i_);
    case Type::Double: return doubleToString(d_);
    case Type::String: return s_;
    default: return std::string();
    }
}

const ValueVector& Value::asVector() const { return type_ == Type::Vector ? *v_ : emptyVector(); }
const ValueMap& Value::asMap() const { return type_ == Type::Map ? *m_ : emptyMap(); }

ValueVector& Value::asVector() {
    // Any other kind of value is discarded and replaced by an empty list, so a caller that only
    // wants to look needs the const form.
    if (type_ != Type::Vector) *this = Value(ValueVector());
    return *v_;
}

ValueMap& Value::asMap() {
    if (type_ != Type::Map) *this = Value(ValueMap());
    return *m_;
}

bool Value::operator==(const Value& o) const {
    // Kinds are not converted for comparison: the integer 1 and the double 1.0 are unequal.
    if (type_ != o.type_) return false;
    switch (type_) {
    case Type::Null: return true;
    case Type::Bool: return b_ == o.b_;
    case Type::Int: return i_ == o.i_;
    case Type::Double: return d_ == o.d_;
    case Type::String: return s_ == o.s_;
    case Type::Vector: return *v_ == *o.v_;
    case Type::Map: return *m_ == *o.m_;
    }
    return false;
}

// A missing key and a value that is not a map both give Null, so calls can be chained. A stored
// null looks the same as a missing key.
const Value& Value::member(const std::string& key) const {
    const ValueMap& m = asMap();
    auto it = m.find(key);
    return it == m.end() ? Null : it->second;
}

}  // namespace eng
