/*
 * Changes the stored account through forms, each served by a pair of methods: one checks the
 * trimmed texts, stops at the first fault with an alert and otherwise sends the request, and the
 * other reads the answer. An accept tap lowers the edit boxes and closing an alert raises them, so
 * a path that stays on this screen has to end in an alert. The local name, address and guest flag
 * change only after the server accepts, and the name and address come from the request that was
 * sent, not from the boxes.
 */
#include "screens/PantallaAjustesUsuario.h"

#include "eng/director.h"
#include "eng/edit_box.h"
#include "eng/http_client.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/Usuario.h"
#include "screens/Cuenta.h"
#include "screens/PantallaAjustes.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"

namespace {

// A label of the forms: the key's text, 28 pt, in a box that high, left and top.
Elemento etiqueta(const char* clave, float x, float y, float ancho) {
    return Elemento::texto(clave, x, y, 28).caja(ancho, 50);
}

}  // namespace

bool PantallaAjustesUsuario::init() {
    if (!Alertas::init()) return false;
    visibleSize = eng::Director::instance().getVisibleSize();
    registrarTeclaAtras([] { return PantallaAjustes::createScene(); });
    ponerElementos(this, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen("ico_ajustes_user.png", 85, 730),
        Elemento::texto("usuario", 250, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 80, 160).boton([] { volverA(PantallaAjustes::createScene()); }),
    });
    if (BDLocal::getBoolForKey(BDLocal::BD_LOCAL_SOY_INVITADO)) {
        ponerInvitado();
    } else {
        ponerUsuario();
    }
    return true;
}

// One button serves all three forms: the form's method comes as a member pointer and is called on
// this screen at the tap. The boxes go down before it runs, so an alert raised by a failed check
// finds them already out of its way.
void PantallaAjustesUsuario::ponerAceptar(float y, const char* registro, void (PantallaAjustesUsuario::*mandar)()) {
    eng::Sprite* boton = nullptr;
    ponerElementos(this, {Elemento::imagen("bt_verde.png", 350, y)
                              .boton([this, registro, mandar] {
                                  apartarCampos(true);
                                  eng::log("%s", registro);
                                  (this->*mandar)();
                              })
                              .en(&boton)});
    // The text is a child of the button, so it needs the finished sprite; half the sprite's width
    // centres it whatever the size of the picture.
    ponerElementos(boton, {Elemento::texto("aceptar", boton->getContentSize().width / 2, 35, 32).sombra()});
}

void PantallaAjustesUsuario::ponerInvitado() {
    ponerElementos(this, {
        etiqueta("texto_cambiar_usuario", 240, 640, 390),
        etiqueta("usuario", 120, 580, 150),
        Elemento::campo("usuario", 340, 585, 220, 50, LARGO_USUARIO, 0).en(&campoUsuario),
        etiqueta("clave_nueva", 145, 520, 200),
        Elemento::campo("clave_nueva", 340, 525, 220, 50, LARGO_CLAVE, 1).en(&campoClaveNueva),
        etiqueta("repetir_pass", 145, 460, 200),
        Elemento::campo("repetir_pass", 340, 465, 220, 50, LARGO_CLAVE, 1).en(&campoRepetirClave),
    });
    // The guest starts from the stored name and may send it unchanged, since nothing here compares
    // the two.
    campoUsuario->setText(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO));
    ponerAceptar(400, "b3", &PantallaAjustesUsuario::mandarCambioInvitadoPorUsuarioServidor);
}

void PantallaAjustesUsuario::ponerUsuario() {
    ponerElementos(this, {
        etiqueta("usuario", 120, 640, 150),
        Elemento::campo("usuario", 300, 645, 300, 50, LARGO_USUARIO, 0).en(&campoUsuario),
        etiqueta("correo", 120, 580, 150),
        // The example address is no key of the tables: it shows as it is.
        Elemento::campo(EJEMPLO_CORREO, 300, 585, 300, 50, LARGO_CORREO, 2).en(&campoCorreo),
        etiqueta("clave", 120, 520, 150),
        Elemento::campo("clave", 300, 525, 300, 50, LARGO_CLAVE, 1).en(&campoClave),
    });
    // This form sends the name and the address together even when the player changes just one.
    // Filled in beforehand, the box left alone still passes the check for empty fields; the
    // password has to be typed each time.
    campoUsuario->setText(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO));
    campoCorreo->setText(BDLocal::getStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO));
    ponerAceptar(455, "b2", &PantallaAjustesUsuario::mandarUsuarioServidor);

    ponerElementos(this, {
        etiqueta("cambiar_pass", 240, 420, 390),
        etiqueta("clave_anterior", 145, 360, 200),
        Elemento::campo("clave_anterior", 340, 365, 220, 50, LARGO_CLAVE, 1).en(&campoClaveAnterior),
        etiqueta("clave_nueva", 145, 300, 200),
        Elemento::campo("clave_nueva", 340, 305, 220, 50, LARGO_CLAVE, 1).en(&campoClaveNueva),
        etiqueta("repetir_pass", 145, 240, 200),
        Elemento::campo("repetir_pass", 340, 245, 220, 50, LARGO_CLAVE, 1).en(&campoRepetirClave),
    });
    ponerAceptar(165, "b1", &PantallaAjustesUsuario::mandarCambioClaveServidor);
}

