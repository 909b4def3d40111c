#include "support/game_test.h"

#include "app/Pantallas.h"
#include "model/Constantes.h"
#include "platform/realtime/service.h"
#include "realtime/ObjPhoton.h"
#include "screens/PantallasCuenta.h"
#include "services/BDLocal.h"
#include "services/Chistes.h"
#include "services/Despliegue.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"
#include "ui/LoginFBEnCurso.h"
#include "support/http_settle.h"

namespace {

// Everything of the game's own that outlives a test, put back as a fresh run finds it.
// The realtime session goes before the shared service its client runs on.
void olvidarEstadoDelJuego() {
    ObjPhoton::reset();
    platform::rt::Service::setShared(nullptr);
    Chistes::destruirInstancia();
    Utilidades::olvidarDiccionario();
    Pantallas::reset();
    PantallasCuenta::reset();
    Constantes::reiniciar();
    LoginFBEnCurso::olvidar();
    BDLocal::observarEscrituras(nullptr);
    BDLocal::olvidarValoresEnMemoria();
    Despliegue::recargar();
}

}  // namespace

GameTest::GameTest() = default;
GameTest::~GameTest() = default;

void GameTest::SetUp() {
    EngineTest::SetUp();
    olvidarEstadoDelJuego();
}

void GameTest::TearDown() {
    // The game lets go first, while the engine runs and the log is still captured; the
    // scenes exit in the engine's tear-down, and the next set-up forgets whatever they
    // touched on the way out.
    olvidarEstadoDelJuego();
    EngineTest::TearDown();
    app = nullptr;
    delegate_.reset();
}

bool GameTest::settleResends(double maxVirtualSeconds) {
    const double fin = now() + maxVirtualSeconds;
    for (;;) {
        if (!settleHttp()) return false;
        if (HacerPeticion::reenviosEnEspera() == 0) return true;
        if (now() >= fin) return false;
        advance(HacerPeticion::ESPERA_PRIMER_REENVIO);
    }
}

bool GameTest::startApp() {
    if (!delegate_) delegate_ = std::make_unique<AppDelegate>();
    app = delegate_.get();
    return delegate_->launch();
}

void GameTest::storeAccount(int userId, const char* name, const char* token) {
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, userId);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, name);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, token);
}

std::size_t GameTest::sendsOf(const std::string& accion) const {
    const std::string envio = "enviamos al servidor";
    const std::string suya = "\"accion\":\"" + accion + "\"";
    std::size_t n = 0;
    for (const std::string& l : logLines())
        if (l.find(envio) != std::string::npos && l.find(suya) != std::string::npos) ++n;
    return n;
}
