#pragma once
// Logs an existing player in with a user name and a password. A log-in that the server
// accepts stores the account and ends on the main screen; the back button and the back
// key lead to the entry screen, the recover button to the password recovery screen.
#include "screens/PantallaFormulario.h"

class PantallaLogin : public PantallaFormulario {
public:
    FABRICA_PANTALLA(PantallaLogin)


    bool init() override;

    // The play button: the client checks, then "login".
    void entrar();
    void recibirLogin(eng::HttpClient* client, eng::HttpResponse* response);

    eng::EditBox* campoUsuario = nullptr;
    eng::EditBox* campoClave = nullptr;

protected:
    PantallaLogin() = default;
};
