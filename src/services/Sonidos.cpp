/*
 * Plays effect files through the audio engine; the named functions each hand a fixed path to
 * sonar, which looks at the sound setting first.
 */
#include "services/Sonidos.h"

#include "eng/audio.h"
#include "services/BDLocal.h"

// No function here assigns it again, as sonar drops the id of each effect.
int Sonidos::audioId = eng::AudioEngine::INVALID_AUDIO_ID;

bool Sonidos::sonar(const char* fichero) {
    if (!BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SONIDO)) return false;
    // The id is not kept: nothing stops or changes an effect once it plays.
    eng::AudioEngine::play2d(fichero, false, 1.0f);
    return true;
}

// The named effects ignore sonar's answer; call sonar directly where it matters.
void Sonidos::sonarAcierto() { sonar("sonido/acierto.mp3"); }
void Sonidos::sonarFallo() { sonar("sonido/fallo.mp3"); }
void Sonidos::sonarPartidaGanada() { sonar("sonido/panel_ganado.mp3"); }
void Sonidos::sonarPartidaPerdida() { sonar("sonido/panel_perdido.mp3"); }
void Sonidos::sonarPartida10Ganada() { sonar("sonido/partida_10_ganada.mp3"); }
void Sonidos::sonarItemOpoJugar() { sonar("sonido/item_opo_jugar.mp3"); }
void Sonidos::sonarLogroNuevo() { sonar("sonido/logro_nuevo.mp3"); }
void Sonidos::sonarAnimTiempo() { sonar("sonido/firework_rocket_launch.mp3"); }