void PantallaAjustesUsuario::apartarCampos(bool apartar) {
    // A close that follows no accept tap must not lift the boxes above their places.
    if (apartar == camposApartados_) return;
    camposApartados_ = apartar;
    // Equal and opposite moves bring a box back to its place: one at 585 goes to -2415 and returns
    // to 585. That holds only while the two directions take turns, which the flag above ensures.
    const float dy = apartar ? -BAJADA_CAMPOS : BAJADA_CAMPOS;
    for (eng::EditBox* caja :
         {campoUsuario, campoClaveNueva, campoRepetirClave, campoCorreo, campoClave, campoClaveAnterior}) {
        // The guest layout makes three of these six boxes; the other pointers are still null.
        if (!caja) continue;
        // No keyboard stays open on a box that has gone from view.
        if (apartar) caja->closeKeyboard();
        caja->setPositionY(caja->getPositionY() + dy);
    }
}

void PantallaAjustesUsuario::onCancel() { apartarCampos(false); }

// Passwords are trimmed as well as names, so a box holding nothing but spaces counts as empty in
// the checks, and spaces at either end are not sent.
std::string PantallaAjustesUsuario::recortado(const eng::EditBox* caja) {
    std::string texto = caja ? caja->getText() : std::string();
    return Utilidades::trim(texto);
}

// The stored name goes under its own setter and a wanted one under "nombreNuevo", so a single
// request can carry both the old name and the new.
void PantallaAjustesUsuario::ponerCuenta(Usuario& pide) {
    pide.setIdUsuario(BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO));
    pide.setNombre(BDLocal::getStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO).c_str());
}

// On a refusal the message is taken from respuesta, not from the error text of the check. On
// acceptance nothing is shown: the caller has to raise its own alert or leave the screen, or the
// boxes would stay below it.
bool PantallaAjustesUsuario::aceptada(eng::HttpResponse* response, bool registrarFallo) {
    Usuario respuesta;
    std::string error;
    if (recibirRespuesta(response, respuesta, error)) return true;
    if (registrarFallo) eng::log("ERROR no controlado");
    mostrarAlerta(respuesta.getMensaje());
    return false;
}

void PantallaAjustesUsuario::guardarNombreEnviado(eng::HttpResponse* response, bool conCorreo, const char* queFue) {
    Usuario enviado;
    Cuenta::leerEnviado(response, enviado);
    // Both requests that lead here set this key, so its absence means the body could not be read
    // back. Nothing is stored then, and the caller still goes on as after an acceptance.
    if (!enviado.has("nombreNuevo")) {
        eng::log("ERROR: %s", queFue);
        return;
    }
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, enviado.getString("nombreNuevo"));
    // The conversion request carries no "mail", so its caller passes false and the stored address
    // is left alone.
    if (conCorreo) BDLocal::setStringForKey(BDLocal::BD_LOCAL_MAIL_USUARIO, enviado.getString("mail"));
}

// ---------------------------------------------------------------- name and e-mail

