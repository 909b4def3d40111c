#pragma once
// An answer body: a JSON object whose "correcto" is the text "true" for an accepted
// request, or "false" with the "mensaje" of a refusal. Members keep the order in which a
// handler sets them.
//
//   Answer a;                          // {"correcto":"true"}
//   a.set("idUsuario", 42).set("nombre", "ana");
//   Answer::refusal("usuario_existe")  // {"correcto":"false","mensaje":"usuario_existe"}
#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace gameserver {

class Answer {
public:
    Answer();
    static Answer refusal(std::string_view mensaje, int status = 200);

    Answer& set(const char* key, std::int64_t value);
    Answer& set(const char* key, int value) { return set(key, static_cast<std::int64_t>(value)); }
    Answer& set(const char* key, std::string_view value);
    Answer& set(const char* key, const char* value) { return set(key, std::string_view(value)); }
    Answer& set(const char* key, const std::string& value) { return set(key, std::string_view(value)); }
    Answer& setBool(const char* key, bool value);

    // A new, empty array under `key`, for the handler to fill (with allocator()).
    rapidjson::Value& array(const char* key);
    rapidjson::Document::AllocatorType& allocator() { return doc_.GetAllocator(); }
    // A text value copied into the answer's memory.
    rapidjson::Value textValue(std::string_view s);

    bool accepted() const { return accepted_; }
    const std::string& mensaje() const { return mensaje_; }
    int status() const { return status_; }
    // Compact JSON, UTF-8 written as it is.
    std::string body() const;

private:
    void put(const char* key, rapidjson::Value&& v);

    rapidjson::Document doc_;
    bool accepted_ = true;
    std::string mensaje_;
    int status_ = 200;
};

}  // namespace gameserver
