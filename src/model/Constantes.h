#pragma once
// The game's constants: the "accion" names of the server requests, build flags, the
// switches the server may change during a run, and the addresses the game talks to or
// opens (deployment settings, read from Despliegue, never written here).
#include <string>

class Constantes {
public:
    // --- "accion" texts of the requests. Several differ from their constant's name. ---
    static const char* const ACCION_LOGIN;
    static const char* const ACCION_LOGINFB;
    static const char* const ACCION_ALTA_INVITADO;
    static const char* const ACCION_ALTA_USUARIO_SIN_CORREO;
    static const char* const ACCION_RECUPERAR_CONTRASENA_CORREO;
    static const char* const ACCION_MODIFICAR_NOMBREUSUARIO;
    static const char* const ACCION_MODIFICAR_CLAVE;
    static const char* const ACCION_GUARDAR_ID_FB;
    static const char* const ACCION_OBTENER_ESTADIS;
    static const char* const ACCION_OBTENER_LOGROS;
    static const char* const ACCION_OBTENER_ESTADIS_TOP_DUELOS;
    static const char* const ACCION_OBTENER_ESTADIS_TOP_GANADAS;
    static const char* const ACCION_OBTENER_ESTADIS_TOP_PANELES;
    static const char* const ACCION_OBTENER_ESTADIS_TOP_PORCENTAJE;
    static const char* const ACCION_OBTENER_ESTADIS_TOP_PUNTOS;
    static const char* const ACCION_OBTENER_ESTADIS_TOP_SOLO;
    static const char* const ACCION_OBTENER_ESTADIS_AMIGOS_GAN_PER;
    static const char* const ACCION_LISTAR_AMIGOS;
    static const char* const ACCION_LISTAR_AMIGOS_BRENQUIDOS;
    static const char* const ACCION_BUSCAR_POSIBLES_AMIGOS;
    static const char* const ACCION_NUEVO_AMIGO;
    static const char* const ACCION_ELIMINAR_AMIGO;
    static const char* const ACCION_NOTIFICACION_TR;
    static const char* const ACCION_PARTIDA_NOMBREFB;
    static const char* const ACCION_AVISO_GLOPTERA;
    static const char* const ACCION_PREGUNTAS;
    static const char* const ACCION_PREGUNTAS_SOLO;
    static const char* const ACCION_MANDAR_ESTADIS;
    static const char* const ACCION_ORDEN_PUBLICIDAD;

    // Declared for the server's protocol; no screen sends them.
    static const char* const ACCION_NUEVO_ENEMIGO;
    static const char* const ACCION_ELIMINAR_ENEMIGO;
    static const char* const ACCION_DATOS_PRINCIPAL;
    static const char* const ACCION_TERMINAR_PARTIDA;
    static const char* const ACCION_ELIMINAR_PARTIDA;
    static const char* const ACCION_ELIMINAR_PARTIDA_ALEATORIA;
    static const char* const ACCION_RECHAZAR_PARTIDA;
    static const char* const ACCION_ACEPTAR_PARTIDA;
    static const char* const ACCION_PARTIDA_ALEATORIA;
    static const char* const ACCION_PARTIDA_CON_USUARIO_FB;
    static const char* const ACCION_PARTIDA_USUARIO;
    static const char* const ACCION_PARTIDA_REVANCHA;
    static const char* const ACCION_PARTIDA_FIN;
    static const char* const ACCION_LISTAR_ENEMIGOS;
    static const char* const ACCION_TOMA_JUGADA;
    static const char* const ACCION_LISTADO_PARTIDAS_TERMINADAS_UNICO;
    static const char* const ACCION_ELIMINAR_PARTIDAS_TERMINADAS;
    static const char* const ACCION_INFO_PARTIDA;
    static const char* const ACCION_MOSTRAR_CHAT_NUEVO;
    static const char* const ACCION_GUARDAR_CHAT_NUEVO;
    static const char* const ACCION_MODIFICAR_MAIL;
    static const char* const ACCION_OBTENER_ESTADIS_JUGAR_SOLO;
    static const char* const ACCION_TOKEN;
    static const char* const ACCION_DING;
    static const char* const ACCION_ME_MOLESTA;

    // --- fixed values ---
    static const char* const VERSION_JUEGO;  // sent as "version"
    static constexpr int TIEMPO_AUTOMATA = 20; // seconds before the bot opponent (plus 0 to 9)

    // --- build flags: false in the shipped builds. They are variables, not constants, so
    // that the ordinary build can show and test the store build's screens and the trial
    // rules; nothing in the game writes them. ---
    static bool SOY_AMAZON;  // the Amazon-store build: solo mode, its own ranking and settings rows
    static bool PRUEBAS;     // shortened matches for trials: one life, an early bot that always passes

    // --- switches changed during a run ---
    static bool USAR_AUTOMATA;            // the bot opponent is allowed (server's "automata")
    static std::string ORDEN_PUBLICIDAD;  // order of the full-screen advertising networks
    static bool LOGANDO_FB;               // a Facebook log-in is under way
    // Puts the build flags and the switches back to their start values (tests).
    static void reiniciar();

    // --- deployment settings ---
    static const std::string& SERVER();           // game server endpoint (https)
    static const std::string& SERVER_GLOPTERA();  // the player-network notice endpoint
    static const std::string& URL_MARKET_ANDROID();
    static const std::string& URL_MARKET_AMAZON();
    static const std::string& URL_FACEBOOK();
    static const std::string& URL_TWITTER();
};
