/*
 * Gives the static members their storage and values. The action names are pointers to literals
 * that are never reassigned, while the switches are plain variables whose start values come from
 * one set of constants in the unnamed namespace, used both by their definitions and by
 * reiniciar(). The address getters hold nothing here and ask Despliegue on each call. The switches
 * carry no lock, so code sharing them between threads has to arrange its own order.
 */
#include "model/Constantes.h"

#include "services/Despliegue.h"

// Both the characters and the pointer are const, and the literals live as long as the program, so
// a caller may keep the pointer without copying. Compare the characters, not the addresses: an
// equal text read from a JSON document sits elsewhere.
const char* const Constantes::ACCION_LOGIN = "login";
const char* const Constantes::ACCION_LOGINFB = "login_fb";
const char* const Constantes::ACCION_ALTA_INVITADO = "crear_invitado";
const char* const Constantes::ACCION_ALTA_USUARIO_SIN_CORREO = "crear_usuario_sin_correo";
const char* const Constantes::ACCION_RECUPERAR_CONTRASENA_CORREO = "recuperar_contrasena_con_correo";
const char* const Constantes::ACCION_MODIFICAR_NOMBREUSUARIO = "modificar_nombreusuario_con_clave";
const char* const Constantes::ACCION_MODIFICAR_CLAVE = "modificar_clave_con_clave";
const char* const Constantes::ACCION_GUARDAR_ID_FB = "guardar_id_fb";
const char* const Constantes::ACCION_OBTENER_ESTADIS = "obtener_estadis_totales";
const char* const Constantes::ACCION_OBTENER_LOGROS = "obtener_logros";
// The two "top" names are crossed on purpose: the server's actions are named this way.
const char* const Constantes::ACCION_OBTENER_ESTADIS_TOP_DUELOS = "obtener_estadis_top_ganadas";
const char* const Constantes::ACCION_OBTENER_ESTADIS_TOP_GANADAS = "obtener_estadis_top_partidas";
const char* const Constantes::ACCION_OBTENER_ESTADIS_TOP_PANELES = "obtener_estadis_top_paneles";
const char* const Constantes::ACCION_OBTENER_ESTADIS_TOP_PORCENTAJE = "obtener_estadis_top_porcentaje";
const char* const Constantes::ACCION_OBTENER_ESTADIS_TOP_PUNTOS = "obtener_estadis_top_puntos";
const char* const Constantes::ACCION_OBTENER_ESTADIS_TOP_SOLO = "obtener_estadis_top_solo";
const char* const Constantes::ACCION_OBTENER_ESTADIS_AMIGOS_GAN_PER = "obtener_estadis_ganadas_perdidas_amigos";
const char* const Constantes::ACCION_LISTAR_AMIGOS = "listar_amigos";
// The text sent says gloptera where the constant's name does not, so search for the text when
// following a request.
const char* const Constantes::ACCION_LISTAR_AMIGOS_BRENQUIDOS = "listar_amigos_gloptera";
const char* const Constantes::ACCION_BUSCAR_POSIBLES_AMIGOS = "buscar_posibles_amigos";
const char* const Constantes::ACCION_NUEVO_AMIGO = "nuevo_amigo";
const char* const Constantes::ACCION_ELIMINAR_AMIGO = "eliminar_amigo";
const char* const Constantes::ACCION_NOTIFICACION_TR = "aviso_partida_tiempo_real";
const char* const Constantes::ACCION_PARTIDA_NOMBREFB = "partida_nombrefb";
const char* const Constantes::ACCION_AVISO_GLOPTERA = "avisar_gloptera_ahora";
const char* const Constantes::ACCION_PREGUNTAS = "dame_pregunta";
const char* const Constantes::ACCION_PREGUNTAS_SOLO = "dame_pregunta_solo";
// Changing a letter here changes the request itself; Estadis documents its upload under this same
// spelling.
const char* const Constantes::ACCION_MANDAR_ESTADIS = "mandar_estaditicas";
const char* const Constantes::ACCION_ORDEN_PUBLICIDAD = "orden_publicidad";

