/*
 * Collects the description of one layout row and turns it into a node on demand. A factory fixes
 * the kind, content and place, the chained setters fill in the rest, and crear reads it all to
 * build the node. What a tap does is only stored here, for whoever adds the node to the screen to
 * read through the accessors.
 */
#include "ui/Elemento.h"

#include <utility>

#include "eng/edit_box.h"
#include "eng/label.h"
#include "eng/sprite.h"
#include "services/Utilidades.h"
#include "ui/Alertas.h"

Elemento::Elemento(Tipo tipo, std::string contenido, float x, float y)
    : tipo_(tipo), contenido_(std::move(contenido)), posicion_(x, y) {}

Elemento Elemento::imagen(std::string fichero, float x, float y) {
    return Elemento(Tipo::IMAGEN, std::move(fichero), x, y);
}
Elemento Elemento::frame(std::string nombre, float x, float y) {
    return Elemento(Tipo::FRAME, std::move(nombre), x, y);
}
Elemento Elemento::texto(std::string clave, float x, float y, float puntos) {
    Elemento e(Tipo::TEXTO, std::move(clave), x, y);
    e.puntos_ = puntos;
    return e;
}
Elemento Elemento::literal(std::string texto, float x, float y, float puntos) {
    Elemento e(Tipo::LITERAL, std::move(texto), x, y);
    e.puntos_ = puntos;
    return e;
}

Elemento Elemento::campo(std::string clavePlaceholder, float x, float y, float ancho, float alto, int maxLongitud,
                         int tipo) {
    Elemento e(Tipo::CAMPO, std::move(clavePlaceholder), x, y);
    e.conCaja_ = true;
    e.caja_ = eng::Size(ancho, alto);
    e.maxLongitud_ = maxLongitud;
    e.tipoCampo_ = tipo;
    return e;
}

// Like the other setters, returns the row itself, not a copy. A chain on a temporary must
// therefore be used or copied within the same statement, since a reference kept from it would
// dangle.
Elemento& Elemento::z(int valor) {
    z_ = valor;
    return *this;
}
Elemento& Elemento::tag(int valor) {
    tag_ = valor;
    return *this;
}
Elemento& Elemento::escala(float valor) {
    escala_ = valor;
    return *this;
}
Elemento& Elemento::opacidad(std::uint8_t valor) {
    opacidad_ = valor;
    return *this;
}
Elemento& Elemento::caja(float ancho, float alto) {
    conCaja_ = true;
    caja_ = eng::Size(ancho, alto);
    return *this;
}
Elemento& Elemento::alineado(eng::TextHAlignment h, eng::TextVAlignment v) {
    h_ = h;
    v_ = v;
    return *this;
}
Elemento& Elemento::centrado() { return alineado(eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER); }
Elemento& Elemento::color(const eng::Color3B& c) {
    conColor_ = true;
    color_ = c;
    return *this;
}
Elemento& Elemento::sombra() {
    sombra_ = true;
    return *this;
}
Elemento& Elemento::fuente(std::string nombre) {
    fuente_ = std::move(nombre);
    return *this;
}
Elemento& Elemento::boton(std::function<void()> accion) {
    toque_ = Toque::ACCION;
    accion_ = std::move(accion);
    return *this;
}
Elemento& Elemento::sinPulsacion() {
    pulsa_ = false;
    return *this;
}
Elemento& Elemento::cierra(int codigo) {
    toque_ = Toque::CIERRE;
    codigo_ = codigo;
    return *this;
}
Elemento& Elemento::cierra(int codigo, std::function<void()> antes) {
    // The overload called here leaves accion_ alone, so the action is stored separately; likewise,
    // boton(f).cierra(3) becomes a closing button that still holds f.
    cierra(codigo);
    accion_ = std::move(antes);
    return *this;
}

// Each call makes a new node and leaves the row unchanged. The z-order is not applied here: the
// caller passes zOrden() when adding the node.
eng::Node* Elemento::crear() const {
    eng::Node* nodo = nullptr;
    switch (tipo_) {
        case Tipo::IMAGEN:
            nodo = eng::Sprite::create(contenido_);
            break;
        case Tipo::FRAME:
            nodo = Utilidades::createImgDePlist(contenido_);
            break;
        case Tipo::TEXTO:
        case Tipo::LITERAL: {
            const std::string texto =
                tipo_ == Tipo::TEXTO ? Utilidades::obtenerCadenaIdioma(contenido_) : contenido_;
            eng::Label* label = eng::Label::createWithSystemFont(texto, fuente_.empty() ? Alertas::FUENTE : fuente_, puntos_,
                                                                 conCaja_ ? caja_ : eng::Size::ZERO, h_, v_);
            if (conColor_) label->setTextColor(eng::Color4B(color_, 255));
            if (sombra_) label->enableShadow(eng::Color4B::BLACK, eng::Size(2, -2));
            nodo = label;
            break;
        }
        case Tipo::CAMPO:
            // caja_ is read without checking conCaja_ because campo() has filled it; a later
            // caja() on the row changes the size of the edit box.
            nodo = Utilidades::campoInput(Utilidades::obtenerCadenaIdioma(contenido_), posicion_, caja_,
                                          maxLongitud_, tipoCampo_);
            break;
    }
    if (!nodo) return nullptr;
    nodo->setPosition(posicion_);
    // The defaults -1, 1 and 255 mean that nothing was asked for, so the node keeps what it was
    // created with.
    if (tag_ != -1) nodo->setTag(tag_);
    if (escala_ != 1) nodo->setScale(escala_);
    if (opacidad_ != 255) nodo->setOpacity(opacidad_);
    // Texts already received their colour through setTextColor, so only the other kinds are
    // coloured here.
    if (conColor_ && tipo_ != Tipo::TEXTO && tipo_ != Tipo::LITERAL) nodo->setColor(color_);
    return nodo;
}
