#include "app/PantallaSplash.h"

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/sprite.h"
#include "eng/transition.h"
#include "platform/java_bridge.h"
#include "services/BDLocal.h"
#include "services/MensajesJava.h"

namespace {

// What the Java layer sends as a device id or locale is a short text; anything longer
// is not one and is not stored.
constexpr std::size_t kLargoMaximoIdentidad = 256;

// The node the device-identity answer is delivered to: it lives for the whole run.
eng::Ref& receptorUID() {
    static eng::Ref receptor;
    return receptor;
}

}  // namespace

eng::Scene* PantallaSplash::scene() {
    eng::Scene* escena = eng::Scene::create();
    auto* capa = new PantallaSplash();
    if (capa->init()) {
        capa->autorelease();
        escena->addChild(capa);
    } else {
        delete capa;
    }
    return escena;
}

bool PantallaSplash::init() {
    if (!eng::Layer::init()) return false;
    eng::log("splash");

    const eng::Director& director = eng::Director::instance();
    const eng::Size visible = director.getVisibleSize();
    const eng::Vec2 origen = director.getVisibleOrigin();
    eng::Sprite* fondo = eng::Sprite::create("splash.jpg");
    fondo->setPosition(eng::Vec2(origen.x + visible.width / 2, origen.y + visible.height / 2));
    addChild(fondo, 0);

    runAction(eng::Sequence::create(eng::DelayTime::create(TIEMPO_SPLASH),
                                    eng::CallFunc::create([this] { salir(); })));
    return true;
}

void PantallaSplash::salir() {
    if (BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO) < 1) {
        pedirUID();
        eng::Director::instance().replaceScene(
            eng::TransitionFade::create(TIEMPO_FUNDIDO, Pantallas::entrada(), eng::Color3B::BLACK));
        return;
    }
    // An account is stored. A device id lost in an earlier run (its answer came too late
    // or never) is asked for again, so requests stop going out without one.
    if (BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID).empty()) pedirUID();

    platform::JavaBridge::addCallback(
        GRUPO, MensajesJava::RESPUESTA_NOTIFICACION, this,
        [](eng::Ref* node, const eng::Value& answer) {
            static_cast<PantallaSplash*>(node)->recibirNotificacion(node, answer);
        });
    MensajesJava::mirarNotificacion();
    // No time-out: the splash stays until the Java layer answers.
}

void PantallaSplash::recibirNotificacion(eng::Ref*, const eng::Value&) {
    if (saliendo_) {
        eng::log("splash: another notification answer while leaving; ignored");
        return;
    }
    saliendo_ = true;
    platform::JavaBridge::removeGroup(GRUPO);
    eng::Director::instance().replaceScene(
        eng::TransitionFade::create(TIEMPO_FUNDIDO, Pantallas::principal(), eng::Color3B::BLACK));
}

void PantallaSplash::pedirUID() {
    platform::JavaBridge::addCallback(GRUPO_UID, MensajesJava::RESPUESTA_GET_UID, &receptorUID(),
                                      &PantallaSplash::getUID);
    MensajesJava::getUID();
}

void PantallaSplash::getUID(eng::Ref*, const eng::Value& answer) {
    platform::JavaBridge::removeGroup(GRUPO_UID);
    if (!answer.isMap()) {
        eng::log("getUID: the answer is not a map of values; nothing stored");
        return;
    }
    const std::string locale = answer.member(MensajesJava::CLAVE_LOCALE).asString();
    const std::string uid = answer.member(MensajesJava::CLAVE_UID).asString();
    if (locale.size() > kLargoMaximoIdentidad || uid.size() > kLargoMaximoIdentidad) {
        eng::log("getUID: ERROR: locale or UID longer than %zu characters; nothing stored", kLargoMaximoIdentidad);
        return;
    }
    eng::log("locale %s", locale.c_str());
    eng::log("UID %s", uid.c_str());
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_PAIS, locale);
    eng::log("pais %s", BDLocal::getStringForKey(BDLocal::BD_LOCAL_PAIS).c_str());
    if (uid.empty() && !BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID).empty()) {
        // An empty id never replaces a stored one: every request would lose its device id.
        eng::log("getUID: empty UID in the answer; the stored one is kept");
        return;
    }
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, uid);
}

PantallaSplash::~PantallaSplash() {
    eng::log("destruye splash");
    platform::JavaBridge::removeGroup(GRUPO);
}
