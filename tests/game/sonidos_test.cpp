// Sound effects: each plays its own file once at full volume, only with sound on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eng/file_utils.h"

#include "services/Sonidos.h"
#include "utilidades_fixture.h"

namespace {

// Ties an effect to the file it must play; the function pointer lets the tests call the effects in
// a loop.
struct Efecto {
    void (*sonar)();
    const char* fichero;
};

// An effect added to Sonidos is covered by both the on and the off test once it has a row here.
const Efecto kEfectos[] = {
    {&Sonidos::sonarAcierto, "sonido/acierto.mp3"},
    {&Sonidos::sonarFallo, "sonido/fallo.mp3"},
    {&Sonidos::sonarPartidaGanada, "sonido/panel_ganado.mp3"},
    {&Sonidos::sonarPartidaPerdida, "sonido/panel_perdido.mp3"},
    {&Sonidos::sonarPartida10Ganada, "sonido/partida_10_ganada.mp3"},
    {&Sonidos::sonarItemOpoJugar, "sonido/item_opo_jugar.mp3"},
    {&Sonidos::sonarLogroNuevo, "sonido/logro_nuevo.mp3"},
    {&Sonidos::sonarAnimTiempo, "sonido/firework_rocket_launch.mp3"},
};

}  // namespace

class SonidosTest : public ServiciosTest {};

TEST_F(SonidosTest, WithSoundOnEachEffectPlaysItsFileOnceAtFullVolume) {
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    for (const Efecto& e : kEfectos) {
        // Forgets the previous effect, so the size of 1 and the element 0 below belong to this one
        // alone.
        eng::AudioEngine::reset();
        e.sonar();
        // Has to end the test on failure, since the next line reads element 0.
        ASSERT_EQ(eng::AudioEngine::played().size(), 1u) << e.fichero;
        const eng::AudioEngine::Played& p = eng::AudioEngine::played()[0];
        EXPECT_EQ(p.file, e.fichero);
        EXPECT_FALSE(p.loop) << e.fichero;
        EXPECT_EQ(p.volume, 1.0f) << e.fichero;
    }
}

TEST_F(SonidosTest, WithSoundOffOrNeverSetNothingPlays) {
    // The order matters: the first round stores "off", and clearing the store at its end leaves
    // the second round with no value at all. A missing setting must count as off.
    for (bool escribir : {true, false}) {
        if (escribir) BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SONIDO);
        for (const Efecto& e : kEfectos) e.sonar();
        EXPECT_TRUE(eng::AudioEngine::played().empty()) << (escribir ? "off" : "missing");
        eng::SettingsStore::instance().clearAndDeleteFile();
    }
}

// On, off, on gives two plays from three calls; a setting remembered from the first call would
// give three.
TEST_F(SonidosTest, TheSettingIsReadAtEachCall) {
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    Sonidos::sonarAcierto();
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SONIDO);
    Sonidos::sonarFallo();
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    Sonidos::sonarLogroNuevo();
    ASSERT_EQ(eng::AudioEngine::played().size(), 2u);
    EXPECT_EQ(eng::AudioEngine::played()[0].file, "sonido/acierto.mp3");
    EXPECT_EQ(eng::AudioEngine::played()[1].file, "sonido/logro_nuevo.mp3");
}

