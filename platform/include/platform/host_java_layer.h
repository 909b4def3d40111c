#pragma once
// The Java layer of the desktop host: no phone behind it, so it answers what the game
// waits for with what a phone without those services would answer, and logs the rest.
//   "getUID"                    -> "getUID" with "locale" (from the device language) and a
//                                  made-up "UID" that stays the same on this machine
//   "mirarNotificacion"         -> "recibirNotificacion" (no notification pending)
//   "mostrarPublicidadCompleta" -> "publicidadNoCargada" (no full-screen ad ready)
//   "loginFB"                   -> "loginFBError"
//   "amigosFB"                  -> "getAmigosFB" with no values (not logged in)
//   "compartirFBcaptura"        -> "compartidoCorrecto" with no values (not logged in)
// Answers go through JavaBridge::answer, so they arrive at the next frame like a phone's.
#include <string>

#include "platform/java_bridge.h"

namespace platform {

class HostJavaLayer : public JavaLayer {
public:
    void onMessage(const std::string& name, const eng::Value& values) override;

    // "es_ES" for Spanish, "en_US" for English, "<xx>_<XX>" for any other language.
    static std::string locale();
    // "host-" and 16 hex digits derived from the machine's name and the user id.
    static std::string uid();
};

}  // namespace platform
