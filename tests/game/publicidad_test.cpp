// The advertising bridge: one message without values per banner operation.
#include <gtest/gtest.h>

#include "services/PublicidadAdmob.h"
#include "utilidades_fixture.h"

// Runs each banner operation of PublicidadAdmob alone against an emptied Java message log and
// reads the single message it leaves, then checks the fixed advertising settings.
class PublicidadTest : public ServiciosTest {};

TEST_F(PublicidadTest, EachBannerOperationSendsItsMessageWithoutValues) {
    const std::pair<void (*)(), const char*> casos[] = {
        {&PublicidadAdmob::ponerPublicidadBanner, "ponerPublicidad"},
        {&PublicidadAdmob::bajarPublicidadBanner, "bajarPublicidad"},
        {&PublicidadAdmob::quitarPublicidadBanner, "quitarPublicidad"},
        {&PublicidadAdmob::ponerVisibleBanner, "ponerVisibleBanner"},
    };
    for (const auto& [operacion, mensaje] : casos) {
        // Without this the count of one below would include the messages of earlier operations.
        java.clear();
        operacion();
        std::vector<JavaLayerDouble::Message> enviados = java.messages();
        ASSERT_EQ(enviados.size(), 1u) << mensaje;
        EXPECT_EQ(enviados[0].name, mensaje);
        const eng::Value& v = enviados[0].values;
        // Having no values may show as a null value or as an empty map, and both are accepted.
        EXPECT_TRUE(v.isNull() || (v.isMap() && v.asMap().empty())) << mensaje;
    }
}

TEST_F(PublicidadTest, AdvertisingIsAlwaysOnWithThresholdZero) {
    EXPECT_FALSE(PublicidadAdmob::esAddFree());
    EXPECT_EQ(PublicidadAdmob::NUM_VECES_PUBLI, 0);
}
