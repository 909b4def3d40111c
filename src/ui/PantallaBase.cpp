#include "ui/PantallaBase.h"

#include "eng/actions.h"
#include "eng/device.h"
#include "eng/log.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"

PantallaBase::PantallaBase() {
    // From the start, for as long as the screen lives; it runs only while the layer is in
    // the running tree, so a screen on its way in or out of a transition ticks too.
    schedule(&PantallaBase::tick, INTERVALO_TICK, eng::kRepeatForever, 0);
}

PantallaBase::~PantallaBase() = default;

bool PantallaBase::init() {
    if (!eng::Layer::init()) return false;
    setTag(TAG_PANTALLA);
    if (ObjPhoton* photon = ObjPhoton::getInstance()) {
        // Holds nothing of this screen, so it stays valid after the screen is gone, until
        // the next screen (or a match screen's own handler) replaces it.
        photon->lbl->onPerdidoConexion = [](int) { eng::log("PantallaBase onPerdidoConexion"); };
    }
    return true;
}

void PantallaBase::tick(float) {
    if (ObjPhoton* photon = ObjPhoton::getInstance()) photon->lbl->service();
}

void PantallaBase::mirarNotificacion(eng::Scene*) {
    eng::log("PantallaBase::mirarNotificacion");
    const long long ahora = static_cast<long long>(eng::Device::unixTime());
    const long long antes = BDLocal::getIntForKey(BDLocal::HORA_B);
    const bool hayTrampas = antes + SEGUNDOS_TRAMPA < ahora;
    eng::log("trampas = %d (antes %lld ahora %lld)", hayTrampas ? 1 : 0, antes, ahora);
    if (!hayTrampas) return;
    runAction(eng::Sequence::create(eng::DelayTime::create(RETRASO_TRAMPAS),
                                    eng::CallFunc::create([this]() { trampas(); })));
}

void PantallaBase::foreGround(eng::Scene*) {}

void PantallaBase::crearPartida(int idUsuario, const char* nombre, const char*, ObjPhoton*) {
    eng::log("PantallaBase::crearPartida %d %s (sin preparar en esta pantalla)", idUsuario, nombre ? nombre : "");
}

void PantallaBase::recibirPreguntas(eng::HttpClient*, eng::HttpResponse*) {
    eng::log("PantallaBase::recibirPreguntas (sin preparar en esta pantalla)");
}

void PantallaBase::crearPartidaAuto() { eng::log("PantallaBase::crearPartidaAuto (sin preparar en esta pantalla)"); }

void PantallaBase::trampas() {}
