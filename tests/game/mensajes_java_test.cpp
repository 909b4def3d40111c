// The game's messages to the Java layer: names and values as the Java side reads them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/BDLocal.h"
#include "services/MensajesJava.h"
#include "support/game_test.h"

namespace {

// Fires the static senders of MensajesJava and checks the messages that the fixture's java
// recorder holds afterwards. The first test walks a table in which a row pairs a call with the
// name and values it must produce, and it compares value types as well as contents. The second
// follows a stored setting through off, on and off again and counts the vibration messages that
// got out. The recorder adds up messages, so a check on an exact number depends on what was sent
// since it was last cleared.
class MensajesJavaTest : public GameTest {};

// Builds the one-entry map that a message with a single argument must carry. Text literals convert
// to eng::Value at the call, while the 1234 of logoutFB is wrapped by hand to mark it as an
// integer.
eng::Value mapa(const char* clave, eng::Value valor) {
    eng::ValueMap m;
    m.emplace(clave, std::move(valor));
    return eng::Value(std::move(m));
}

struct CasoMensaje {
    const char* nombre;
    std::function<void()> enviar;
    // A default eng::Value() stands for a message without arguments; it is not a map, so the type
    // check at the end of the loop is skipped for that row.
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
        // Without this, messages of earlier rows would still be there and the size check for
        // exactly one would fail from the second row on.
        java.clear();
        c.enviar();
        const auto enviados = java.messages();
        // This has to be an ASSERT, because the next lines index enviados[0].
        ASSERT_EQ(enviados.size(), 1u) << c.nombre;
        EXPECT_EQ(enviados[0].name, c.nombre);
        EXPECT_EQ(enviados[0].values, c.valores) << c.nombre;
        // The integer and the decimal text are not interchangeable on the Java side.
        if (c.valores.isMap()) {
            // logoutFB must send 1234 as an integer, yet registrarGCM must send 987 as the text
            // "987"; comparing type() key by key pins that difference down.
            for (const auto& [clave, v] : c.valores.asMap()) {
                EXPECT_EQ(enviados[0].values.asMap().at(clave).type(), v.type()) << c.nombre << " " << clave;
            }
        }
    }
}

TEST_F(MensajesJavaTest, VibrationGoesOutOnlyWhileInGameVibrationIsOn) {
    EXPECT_FALSE(MensajesJava::vibrarSiActivado());  // missing reads off
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
    EXPECT_TRUE(MensajesJava::vibrarSiActivado());
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
    EXPECT_FALSE(MensajesJava::vibrarSiActivado());
    // Three calls were made and only the middle one found the setting on, so a single message is
    // expected.
    EXPECT_EQ(java.sent("vibrar"), 1u);
}

}  // namespace
