#pragma once
// The "mensaje" texts the server answers with: each is a text key of the game's language
// tables, so the game shows it in the player's language.
#include <array>

namespace gameserver::messages {

constexpr const char* OLD_TOKEN = "old_token";                 // no valid session
constexpr const char* UNKNOWN_REQUEST = "accion_no_prevista";  // malformed, unknown or oversized
constexpr const char* SERVER_ERROR = "error_servidor";         // storage failure
constexpr const char* NO_SUCH_USER = "usuario_no_existe";
constexpr const char* WRONG_PASSWORD = "clave_incorrecta";
constexpr const char* NAME_TAKEN = "usuario_existe";
constexpr const char* MAIL_TAKEN = "mail_existe";
constexpr const char* NO_SUCH_MAIL = "mail_no_existe";
constexpr const char* OLD_VERSION = "version_antigua";
constexpr const char* ALREADY_FRIEND = "amigo_existe";
constexpr const char* EMPTY_FIELDS = "error_campos";
constexpr const char* BAD_NAME = "error_usuario_corto_largo";
// Past a bound of limits.h on what one address or account may make in a while.
constexpr const char* TOO_MANY_REQUESTS = "demasiadas_peticiones";
// Log-ins of that name or from that address failed too often: wait.
constexpr const char* TOO_MANY_ATTEMPTS = "demasiados_intentos";
// A Facebook id cannot be proven here: the Facebook actions are off.
constexpr const char* FACEBOOK_UNVERIFIED = "fb_sin_verificar";

// Every message above (the tests check each against both language tables).
constexpr std::array<const char*, 15> ALL = {
    OLD_TOKEN,   UNKNOWN_REQUEST, SERVER_ERROR, NO_SUCH_USER,      WRONG_PASSWORD,    NAME_TAKEN,         MAIL_TAKEN,
    NO_SUCH_MAIL, OLD_VERSION,    ALREADY_FRIEND, EMPTY_FIELDS,    BAD_NAME,          TOO_MANY_REQUESTS, TOO_MANY_ATTEMPTS,
    FACEBOOK_UNVERIFIED};

}  // namespace gameserver::messages
