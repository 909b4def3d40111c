// The game's messages to the Java layer: names and values as the Java side reads them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/file_utils.h"
#include "eng/settings_store.h"
#include "platform/java_bridge.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "services/MensajesJava.h"
#include "support/java_layer_double.h"
#include "support/scratch_dir.h"

namespace {

class MensajesJavaTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::JavaBridge::reset();
        platform::JavaBridge::setJavaLayer(java_);
    }
    void TearDown() override { platform::JavaBridge::reset(); }
    std::shared_ptr<JavaLayerDouble> java_ = std::make_shared<JavaLayerDouble>();
};

eng::Value mapa(const char* clave, eng::Value valor) {
    eng::ValueMap m;
    m.emplace(clave, std::move(valor));
    return eng::Value(std::move(m));
}

struct CasoMensaje {
    const char* nombre;
    std::function<void()> enviar;
    eng::Value valores;
};

TEST_F(MensajesJavaTest, EachMessageGoesOutWithItsNameAndValues) {
    const std::vector<CasoMensaje> casos = {
        {"getUID", [] { MensajesJava::getUID(); }, eng::Value()},
        {"mirarNotificacion", [] { MensajesJava::mirarNotificacion(); }, eng::Value()},
        {"trackGoogleAnalytics", [] { MensajesJava::trackGoogleAnalytics("PARTIDA REAL"); },
         mapa("myId", "PARTIDA REAL")},
        {"ponerPublicidad", [] { MensajesJava::ponerPublicidad(); }, eng::Value()},
        {"bajarPublicidad", [] { MensajesJava::bajarPublicidad(); }, eng::Value()},
        {"quitarPublicidad", [] { MensajesJava::quitarPublicidad(); }, eng::Value()},
        {"ponerVisibleBanner", [] { MensajesJava::ponerVisibleBanner(); }, eng::Value()},
        {"cargarPublicidadCompleta", [] { MensajesJava::cargarPublicidadCompleta("2,1"); },
         mapa("ordenPublicidad", "2,1")},
        {"mostrarPublicidadCompleta", [] { MensajesJava::mostrarPublicidadCompleta("1,2"); },
         mapa("ordenPublicidad", "1,2")},
        {"loginFB", [] { MensajesJava::loginFB(); }, eng::Value()},
        {"logoutFB", [] { MensajesJava::logoutFB(1234); }, mapa("idUsuario", eng::Value(1234))},
        {"amigosFB", [] { MensajesJava::amigosFB(); }, eng::Value()},
        {"compartirFBcaptura", [] { MensajesJava::compartirFBcaptura("He ganado \xc2\xa1s\xc3\xad!"); },
         mapa("texto", "He ganado \xc2\xa1s\xc3\xad!")},
        {"vibrar", [] { MensajesJava::vibrar(); }, eng::Value()},
        {"quitarNotificaciones", [] { MensajesJava::quitarNotificaciones(); }, eng::Value()},
        {"registrarGCM", [] { MensajesJava::registrarGCM(987); }, mapa("idUsuario", "987")},
        {"grabarPrefsNotis", [] { MensajesJava::grabarPrefsNotis(false); }, mapa("notis", "0")},
        {"grabarPrefsSonido", [] { MensajesJava::grabarPrefsSonido(true); }, mapa("sonido", "1")},
        {"grabarPrefsVibracion", [] { MensajesJava::grabarPrefsVibracion(true); }, mapa("vibracion", "1")},
        {"grabarPrefsLuminoso", [] { MensajesJava::grabarPrefsLuminoso(false); }, mapa("luminoso", "0")},
        {"grabarPrefsAgrupar", [] { MensajesJava::grabarPrefsAgrupar(true); }, mapa("agrupar", "1")},
        {"seleccionarTono", [] { MensajesJava::seleccionarTono(); }, eng::Value()},
    };
    for (const CasoMensaje& c : casos) {
        java_->clear();
        c.enviar();
        const auto enviados = java_->messages();
        ASSERT_EQ(enviados.size(), 1u) << c.nombre;
        EXPECT_EQ(enviados[0].name, c.nombre);
        EXPECT_EQ(enviados[0].values, c.valores) << c.nombre;
        // The integer and the decimal text are not interchangeable on the Java side.
        if (c.valores.isMap()) {
            for (const auto& [clave, v] : c.valores.asMap()) {
                EXPECT_EQ(enviados[0].values.asMap().at(clave).type(), v.type()) << c.nombre << " " << clave;
            }
        }
    }
}

TEST_F(MensajesJavaTest, VibrationGoesOutOnlyWhileInGameVibrationIsOn) {
    ScratchDir dir;
    eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
    eng::FileUtils::instance().setWritablePath(dir.path());
    eng::SettingsStore::instance().reload();
    Despliegue::recargar();

    EXPECT_FALSE(MensajesJava::vibrarSiActivado());  // missing reads off
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
    EXPECT_TRUE(MensajesJava::vibrarSiActivado());
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
    EXPECT_FALSE(MensajesJava::vibrarSiActivado());
    EXPECT_EQ(java_->sent("vibrar"), 1u);

    ScratchDir otro;
    eng::FileUtils::instance().setWritablePath(otro.path());
    eng::SettingsStore::instance().reload();
}

}  // namespace
