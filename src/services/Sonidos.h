#pragma once
// The game's sound effects. Each plays its file once, without loop, at full volume, when
// the player's sound setting (BDLocal::BD_LOCAL_SONIDO) is on at the moment of the call,
// and does nothing when it is off.
class Sonidos {
public:
    // The engine's invalid sound id, for the whole run: volume changes addressed to it
    // reach no sound.
    static int audioId;

    static void sonarAcierto();          // "sonido/acierto.mp3"
    static void sonarFallo();            // "sonido/fallo.mp3"
    static void sonarPartidaGanada();    // "sonido/panel_ganado.mp3"
    static void sonarPartidaPerdida();   // "sonido/panel_perdido.mp3"
    static void sonarPartida10Ganada();  // "sonido/partida_10_ganada.mp3"
    static void sonarItemOpoJugar();     // "sonido/item_opo_jugar.mp3"
    static void sonarLogroNuevo();       // "sonido/logro_nuevo.mp3"
    static void sonarAnimTiempo();       // "sonido/firework_rocket_launch.mp3"

    // Plays a file as the effects above do (only with sound on); answers whether it played.
    static bool sonar(const char* fichero);
};
