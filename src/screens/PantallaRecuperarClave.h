#pragma once
// Asks the game server to send a forgotten password to the e-mail address of an
// account. A request the server accepts only shows an information alert: the player
// stays on the screen. The back button leads to the log-in screen, the back key to the
// entry screen. Nothing is stored.
#include "screens/PantallaFormulario.h"

class PantallaRecuperarClave : public PantallaFormulario {
public:
    FABRICA_PANTALLA(PantallaRecuperarClave)


    bool init() override;

    // The recover button: both texts are needed, then "recuperar_contrasena_con_correo".
    void recuperar();
    void recibirLogin(eng::HttpClient* client, eng::HttpResponse* response);

    eng::EditBox* campoUsuario = nullptr;
    eng::EditBox* campoCorreo = nullptr;

protected:
    PantallaRecuperarClave() = default;
};
