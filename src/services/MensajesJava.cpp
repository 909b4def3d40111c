/*
 * Turns each call into one message for the Java layer: a message name from the class constants
 * and, for the messages with an argument, a map holding that argument under one key. The public
 * functions reach the bridge through the two local enviar overloads, directly or by way of another
 * public function. Nothing is remembered between calls; vibrarSiActivado alone consults a stored
 * setting before it sends.
 */
#include "services/MensajesJava.h"

#include "eng/value.h"
#include "platform/java_bridge.h"
#include "services/BDLocal.h"

namespace {

// A message without arguments still carries a value, a default-made one, so both overloads use the
// same two-argument send.
void enviar(const char* nombre) { platform::JavaBridge::send(nombre, eng::Value()); }

void enviar(const char* nombre, const char* clave, eng::Value valor) {
    eng::ValueMap valores;
    valores.emplace(clave, std::move(valor));
    platform::JavaBridge::send(nombre, eng::Value(std::move(valores)));
}

// Gives the preference functions their text form: grabarPrefsNotis(true) sends "1" under "notis",
// not a boolean.
const char* ceroUno(bool activo) { return activo ? "1" : "0"; }

}  // namespace

void MensajesJava::getUID() { enviar(GET_UID); }
void MensajesJava::mirarNotificacion() { enviar(MIRAR_NOTIFICACION); }
void MensajesJava::trackGoogleAnalytics(const std::string& evento) {
    enviar(TRACK_GOOGLE_ANALYTICS, "myId", eng::Value(evento));
}
void MensajesJava::ponerPublicidad() { enviar(PONER_PUBLICIDAD); }
void MensajesJava::bajarPublicidad() { enviar(BAJAR_PUBLICIDAD); }
void MensajesJava::quitarPublicidad() { enviar(QUITAR_PUBLICIDAD); }
void MensajesJava::ponerVisibleBanner() { enviar(PONER_VISIBLE_BANNER); }
void MensajesJava::cargarPublicidadCompleta(const std::string& ordenPublicidad) {
    enviar(CARGAR_PUBLICIDAD_COMPLETA, "ordenPublicidad", eng::Value(ordenPublicidad));
}
void MensajesJava::mostrarPublicidadCompleta(const std::string& ordenPublicidad) {
    enviar(MOSTRAR_PUBLICIDAD_COMPLETA, "ordenPublicidad", eng::Value(ordenPublicidad));
}
void MensajesJava::loginFB() { enviar(LOGIN_FB); }
// The id travels as an integer here, while registrarGCM sends the same key as text, so the two
// calls are not interchangeable for a receiver that checks the type.
void MensajesJava::logoutFB(int idUsuario) { enviar(LOGOUT_FB, "idUsuario", eng::Value(idUsuario)); }
void MensajesJava::amigosFB() { enviar(AMIGOS_FB); }
void MensajesJava::compartirFBcaptura(const std::string& texto) {
    enviar(COMPARTIR_FB_CAPTURA, "texto", eng::Value(texto));
}
void MensajesJava::vibrar() { enviar(VIBRAR); }
bool MensajesJava::vibrarSiActivado() {
    // Read again at each call, so a changed setting counts from the next vibration on.
    if (!BDLocal::getBoolForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO)) return false;
    vibrar();
    return true;
}
void MensajesJava::quitarNotificaciones() { enviar(QUITAR_NOTIFICACIONES); }
void MensajesJava::registrarGCM(int idUsuario) {
    enviar(REGISTRAR_GCM, "idUsuario", eng::Value(std::to_string(idUsuario)));
}
void MensajesJava::grabarPrefsNotis(bool activo) { enviar(GRABAR_PREFS_NOTIS, "notis", eng::Value(ceroUno(activo))); }
void MensajesJava::grabarPrefsSonido(bool activo) {
    enviar(GRABAR_PREFS_SONIDO, "sonido", eng::Value(ceroUno(activo)));
}
void MensajesJava::grabarPrefsVibracion(bool activo) {
    enviar(GRABAR_PREFS_VIBRACION, "vibracion", eng::Value(ceroUno(activo)));
}
void MensajesJava::grabarPrefsLuminoso(bool activo) {
    enviar(GRABAR_PREFS_LUMINOSO, "luminoso", eng::Value(ceroUno(activo)));
}
void MensajesJava::grabarPrefsAgrupar(bool activo) {
    enviar(GRABAR_PREFS_AGRUPAR, "agrupar", eng::Value(ceroUno(activo)));
}
void MensajesJava::seleccionarTono() { enviar(SELECCIONAR_TONO); }
