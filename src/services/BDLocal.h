#pragma once
// The game's local settings: typed values by key over the engine's settings store.
// Both key and value are stored enciphered (Utilidades::encriptar), so the store's file
// shows neither; every write reaches the file before the call returns. Nothing is kept
// in memory here, except when the deployment settings hold no valid settings key: then
// nothing is stored at all, and the run keeps its values in memory (logged once).
//
// Stored forms: booleans "true" / "false", integers "%d", texts as they are. A stored
// value that cannot be deciphered reads as missing; missing reads as false, -1 or "".
#include <functional>
#include <initializer_list>
#include <string>

class BDLocal {
public:
    // Key constants: the text of each is its own name.
    static const char* const BD_LOCAL_VALORES_INICIALES;
    static const char* const BD_LOCAL_ID_USUARIO;
    static const char* const BD_LOCAL_NOMBRE_USUARIO;
    static const char* const BD_LOCAL_MAIL_USUARIO;
    static const char* const BD_LOCAL_ID_FB;
    static const char* const BD_LOCAL_SOY_INVITADO;
    static const char* const BD_LOCAL_TOKEN;
    static const char* const BD_LOCAL_UID;
    static const char* const BD_LOCAL_PAIS;
    static const char* const BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA;
    static const char* const BD_LOCAL_MOSTRAR_PUBLICIDAD;
    static const char* const BD_LOCAL_PARTIDA_10;
    static const char* const BD_LOCAL_PARTIDA_SOLO;
    static const char* const BD_LOCAL_PARTIDA_SOLO_TEMP;
    static const char* const BD_LOCAL_ID_CHISTE;
    static const char* const BD_LOCAL_LOGROS_NUEVOS;
    static const char* const BD_LOCAL_ANIMACION_GANAR;
    static const char* const BD_LOCAL_FIN_TRAMPAS;
    static const char* const BD_LOCAL_AYUDA_MOSTRADA;
    static const char* const BD_LOCAL_ID_ROOM;
    static const char* const BD_LOCAL_SONIDO;
    static const char* const BD_LOCAL_VIBRACION_JUEGO;
    static const char* const BD_LOCAL_RECIBIR_NOTIS;
    static const char* const BD_LOCAL_NOTIS_SONIDO;
    static const char* const BD_LOCAL_NOTIS_VIBRACION;
    static const char* const BD_LOCAL_NOTIS_LUMINOSO;
    static const char* const BD_LOCAL_NOTIS_AGRUPAR;
    static const char* const BD_LOCAL_NOTIS_CAMPANA;
    static const char* const BD_LOCAL_JUEGO_TURNOS;
    static const char* const IDIOMA_PANEL;
    // Keys without the prefix, the same rule: each text is its own name.
    static const char* const PUNTUAR_APP;     // countdown to the rate prompt; -1: never again
    static const char* const ACTUALIZAR_APP;  // written by the first-run defaults, never read
    static const char* const HORA_B;          // Unix time at which the application last left
    static const char* const HAY_PETICION;    // the stored body of a re-sending request
    static const char* const AVISO_AMAZON;    // countdown to the store prompt
    // "DESCARGAR_JUEGO_<key>": the promoted game of that key was offered once.
    static std::string claveDescargarJuego(int key);

    // The texts "false" and "0" read false, every other stored text true; missing false.
    static bool getBoolForKey(const char* key);
    static void setTrueForKey(const char* key);
    static void setFalseForKey(const char* key);

    // The leading decimal integer of the stored text (leading blanks and one sign allowed;
    // no digits gives 0; out of the 32-bit range gives the nearest end); missing -1.
    static int getIntForKey(const char* key);
    static void setIntForKey(const char* key, int value);

    // The stored text; missing "".
    static std::string getStringForKey(const char* key);
    static void setStringForKey(const char* key, const char* value);
    static void setStringForKey(const char* key, const std::string& value);

    // Show-once test: true the first time for a key (and marks it), false afterwards,
    // across restarts, until the store is deleted.
    static bool mostrarYGuardar(const char* key);

    // The full-screen advertising counter (BD_LOCAL_MOSTRAR_PUBLICIDAD).
    static void actualizarPubliCompleta();  // current value + 1 (a missing -1 becomes 0)
    static void resetearPubliCompleta();    // 1
    static int obtenerPubliCompleta();      // -1 when missing

    // Which caller writes the first-run defaults: start-up writes every default; the
    // entry screen leaves out BD_LOCAL_JUEGO_TURNOS and BD_LOCAL_SOY_INVITADO.
    enum class FormaValoresIniciales { Arranque, Entrada };
    // When BD_LOCAL_VALORES_INICIALES reads false, writes the first-run defaults and
    // answers true. The flag itself is written last, so a run killed half-way through
    // writes them all again next time.
    static bool escribirValoresInicialesSiFaltan(FormaValoresIniciales forma);

    // Whether a stored value is present and deciphers (a damaged one counts as absent).
    static bool hayValor(const char* key);

    // Log-out: forgets every stored value but those of the keys in `conservar` (the
    // device's own), through the store itself, so they are gone from memory at once and
    // from the file with them. Answers whether the file now holds the kept values and
    // nothing else (false, and logged, when it could not be deleted or written again).
    static bool borrarTodoSalvo(std::initializer_list<const char*> conservar);

    // Tests: called with the key in the clear before each write reaches the store.
    using ObservadorEscritura = std::function<void(const std::string& key)>;
    static void observarEscrituras(ObservadorEscritura observador);
    // Tests: forgets the values a run without a valid settings key kept in memory, and
    // that it said so.
    static void olvidarValoresEnMemoria();

private:
    static bool leer(const char* key, std::string& texto);
    static bool escribir(const char* key, const std::string& texto);
};
