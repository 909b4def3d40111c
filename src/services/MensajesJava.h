#pragma once
// The game's messages to the application's Java layer, one function per message, with
// the names of the groups and answer callbacks the screens register for the answers.
// Every message goes through platform::JavaBridge; none of these waits for anything.
#include <string>

class MensajesJava {
public:
    // --- Message names ---
    static constexpr const char* GET_UID = "getUID";
    static constexpr const char* MIRAR_NOTIFICACION = "mirarNotificacion";
    static constexpr const char* TRACK_GOOGLE_ANALYTICS = "trackGoogleAnalytics";
    static constexpr const char* PONER_PUBLICIDAD = "ponerPublicidad";
    static constexpr const char* BAJAR_PUBLICIDAD = "bajarPublicidad";
    static constexpr const char* QUITAR_PUBLICIDAD = "quitarPublicidad";
    static constexpr const char* PONER_VISIBLE_BANNER = "ponerVisibleBanner";
    static constexpr const char* CARGAR_PUBLICIDAD_COMPLETA = "cargarPublicidadCompleta";
    static constexpr const char* MOSTRAR_PUBLICIDAD_COMPLETA = "mostrarPublicidadCompleta";
    static constexpr const char* LOGIN_FB = "loginFB";
    static constexpr const char* LOGOUT_FB = "logoutFB";
    static constexpr const char* AMIGOS_FB = "amigosFB";
    static constexpr const char* COMPARTIR_FB_CAPTURA = "compartirFBcaptura";
    static constexpr const char* VIBRAR = "vibrar";
    static constexpr const char* QUITAR_NOTIFICACIONES = "quitarNotificaciones";
    static constexpr const char* REGISTRAR_GCM = "registrarGCM";
    static constexpr const char* GRABAR_PREFS_NOTIS = "grabarPrefsNotis";
    static constexpr const char* GRABAR_PREFS_SONIDO = "grabarPrefsSonido";
    static constexpr const char* GRABAR_PREFS_VIBRACION = "grabarPrefsVibracion";
    static constexpr const char* GRABAR_PREFS_LUMINOSO = "grabarPrefsLuminoso";
    static constexpr const char* GRABAR_PREFS_AGRUPAR = "grabarPrefsAgrupar";
    static constexpr const char* SELECCIONAR_TONO = "seleccionarTono";

    // --- Answer groups ---
    static constexpr const char* GRUPO_SPLASH = "PantallaSplashSelectors";
    static constexpr const char* GRUPO_PUBLI = "PubliSelectors";
    static constexpr const char* GRUPO_ALERTAS_FB = "AlertasFBSelectors";
    static constexpr const char* GRUPO_ENTRADA = "PantallaEntradaSelectors";
    static constexpr const char* GRUPO_AMIGOS = "AmigosSelectors";
    static constexpr const char* GRUPO_COMPARTIR = "PantallaCompartir";
    // Groups that are only ever removed, never filled.
    static constexpr const char* GRUPO_REFRESCAR = "RefrescarSelector";
    static constexpr const char* GRUPO_PANTALLA_BASE = "PantallaBaseSelectors";
    static constexpr const char* GRUPO_PERMISO_FB = "tienePermisoFB";

    // --- Answer callbacks ---
    // "getUID" answers a map of "locale" and "UID" (texts).
    static constexpr const char* RESPUESTA_GET_UID = "getUID";
    static constexpr const char* CLAVE_LOCALE = "locale";
    static constexpr const char* CLAVE_UID = "UID";
    // "mirarNotificacion" answers with no values read.
    static constexpr const char* RESPUESTA_NOTIFICACION = "recibirNotificacion";
    // "mostrarPublicidadCompleta" answers one of these two.
    static constexpr const char* RESPUESTA_PUBLI_MOSTRADA = "resetearPubliCompleta";
    static constexpr const char* RESPUESTA_PUBLI_NO_CARGADA = "publicidadNoCargada";
    // "loginFB" answers one of these two; the first with "idFB", "nombre", "email" and an
    // optional "idFBBrenquidos" (texts).
    static constexpr const char* RESPUESTA_LOGIN_FB = "loginFBCompleto";
    static constexpr const char* RESPUESTA_LOGIN_FB_ERROR = "loginFBError";
    // "amigosFB" answers "amigos", a list of maps of "id", "name", "picture"; no values
    // means not logged in.
    static constexpr const char* RESPUESTA_AMIGOS_FB = "getAmigosFB";
    // "compartirFBcaptura" answers "resul" (integer, non-zero = shared); no values means
    // not logged in.
    static constexpr const char* RESPUESTA_COMPARTIDO = "compartidoCorrecto";
    // The screenshot the Java layer shares, saved first in the writable folder.
    static constexpr const char* FICHERO_CAPTURA = "plovinca_screenshot.png";

    // --- Messages ---
    static void getUID();
    static void mirarNotificacion();
    static void trackGoogleAnalytics(const std::string& evento);  // "myId"
    static void ponerPublicidad();
    static void bajarPublicidad();
    static void quitarPublicidad();
    static void ponerVisibleBanner();
    static void cargarPublicidadCompleta(const std::string& ordenPublicidad);   // "ordenPublicidad"
    static void mostrarPublicidadCompleta(const std::string& ordenPublicidad);  // "ordenPublicidad"
    static void loginFB();
    static void logoutFB(int idUsuario);  // "idUsuario" as an integer
    static void amigosFB();
    static void compartirFBcaptura(const std::string& texto);  // "texto"
    static void vibrar();
    // "vibrar" only while in-game vibration (BDLocal::BD_LOCAL_VIBRACION_JUEGO) is on;
    // answers whether it was sent.
    static bool vibrarSiActivado();
    static void quitarNotificaciones();
    static void registrarGCM(int idUsuario);  // "idUsuario" as decimal text
    // Notification preferences: "0" or "1" under "notis", "sonido", "vibracion",
    // "luminoso", "agrupar".
    static void grabarPrefsNotis(bool activo);
    static void grabarPrefsSonido(bool activo);
    static void grabarPrefsVibracion(bool activo);
    static void grabarPrefsLuminoso(bool activo);
    static void grabarPrefsAgrupar(bool activo);
    static void seleccionarTono();
};