// Playing an effect does not put its id into audioId, which stays INVALID_AUDIO_ID. A volume
// change sent there returns false and leaves the playing sound at 1.0.
TEST_F(SonidosTest, TheToggleVolumeAddressedToTheKeptIdReachesNoSound) {
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    Sonidos::sonarAcierto();
    int id = eng::AudioEngine::played()[0].id;
    EXPECT_EQ(Sonidos::audioId, eng::AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(id, Sonidos::audioId);
    EXPECT_FALSE(eng::AudioEngine::setVolume(Sonidos::audioId, 0.0f));
    EXPECT_EQ(eng::AudioEngine::getVolume(id), 1.0f);
}

// Has no fixture, so it resets the engine itself at both ends. Volumes are held between 0 and 1:
// 3.0 becomes 1.0 and -1.0 becomes 0.0. The empty path is not recorded, so three calls leave two
// plays.
TEST(AudioEngineTest, RecordsPlaysClampsVolumesAndIgnoresUnknownIds) {
    eng::AudioEngine::reset();
    int a = eng::AudioEngine::play2d("a.mp3", true, 3.0f);
    int b = eng::AudioEngine::play2d("b.mp3", false, -1.0f);
    EXPECT_EQ(eng::AudioEngine::play2d(""), eng::AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(a, b);
    EXPECT_EQ(eng::AudioEngine::getVolume(a), 1.0f);
    EXPECT_EQ(eng::AudioEngine::getVolume(b), 0.0f);
    EXPECT_TRUE(eng::AudioEngine::setVolume(a, 0.6f));
    EXPECT_FLOAT_EQ(eng::AudioEngine::getVolume(a), 0.6f);
    // After a stop the id no longer takes a volume, yet the play stays in the record, which is why
    // timesPlayed still gives 1.
    eng::AudioEngine::stop(a);
    EXPECT_FALSE(eng::AudioEngine::isPlaying(a));
    EXPECT_FALSE(eng::AudioEngine::setVolume(a, 1.0f));
    EXPECT_EQ(eng::AudioEngine::getVolume(12345), -1.0f);
    EXPECT_EQ(eng::AudioEngine::timesPlayed("a.mp3"), 1u);
    ASSERT_EQ(eng::AudioEngine::played().size(), 2u);
    EXPECT_TRUE(eng::AudioEngine::played()[0].loop);
    eng::AudioEngine::reset();
    EXPECT_TRUE(eng::AudioEngine::played().empty());
}

// An output that writes down what it hears.
class OutputDeAudio : public eng::AudioOutput {
public:
    // A plain play reads "play 0 path 1.000000". With a loop and an empty path, the blank after
    // the id meets the one before "loop", hence the two blanks in the expected text below.
    void play(int id, const std::string& path, bool loop, float volume) override {
        oido.push_back("play " + std::to_string(id) + " " + path + (loop ? " loop " : " ") + std::to_string(volume));
    }
    void setVolume(int id, float volume) override {
        oido.push_back("volume " + std::to_string(id) + " " + std::to_string(volume));
    }
    void stop(int id) override { oido.push_back("stop " + std::to_string(id)); }
    void stopAll() override { oido.push_back("stop all"); }
    std::vector<std::string> oido;
};

TEST_F(SonidosTest, AnOutputHearsEachEffectAsThePackagesFile) {
    // Shared, so the test can still read oido after the engine has let go of the output.
    auto salida = std::make_shared<OutputDeAudio>();
    eng::AudioEngine::reset();
    eng::AudioEngine::setOutput(salida);
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_SONIDO);
    Sonidos::sonarAcierto();
    // A missing file still gets an id; the output hears an empty path and a volume already cut
    // from 2.0 to 1.0.
    const int otro = eng::AudioEngine::play2d("sonido/no_existe.mp3", true, 2.0f);
    eng::AudioEngine::setVolume(otro, -1.0f);
    eng::AudioEngine::setVolume(Sonidos::audioId, 0.6f);  // reaches no sound, nor the output
    eng::AudioEngine::stop(otro);
    eng::AudioEngine::stop(otro);  // stopped already: nothing more
    eng::AudioEngine::stopAll();
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SONIDO);
    Sonidos::sonarFallo();  // sound off: nothing
    // Detached before the checks, so that plays of later tests do not reach this output.
    eng::AudioEngine::setOutput(nullptr);

    const std::string paquete = eng::FileUtils::instance().fullPathForFilename("sonido/acierto.mp3");
    ASSERT_FALSE(paquete.empty()) << "the package has a sound for every effect";
    // Numbers are formatted with std::to_string as in OutputDeAudio, so the texts can match
    // exactly.
    const std::vector<std::string> esperado = {
        "play 0 " + paquete + " " + std::to_string(1.0f),
        "play 1  loop " + std::to_string(1.0f),  // no such file: no path
        "volume 1 " + std::to_string(0.0f),
        "stop 1",
        "stop all",
    };
    EXPECT_EQ(salida->oido, esperado);
}
