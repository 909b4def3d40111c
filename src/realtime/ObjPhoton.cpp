#include "realtime/ObjPhoton.h"

#include "eng/log.h"
#include "platform/realtime/client.h"
#include "services/Despliegue.h"

ObjPhoton* ObjPhoton::instancia = nullptr;

void ObjPhoton::init(LoadBalancingListener* listener) {
    if (instancia) {
        if (listener != instancia->lbl) {
            eng::log("ObjPhoton ya existe: se queda la primera sesion");
            delete listener;
        }
        return;
    }
    // The reference the holder is made with is never released.
    instancia = new ObjPhoton();
    instancia->lbl = listener;
}

ObjPhoton* ObjPhoton::crearSesion() {
    if (instancia) return instancia;
    auto* lbl = new LoadBalancingListener();
    platform::rt::ClientConfig config;
    config.appId = Despliegue::appIdTiempoReal();
    config.appVersion = Despliegue::versionTiempoReal().empty() ? "1.0" : Despliegue::versionTiempoReal();
    config.protocol = platform::rt::Protocol::Tcp;
    config.lobbyStats = false;
    config.region = platform::rt::RegionSelection::Default;
    // Empty: the service inside this process. A shared in-process service already set up
    // (as tests do) still wins over an address (see platform/realtime/link.h).
    config.serviceAddress = Despliegue::servidorTiempoReal();
    auto* client = new platform::rt::Client(*lbl, config);
    client->setDebugOutputLevel(2);
    lbl->init(client);
    init(lbl);
    return instancia;
}

void ObjPhoton::reset() {
    if (!instancia) return;
    ObjPhoton* o = instancia;
    instancia = nullptr;
    o->release();
}

ObjPhoton::~ObjPhoton() { delete lbl; }
