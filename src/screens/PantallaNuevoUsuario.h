#pragma once
// Creates an account with a user name, a password typed twice and an optional e-mail
// address. A created account is stored and the player goes straight to the main
// screen; the back button and the back key lead to the entry screen. The advertising
// banner goes when the screen opens.
#include <string>

#include "screens/PantallaFormulario.h"

class PantallaNuevoUsuario : public PantallaFormulario {
public:
    FABRICA_PANTALLA(PantallaNuevoUsuario)

    // The shortest user name, in bytes.
    static constexpr std::size_t MINIMO_USUARIO = 3;

    bool init() override;

    // The play button: the client checks, then "crear_usuario_sin_correo".
    void crearCuenta();
    void recibirNuevoUsuario(eng::HttpClient* client, eng::HttpResponse* response);

    // The alert key of the first client check the trimmed texts fail, or null when they
    // pass. The e-mail address is neither required nor checked.
    static const char* comprobar(const std::string& nombre, const std::string& clave, const std::string& repetida);

    eng::EditBox* campoUsuario = nullptr;
    eng::EditBox* campoClave = nullptr;
    eng::EditBox* campoRepetirClave = nullptr;
    eng::EditBox* campoCorreo = nullptr;

protected:
    PantallaNuevoUsuario() = default;
};
