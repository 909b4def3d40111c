/*
 * Answers the game's Java messages on a host without a Java side: JavaBridge hands each message to
 * onMessage, which logs it and, for the names it knows, posts a fixed reply. Replies go through
 * JavaBridge::answer, which queues them, so the receiving callback runs later from the main queue
 * and not inside the send.
 */
#include "platform/host_java_layer.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

#include <unistd.h>

#include "eng/device.h"
#include "eng/log.h"

namespace platform {

namespace {

// Compact text of a value for the log.
std::string describe(const eng::Value& v) {
    switch (v.type()) {
    case eng::Value::Type::Null: return "-";
    case eng::Value::Type::String: return "\"" + v.asString() + "\"";
    case eng::Value::Type::Vector: {
        // The opening bracket alone has size 1, so only elements after the first get a comma.
        std::string s = "[";
        for (const auto& e : v.asVector()) s += (s.size() > 1 ? "," : "") + describe(e);
        return s + "]";
    }
    case eng::Value::Type::Map: {
        std::string s = "{";
        for (const auto& kv : v.asMap()) s += (s.size() > 1 ? "," : "") + kv.first + ":" + describe(kv.second);
        return s + "}";
    }
    default: return v.asString();
    }
}

}  // namespace

std::string HostJavaLayer::locale() {
    std::string lang = eng::Device::language();
    if (lang == "es") return "es_ES";
    // English would become "en_EN" below, and a code that is not two letters gives no region, so
    // both fall back here; "fr" goes on to give "fr_FR".
    if (lang == "en" || lang.size() != 2) return "en_US";
    std::string region = lang;
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return lang + "_" + region;
}

std::string HostJavaLayer::uid() {
    char host[256] = {0};
    // The last byte stays zero, so a cut host name is still terminated; on failure the seed is
    // just "/" and the user number.
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    std::string seed = std::string(host) + "/" + std::to_string(::getuid());
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : seed) h = (h ^ c) * 1099511628211ull;
    char buf[32];
    // Zero padding keeps the text at 21 characters, whatever the hash.
    std::snprintf(buf, sizeof buf, "host-%016" PRIx64, h);
    return buf;
}

void HostJavaLayer::onMessage(const std::string& name, const eng::Value& values) {
    eng::log("java <- %s %s", name.c_str(), describe(values).c_str());
    if (name == "getUID") {
        eng::ValueMap m;
        m["locale"] = locale();
        m["UID"] = uid();
        JavaBridge::answer("getUID", eng::Value(std::move(m)));
    } else if (name == "mirarNotificacion") {
        JavaBridge::answer("recibirNotificacion");
    } else if (name == "mostrarPublicidadCompleta") {
        JavaBridge::answer("publicidadNoCargada");
    } else if (name == "loginFB") {
        JavaBridge::answer("loginFBError");
    } else if (name == "amigosFB") {
        JavaBridge::answer("getAmigosFB");
    } else if (name == "compartirFBcaptura") {
        JavaBridge::answer("compartidoCorrecto");
    }
}

}  // namespace platform
