#include "support/game_test.h"

#include "app/Pantallas.h"
#include "model/Constantes.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"

GameTest::GameTest() = default;
GameTest::~GameTest() = default;

void GameTest::SetUp() {
    EngineTest::SetUp();
    Despliegue::recargar();
    Pantallas::reset();
    Constantes::reiniciar();
    BDLocal::observarEscrituras(nullptr);
}

void GameTest::TearDown() {
    EngineTest::TearDown();
    app = nullptr;
    delegate_.reset();
    Pantallas::reset();
    Constantes::reiniciar();
    BDLocal::observarEscrituras(nullptr);
    Despliegue::recargar();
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
