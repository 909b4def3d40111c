#pragma once
// What the ways into an account (guest, Facebook, log-in, new account) share once the
// server has accepted: the answer must carry an account before the game stores it, and
// what the game stores of its own comes from the request as it was sent.
#include <functional>
#include <string>

#include "services/HacerPeticion.h"

namespace eng {
class HttpResponse;
}
class Alertas;
class BaseBean;

class Cuenta {
public:
    // The alert of an accepted answer that carries no account.
    static constexpr const char* ERROR_SIN_CUENTA = "error_servidor";
    // What every account request sends as "os".
    static constexpr const char* SISTEMA = "android";

    // Whether an accepted answer carries an account: its own "idUsuario" of 1 or more
    // (an absent one would read as the stored id) and a non-empty "token". Storing
    // anything less would leave the player on the main screen without an account. Logs
    // what is missing.
    static bool respuestaConCuenta(const BaseBean& respuesta);

    // The start of the handler of an account request, on `pantalla`. With `reenvio` (the
    // handler itself) a request that got no answer (no connection, a time-out) is sent
    // again, its first body, up to 20 times, the spinner staying up; without it a failure
    // is final. Any answer of the server ends the request at once, a refusal or an
    // unreadable one too: sending a wrong password again cannot make it right, and a
    // creation sent again would only find its own account. True, with the spinner
    // hidden, for an accepted answer that carries an account (in `respuesta`); false
    // when it sent again, or when it failed: the spinner goes and `alerta` gets the text
    // key to show (the answer's message, or ERROR_SIN_CUENTA).
    using Alerta = std::function<void(const std::string& clave)>;
    static bool recibirCuenta(Alertas& pantalla, eng::HttpResponse* response, BaseBean& respuesta,
                              const HacerPeticion::Manejador& reenvio, const Alerta& alerta);

    // Whether a request got no answer from the server: no response, or an exchange the
    // client reports as failed (no connection, a time-out). Only such a request may be
    // sent again.
    static bool sinRespuesta(const eng::HttpResponse* response);

    // Reads the body the answered request was sent with into `enviado` (nothing when the
    // response has no request or the body is not a JSON object).
    static void leerEnviado(eng::HttpResponse* response, BaseBean& enviado);

    // The text of `clave` in `respuesta` when it holds a non-empty one, else the same in
    // `enviado` (what the player sent stands for what the server did not answer).
    static std::string textoDe(const BaseBean& respuesta, const BaseBean& enviado, const char* clave);
};
