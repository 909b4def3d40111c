/*
 * Builds a JSON object in a rapidjson document and writes it out on request. Setters go through
 * put, which replaces a known key in place and appends a new one, so setting a key twice doesn't
 * duplicate it. Keys and texts are copied into the document's allocator, so the caller's strings
 * needn't outlive the call.
 */
#include "gameserver/answer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace gameserver {

Answer::Answer() {
    doc_.SetObject();
    put("correcto", rapidjson::Value("true"));
}

Answer Answer::refusal(std::string_view mensaje, int status) {
    Answer a;
    a.doc_.RemoveAllMembers();
    a.accepted_ = false;
    a.mensaje_ = std::string(mensaje);
    a.status_ = status;
    a.put("correcto", rapidjson::Value("false"));
    a.put("mensaje", a.textValue(mensaje));
    return a;
}

void Answer::put(const char* key, rapidjson::Value&& v) {
    auto it = doc_.FindMember(key);
    if (it != doc_.MemberEnd()) {
        it->value = std::move(v);
        return;
    }
    doc_.AddMember(rapidjson::Value(key, doc_.GetAllocator()), std::move(v), doc_.GetAllocator());
}

rapidjson::Value Answer::textValue(std::string_view s) {
    return rapidjson::Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), doc_.GetAllocator());
}

Answer& Answer::set(const char* key, std::int64_t value) {
    put(key, rapidjson::Value(value));
    return *this;
}

Answer& Answer::set(const char* key, std::string_view value) {
    put(key, textValue(value));
    return *this;
}

// Writes a real JSON true or false, unlike the text in "correcto".
Answer& Answer::setBool(const char* key, bool value) {
    put(key, rapidjson::Value(value));
    return *this;
}

// Fill the array before setting another new key: adding a member can move the members and leave
// this reference dangling.
rapidjson::Value& Answer::array(const char* key) {
    put(key, rapidjson::Value(rapidjson::kArrayType));
    return doc_.FindMember(key)->value;
}

std::string Answer::body() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc_.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace gameserver
