#pragma once
// The account settings. A guest sees one form that turns the guest account into a full
// account with a user name and a password; a full user sees two: one changes the user
// name and the e-mail address, confirmed with the current password, the other changes
// the password. The layout is chosen when the screen is made (by the stored guest flag);
// an accepted conversion makes the screen anew, in the full-user layout. No request of
// this screen is ever re-sent. The back button and the back key go back to a new
// settings screen.
//
// The edit boxes are the phone's own text fields, drawn over the game: from an accept tap
// until the alert that follows is closed they stand far below the screen, out of the
// alert's way.
#include <string>

#include "eng/types.h"
#include "ui/Alertas.h"

namespace eng {
class EditBox;
class HttpClient;
class HttpResponse;
class Sprite;
}  // namespace eng

class Usuario;

class PantallaAjustesUsuario : public Alertas {
public:
    FABRICA_PANTALLA(PantallaAjustesUsuario)

    bool init() override;

    // An alert was closed: the boxes come back.
    void onCancel() override;
    void onConfirmar() override {}
    void onSalir() override {}

    // Each checks its form and sends its request; the handlers below read the answers.
    void mandarUsuarioServidor();
    void mandarCambioClaveServidor();
    void mandarCambioInvitadoPorUsuarioServidor();
    void repuestaUsuarioServidor(eng::HttpClient* client, eng::HttpResponse* response);
    void repuestaCambioClaveServidor(eng::HttpClient* client, eng::HttpResponse* response);
    void repuestaCambioInvitadoPorUsuarioServidor(eng::HttpClient* client, eng::HttpResponse* response);

    // Longest texts of the boxes, in characters.
    static constexpr int LARGO_USUARIO = 13;
    static constexpr int LARGO_CLAVE = 50;
    static constexpr int LARGO_CORREO = 50;
    // Shortest user name of a name change, in bytes.
    static constexpr std::size_t CORTO_USUARIO = 3;
    // How far below their places the boxes stand while an alert shows.
    static constexpr float BAJADA_CAMPOS = 3000;
    // The text key of the e-mail box's placeholder: an example address in the player's
    // language.
    static constexpr const char* EJEMPLO_CORREO = "ejemplo_correo";

    eng::Size visibleSize;
    // The boxes of the layout on show; null when the layout has none.
    eng::EditBox* campoUsuario = nullptr;        // user name (both layouts)
    eng::EditBox* campoClaveNueva = nullptr;     // new password (both layouts)
    eng::EditBox* campoRepetirClave = nullptr;   // the new password again (both layouts)
    eng::EditBox* campoCorreo = nullptr;         // e-mail address (full user)
    eng::EditBox* campoClave = nullptr;          // current password of a name change (full user)
    eng::EditBox* campoClaveAnterior = nullptr;  // previous password of a password change (full user)

private:
    void ponerInvitado();
    void ponerUsuario();
    // The accept button at that height, whose tap puts the boxes away and runs `mandar`.
    void ponerAceptar(float y, const char* registro, void (PantallaAjustesUsuario::*mandar)());
    // Moves every box away (down by BAJADA_CAMPOS) or back; each move happens once.
    void apartarCampos(bool apartar);
    // The box's text without the spaces at its ends ("" for a box the layout lacks).
    static std::string recortado(const eng::EditBox* caja);
    // The start of every request of this screen: the account as the server knows it (a
    // name typed but not yet accepted is no name the server has).
    static void ponerCuenta(Usuario& pide);
    // Whether the server accepted; when not, shows its message (logging "ERROR no
    // controlado" first with `registrarFallo`).
    bool aceptada(eng::HttpResponse* response, bool registrarFallo);
    // After an accepted name change or conversion: stores the name it was sent with (and
    // its e-mail address with `conCorreo`), read from the request itself; logs `queFue`
    // when the request cannot be read.
    static void guardarNombreEnviado(eng::HttpResponse* response, bool conCorreo, const char* queFue);

    bool camposApartados_ = false;
};
