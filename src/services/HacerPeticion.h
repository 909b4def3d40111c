#pragma once
// Sending a request body to the game server (or to the player-network notice endpoint)
// with a response handler, and sending it again after a failed answer.
//
//   Usuario pide;
//   pide.setString("accion", Constantes::ACCION_LOGIN);
//   HacerPeticion::peticion(pide.serialize(), {this, &PantallaLogin::recibirLogin});
//
// A handler bound to a screen carries the screen's lifetime guard: its answer is dropped
// if the screen is gone by then. An empty handler sends the request and drops the answer.
// Whatever a handler lets escape is logged with the request's action and goes no further.
#include <rapidjson/fwd.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "eng/http_client.h"

class HacerPeticion {
public:
    class Manejador {
    public:
        Manejador() = default;
        Manejador(std::nullptr_t) {}  // nobody reads the answer
        // A member function of a screen (any engine object); runs only while it lives.
        template <class T>
        Manejador(T* pantalla, void (T::*metodo)(eng::HttpClient*, eng::HttpResponse*))
            : funcion_([pantalla, metodo](eng::HttpClient* c, eng::HttpResponse* r) { (pantalla->*metodo)(c, r); }),
              propietario_(pantalla->lifetime()) {}
        // Any callable; with a guard it runs only while the guard's object lives.
        template <class F, class = std::enable_if_t<!std::is_same<std::decay_t<F>, Manejador>::value &&
                                                    !std::is_same<std::decay_t<F>, std::nullptr_t>::value>>
        Manejador(F funcion, std::weak_ptr<void> propietario = std::weak_ptr<void>())
            : funcion_(std::move(funcion)), propietario_(std::move(propietario)) {}

        explicit operator bool() const { return static_cast<bool>(funcion_); }
        const eng::HttpRequest::Callback& funcion() const { return funcion_; }
        const std::weak_ptr<void>& propietario() const { return propietario_; }

    private:
        eng::HttpRequest::Callback funcion_;
        std::weak_ptr<void> propietario_;
    };

    // Time-outs of every request to the game server, in seconds, set on each request (the
    // shared client's settings are left alone: pictures use time-outs of their own).
    static constexpr double TIEMPO_CONEXION = 20;
    static constexpr double TIEMPO_LECTURA = 30;

    // Posts the body to Constantes::SERVER() with the handler (connect 20 s, read 30 s).
    // Logs "enviamos al servidor %s" with the secrets left out. The body is read once,
    // for the log, the request's tag (its "accion") and the check that its token may
    // travel.
    static void peticion(const std::string& body, const Manejador& manejador);
    // The same to Constantes::SERVER_GLOPTERA().
    static void peticionGloptera(const std::string& body, const Manejador& manejador);

    // --- sending again ---
    // A screen re-sends a failed request from its handler's catch block under one of
    // four rules of counting:
    enum class Familia {
        RECONSTRUIR_20,  // before = n; n + 1; re-send while before < 20 (20 re-sends)
        GUARDADA_20,     // the same count, the failed body sent again
        GUARDADA_10,     // while n < 20: n + 2 and re-send (10 re-sends); then n + 1, give up
        RECONSTRUIR_21,  // while n < 21: n + 1 and re-send (21 re-sends); then unchanged
    };
    // Applies the family's rule to a counter after a failed answer; true when another
    // send is due.
    static bool contarFallo(Familia familia, int& intentos);

    // A re-send is never sent at once: the n-th re-send of a request (n from 1) waits
    // esperaReenvio(n) seconds of game time, a delay that doubles from ESPERA_PRIMER_REENVIO
    // up to ESPERA_MAXIMA_REENVIO. So a network blip of a few seconds never uses up a
    // family's count, and a server that refuses at once is not hammered. The wait runs on
    // the director's clock (paused in the background); a re-send whose handler's owner has
    // gone meanwhile is not sent at all.
    static constexpr double ESPERA_PRIMER_REENVIO = 0.25;
    static constexpr double ESPERA_MAXIMA_REENVIO = 4;
    static double esperaReenvio(int reenvio);
    // Which re-send (from 1) a counter stands for after contarFallo said one is due: the
    // stored-up-to-10 family counts two a re-send.
    static int numeroDeReenvio(Familia familia, int intentos);
    // How many re-sends are waiting for their time now (the test kit settles them).
    static std::size_t reenviosEnEspera();

    // The count of re-sends is the request's own: it travels with the request
    // (HttpRequest::attempts(), 0 on a first send) and each re-send carries it on, so two
    // requests in flight from one screen never share a body or a count.
    //
    // Re-sends the body of the failed request itself (never another request's), with its
    // common fields rebuilt when it goes, so that a token renewed meanwhile is used. Answers
    // whether a re-send is due (it goes after its wait); false (give up) also when there is
    // no failed request to read.
    static bool reenviar(eng::HttpResponse* fallida, Familia familia, const Manejador& manejador);
    // The same with a body rebuilt by the screen (the "rebuild" families): `reconstruir`
    // runs at once, only when another send is due, and answers the new body, which goes
    // after the wait.
    static bool reenviar(eng::HttpResponse* fallida, Familia familia, const std::function<std::string()>& reconstruir,
                         const Manejador& manejador);

    // Whether a body may go to a url: a body carrying the session token only travels
    // over https (or to this machine, for the test kit's server).
    static bool puedeViajar(const std::string& url, const std::string& body);

private:
    // The one place an answer reaches its handler: whatever the handler lets escape is
    // logged with the request's action and goes no further, so no answer ends the game.
    // Nothing is shown for it: what the player sees is the handler's own failure path.
    static eng::HttpRequest::Callback protegido(eng::HttpRequest::Callback manejador);

    static void enviar(const std::string& url, const std::string& body, const Manejador& manejador, int intentos);
    // `leido`: the body already read (null when it is not JSON).
    static void enviar(const std::string& url, const std::string& body, const rapidjson::Value* leido,
                       const Manejador& manejador, int intentos);
    static bool puedeViajar(const std::string& url, const rapidjson::Value* leido);
    // The count the next send of a failed request carries; false when none is due.
    static bool siguienteIntento(eng::HttpResponse* fallida, Familia familia, int& intentos);
    // Runs `envio` after the wait of that re-send, unless the handler's owner is gone by then.
    static void enviarTrasEspera(Familia familia, int intentos, const Manejador& manejador,
                                 std::function<void()> envio);
};
