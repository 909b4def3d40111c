/*
 * Tracks through one shared pointer which object runs the Facebook log-in. empezar sends the
 * request last, once the flag and both callbacks are in place for its answer.
 */
#include "ui/LoginFBEnCurso.h"

#include "eng/log.h"
#include "model/Constantes.h"
#include "platform/java_bridge.h"
#include "services/MensajesJava.h"

const LoginFBEnCurso* LoginFBEnCurso::actual_ = nullptr;

LoginFBEnCurso::~LoginFBEnCurso() {
    if (!enCurso()) return;
    eng::log("la pantalla del login de Facebook se ha ido antes de la respuesta");
    terminar();
}

void LoginFBEnCurso::empezar(eng::Ref* nodo, Respuesta completo, Respuesta error) {
    Constantes::LOGANDO_FB = true;
    actual_ = this;
    platform::JavaBridge::addCallback(grupo_, MensajesJava::RESPUESTA_LOGIN_FB, nodo, std::move(completo));
    platform::JavaBridge::addCallback(grupo_, MensajesJava::RESPUESTA_LOGIN_FB_ERROR, nodo, std::move(error));
    MensajesJava::loginFB();
}

void LoginFBEnCurso::terminar() {
    platform::JavaBridge::removeGroup(grupo_);
    // If A starts and then B, A's call removes A's group but leaves the flag to B. With no owner
    // recorded, the flag is still cleared.
    if (actual_ != this && actual_ != nullptr) return;
    actual_ = nullptr;
    Constantes::LOGANDO_FB = false;
}