const char* const Constantes::ACCION_NUEVO_ENEMIGO = "nuevo_enemigo";
const char* const Constantes::ACCION_ELIMINAR_ENEMIGO = "eliminar_enemigo";
const char* const Constantes::ACCION_DATOS_PRINCIPAL = "datos_principal";
const char* const Constantes::ACCION_TERMINAR_PARTIDA = "terminar_partida";
const char* const Constantes::ACCION_ELIMINAR_PARTIDA = "eliminar_partida";
const char* const Constantes::ACCION_ELIMINAR_PARTIDA_ALEATORIA = "eliminar_partida_aleatoria";
const char* const Constantes::ACCION_RECHAZAR_PARTIDA = "rechazar_partida";
const char* const Constantes::ACCION_ACEPTAR_PARTIDA = "aceptar_partida";
const char* const Constantes::ACCION_PARTIDA_ALEATORIA = "partida_aleatoria";
const char* const Constantes::ACCION_PARTIDA_CON_USUARIO_FB = "partida_con_usuario_fb";
const char* const Constantes::ACCION_PARTIDA_USUARIO = "partida_usuario";
const char* const Constantes::ACCION_PARTIDA_REVANCHA = "partida_revancha";
const char* const Constantes::ACCION_PARTIDA_FIN = "partida_fin";
const char* const Constantes::ACCION_LISTAR_ENEMIGOS = "listar_enemigos";
const char* const Constantes::ACCION_TOMA_JUGADA = "toma_jugada";
const char* const Constantes::ACCION_LISTADO_PARTIDAS_TERMINADAS_UNICO = "listado_partidas_terminadas_unico";
const char* const Constantes::ACCION_ELIMINAR_PARTIDAS_TERMINADAS = "eliminar_partidas_terminadas";
const char* const Constantes::ACCION_INFO_PARTIDA = "info_partida";
const char* const Constantes::ACCION_MOSTRAR_CHAT_NUEVO = "mostrar_chat_nuevo";
const char* const Constantes::ACCION_GUARDAR_CHAT_NUEVO = "guardar_chat_nuevo";
const char* const Constantes::ACCION_MODIFICAR_MAIL = "modificar_mail";
const char* const Constantes::ACCION_OBTENER_ESTADIS_JUGAR_SOLO = "obtener_estadis_jugar_solo";
const char* const Constantes::ACCION_TOKEN = "accion_token";
const char* const Constantes::ACCION_DING = "ding";
const char* const Constantes::ACCION_ME_MOLESTA = "me_molesta";

const char* const Constantes::VERSION_JUEGO = "1";

namespace {

// The shipped start value of every switch; reiniciar() puts them back.
constexpr bool kSoyAmazon = false;
constexpr bool kPruebas = false;
// Starts true, unlike the other flags: the bot is allowed until USAR_AUTOMATA is assigned.
constexpr bool kUsarAutomata = true;
// A character pointer can be constexpr here; the std::string that takes it copies the characters,
// so later changes to ORDEN_PUBLICIDAD never reach this start value.
constexpr const char* kOrdenPublicidad = "1,2";
constexpr bool kLogandoFB = false;

}  // namespace

bool Constantes::SOY_AMAZON = kSoyAmazon;
bool Constantes::PRUEBAS = kPruebas;
bool Constantes::USAR_AUTOMATA = kUsarAutomata;
// Unlike the bool switches, which are constant-initialised, this string may be built at run time
// during start-up, so a static initialiser in another source file must not read it.
std::string Constantes::ORDEN_PUBLICIDAD = kOrdenPublicidad;
bool Constantes::LOGANDO_FB = kLogandoFB;

// Restores the five variables defined above. A new switch needs a line here as well as its
// definition, or a value set by one test would carry over to the next.
void Constantes::reiniciar() {
    SOY_AMAZON = kSoyAmazon;
    PRUEBAS = kPruebas;
    USAR_AUTOMATA = kUsarAutomata;
    ORDEN_PUBLICIDAD = kOrdenPublicidad;
    LOGANDO_FB = kLogandoFB;
}

const std::string& Constantes::SERVER() { return Despliegue::servidor(); }
const std::string& Constantes::SERVER_GLOPTERA() { return Despliegue::servidorGloptera(); }
// Neither market getter looks at SOY_AMAZON; choosing between the two addresses is left to the
// caller.
const std::string& Constantes::URL_MARKET_ANDROID() { return Despliegue::urlMarketAndroid(); }
const std::string& Constantes::URL_MARKET_AMAZON() { return Despliegue::urlMarketAmazon(); }
const std::string& Constantes::URL_FACEBOOK() { return Despliegue::urlFacebook(); }
const std::string& Constantes::URL_TWITTER() { return Despliegue::urlTwitter(); }