void PantallaAjustesUsuario::mandarUsuarioServidor() {
    const std::string nombre = recortado(campoUsuario);
    const std::string correo = recortado(campoCorreo);
    const std::string clave = recortado(campoClave);
    // Looked at first, so a missing name gets the message about empty fields rather than the one
    // about length.
    if (nombre.empty() || correo.empty() || clave.empty()) {
        mostrarAlerta("error_campos");
        return;
    }
    // Counts bytes, not letters: "ab" has 2 and is refused, while "ñu", in UTF-8, has 3 and
    // passes.
    if (nombre.size() < CORTO_USUARIO) {
        mostrarAlerta("error_usuario_corto_largo");
        return;
    }
    if (!Utilidades::isValidEmailAddress(correo)) {
        mostrarAlerta("ERROR_LOCAL_MAIL");
        return;
    }

    Usuario pide;
    ponerCuenta(pide);
    pide.setString("nombreNuevo", nombre);
    pide.setString("pass", clave);
    pide.setString("mail", correo);
    enviarPeticion(pide, Constantes::ACCION_MODIFICAR_NOMBREUSUARIO,
                   {this, &PantallaAjustesUsuario::repuestaUsuarioServidor});
}

void PantallaAjustesUsuario::repuestaUsuarioServidor(eng::HttpClient*, eng::HttpResponse* response) {
    if (!aceptada(response, false)) return;
    // The server has already made the change, so the alert of success follows even when the
    // request could not be read back.
    guardarNombreEnviado(response, true, "the name change was accepted but its request cannot be read; nothing stored");
    mostrarAlerta("MAIL_CAMBIADO");
}

// ---------------------------------------------------------------- password

void PantallaAjustesUsuario::mandarCambioClaveServidor() {
    eng::log("mandarCambioClaveServidor");
    const std::string anterior = recortado(campoClaveAnterior);
    const std::string nueva = recortado(campoClaveNueva);
    const std::string repetida = recortado(campoRepetirClave);
    if (anterior.empty() || nueva.empty() || repetida.empty()) {
        mostrarAlerta("ERROR_LOCAL_CAMBIAR_AJUSTES_USU");
        return;
    }
    if (nueva != repetida) {
        mostrarAlerta("ERROR_LOCAL_CLAVES_DISTINTAS");
        return;
    }
    // By now nueva and repetida are equal, so one comparison with the previous password is enough,
    // and the request below may take either of the two.
    if (anterior == nueva) {
        mostrarAlerta("ERROR_LOCAL_MISMA_CLAVE_ANTERIOR");
        return;
    }

    Usuario pide;
    ponerCuenta(pide);
    pide.setString("pass", anterior);
    pide.setString("passNuevo", repetida);
    enviarPeticion(pide, Constantes::ACCION_MODIFICAR_CLAVE,
                   {this, &PantallaAjustesUsuario::repuestaCambioClaveServidor});
}

void PantallaAjustesUsuario::repuestaCambioClaveServidor(eng::HttpClient*, eng::HttpResponse* response) {
    if (!aceptada(response, true)) return;
    // No local value changes here, because this screen does not keep the password in the store.
    mostrarAlerta("CLAVE_CAMBIADA");
}

// ---------------------------------------------------------------- guest conversion

void PantallaAjustesUsuario::mandarCambioInvitadoPorUsuarioServidor() {
    const std::string nombre = recortado(campoUsuario);
    const std::string nueva = recortado(campoClaveNueva);
    const std::string repetida = recortado(campoRepetirClave);
    if (nombre.empty() || nueva.empty() || repetida.empty()) {
        mostrarAlerta("ERROR_LOCAL_CAMBIAR_AJUSTES_USU");
        return;
    }
    if (nueva != repetida) {
        mostrarAlerta("ERROR_LOCAL_CLAVES_DISTINTAS");
        return;
    }

    Usuario pide;
    ponerCuenta(pide);
    pide.setString("nombreNuevo", nombre);
    pide.setString("passNuevo", repetida);
    // The conversion uses the same action as the name change; this mark sets it apart, along with
    // a "passNuevo" where the name change sends "pass" and "mail".
    pide.setInt("invitado", 1);
    enviarPeticion(pide, Constantes::ACCION_MODIFICAR_NOMBREUSUARIO,
                   {this, &PantallaAjustesUsuario::repuestaCambioInvitadoPorUsuarioServidor});
}

void PantallaAjustesUsuario::repuestaCambioInvitadoPorUsuarioServidor(eng::HttpClient*, eng::HttpResponse* response) {
    if (!aceptada(response, true)) return;
    guardarNombreEnviado(response, false,
                         "the conversion was accepted but its request cannot be read; the name is not stored");
    // Has to be cleared before the new screen is made: init picks the layout from this flag, and a
    // flag still true would bring the guest form back.
    BDLocal::setFalseForKey(BDLocal::BD_LOCAL_SOY_INVITADO);
    irA(PantallaAjustesUsuario::createScene());
}
