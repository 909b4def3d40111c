#pragma once
// Pieces shared by the list popups (friends, player network, Facebook friends, user
// search): the row itself and its texts.
#include <string>

#include "eng/label.h"
#include "eng/list_view.h"
#include "services/BDLocal.h"
#include "ui/Alertas.h"

namespace listas {

// A row of a list: the list's row image, no pressed image, no zoom.
inline eng::Button* nuevaFila() {
    eng::Button* fila = eng::Button::create("sec_listados.png");
    fila->setPressedActionEnabled(false);
    fila->setPosition(240, 0);
    return fila;
}

// A black text of a row, 28 pt in a box 60 high, placed from the row's lower-left corner.
inline eng::Label* textoFila(const std::string& texto, float x, float y, float ancho, eng::TextHAlignment h) {
    eng::Label* l = eng::Label::createWithSystemFont(texto, Alertas::FUENTE, 28, eng::Size(ancho, 60), h,
                                                     eng::TextVAlignment::TOP);
    l->setTextColor(eng::Color4B::BLACK);
    l->setPosition(x, y);
    return l;
}

// The player's own user id.
inline int idPropio() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }

}  // namespace listas
