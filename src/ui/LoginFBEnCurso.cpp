#include "ui/LoginFBEnCurso.h"

#include "eng/log.h"
#include "model/Constantes.h"
#include "platform/java_bridge.h"

const LoginFBEnCurso* LoginFBEnCurso::actual_ = nullptr;

LoginFBEnCurso::~LoginFBEnCurso() {
    if (!enCurso()) return;
    eng::log("la pantalla del login de Facebook se ha ido antes de la respuesta");
    terminar();
}

void LoginFBEnCurso::empezar() {
    Constantes::LOGANDO_FB = true;
    actual_ = this;
}

void LoginFBEnCurso::terminar() {
    platform::JavaBridge::removeGroup(grupo_);
    if (actual_ != this && actual_ != nullptr) return;
    actual_ = nullptr;
    Constantes::LOGANDO_FB = false;
}
