#pragma once
// Where a player without an account begins: log in with Facebook, create an account,
// enter as a guest or log in with a user name and password. The guest and Facebook ways
// end here, on the main screen; the other two open their own screens. The back key ends
// the application.
//
// The screen is also where a log-out leads, so it writes the first-run settings again
// when they are missing.
//
// Its Facebook log-in is its own (the Java answers come in its own group and it sends
// "login_fb", not "guardar_id_fb"): its members are named apart from the popup layer's
// log-in, which every other screen uses to link Facebook to an account.
#include "eng/types.h"
#include "eng/value.h"
#include "services/MensajesJava.h"
#include "ui/Alertas.h"
#include "ui/LoginFBEnCurso.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Ref;
}  // namespace eng

class PantallaEntrada : public Alertas {
public:
    FABRICA_PANTALLA(PantallaEntrada)

    bool init() override;
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}

    // --- guest entry ("crear_invitado", re-sent up to 20 times) ---
    void entrarComoInvitado();
    void recibirLoginInvitado(eng::HttpClient* client, eng::HttpResponse* response);

    // --- Facebook entry ("loginFB" to the Java layer, then "login_fb") ---
    void entrarConFacebook();
    // The Java layer's answers, registered as "loginFBCompleto" and "loginFBError".
    void recibirFacebookEntrada(eng::Ref* nodo, const eng::Value& valor);
    void errorFacebookEntrada(eng::Ref* nodo, const eng::Value& valor);
    void recibirLoginFBEntrada(eng::HttpClient* client, eng::HttpResponse* response);

    eng::Size visibleSize;

protected:
    PantallaEntrada() : loginFBEntrada_(MensajesJava::GRUPO_ENTRADA) {}

private:
    // The back key, whatever shows: the application ends.
    void registrarTeclaSalir();
    // The Facebook log-in this screen runs: ends with the screen at the latest.
    LoginFBEnCurso loginFBEntrada_;
};
