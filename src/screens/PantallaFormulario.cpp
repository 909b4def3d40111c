/*
 * Hides the registered edit boxes while an alert is up and shows them again through onCancel, and
 * gives the account screens trimmed box text and button labels.
 */
#include "screens/PantallaFormulario.h"

#include "eng/edit_box.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "services/Utilidades.h"

void PantallaFormulario::onCancel() { mostrarCampos(true); }

void PantallaFormulario::mostrarCampos(bool visibles) {
    // No null check here: fijarCampos must receive boxes that already exist.
    for (eng::EditBox* campo : campos_) {
        if (!visibles) campo->closeKeyboard();
        campo->setVisible(visibles);
    }
}

void PantallaFormulario::alertaError(const std::string& clave) {
    // An alert that is refused (another popup shows) must not take the boxes away: no
    // close would bring them back.
    if (hayPopup) {
        eng::log("PantallaFormulario: ya hay un popup; la alerta %s no se muestra", clave.c_str());
        return;
    }
    mostrarCampos(false);
    mostrarAlerta(clave, IMAGEN_ALERTA, ICONO_ERROR);
}

std::string PantallaFormulario::textoRecortado(const eng::EditBox* campo) {
    // A missing box reads as empty text, which the screens' empty-field checks then reject.
    std::string texto = campo ? campo->getText() : std::string();
    return Utilidades::trim(texto);
}

void PantallaFormulario::ponerTextoBoton(eng::Sprite* boton, const char* clave) {
    if (!boton) return;
    ponerElementos(boton, {Elemento::texto(clave, boton->getContentSize().width / 2, 35, 32).sombra()});
}
