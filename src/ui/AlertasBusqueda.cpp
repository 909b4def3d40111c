// The search for a user by name (an opponent to challenge, or a user to add as a friend)
// and the statistics popup of one friend.
//
// A search takes the edit box's text without its leading and trailing spaces and needs
// at least 3 bytes of it. Its results replace the previous ones inside the same popup;
// an answer that finds its popup gone (or replaced) is dropped.
#include <algorithm>
#include <cstdint>
#include <string>

#include "eng/actions.h"
#include "eng/edit_box.h"
#include "eng/event.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/list_view.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Amigo.h"
#include "model/Constantes.h"
#include "model/Estadis.h"
#include "model/Usuario.h"
#include "services/BDLocal.h"
#include "services/HacerPeticion.h"
#include "services/Utilidades.h"
#include "ui/Alertas.h"
#include "ui/CifrasEstadis.h"
#include "ui/ListasComunes.h"

using listas::idPropio;
using listas::nuevaFila;
using listas::textoFila;

namespace {

// Bytes a search text needs.
constexpr std::size_t LONGITUD_MINIMA_BUSQUEDA = 3;
// Seconds between adding a friend and showing the friends list again.
constexpr float RETRASO_LISTA_TRAS_ANIADIR = 0.8f;
constexpr std::uint8_t ALFA_ESTADIS = 255;

}  // namespace

// ------------------------------------------------------------------ the search popups

void Alertas::mostrarAlertaBuscarUsuariosNuevaPartida() {
    eng::log("Alertas::mostrarAlertaBuscarUsuariosNuevaPartida");
    mostrarBusquedaUsuarios(false);
}

void Alertas::mostrarAlertaBuscarUsuariosAmigosEnemigos() {
    eng::log("Alertas::mostrarAlertaBuscarUsuariosAmigosEnemigos");
    mostrarBusquedaUsuarios(true);
}

void Alertas::mostrarBusquedaUsuarios(bool amigosEnemigos) {
    eng::Layer* capa = abrirPopup(ALFA_PANEL, false);
    if (!capa) return;
    busquedaAmigosEnemigos_ = amigosEnemigos;
    ponerElementos(capa, {
        Elemento::imagen("fondo_ajustes.jpg", 240, 400),
        Elemento::imagen(amigosEnemigos ? "ico_amigos.png" : "buscar_usu.png", 85, 730),
        Elemento::texto("buscar_usu", amigosEnemigos ? 300 : 280, 730, 40).sombra(),
        // The add-a-friend search only opens from the friends list, and goes back to it.
        amigosEnemigos
            ? Elemento::imagen("ico_volver.png", 80, 160)
                  .cierra(CODIGO_AMIGOS, [this] { Utilidades::animacionBoton(btCancelar); })
                  .en(&btCancelar)
            : Elemento::imagen("ico_volver.png", 80, 160).cierra(CODIGO_CANCELAR).en(&btCancelar),
        // The generic popup handler runs the search for this button.
        Elemento::imagen("ico_amigos_buscar.png", 400, 610).cierra(-1).en(&btBuscar),
        Elemento::texto("aniadir_amigo", 300, 600, 28).caja(300, 50).color(colores::blanco),
    });
    campoBuscar = Utilidades::campoInput(Utilidades::obtenerCadenaIdioma("buscar_usu"), eng::Vec2(200, 610),
                                         eng::Size(300, 50), 50, 0);
    capa->addChild(campoBuscar);
}

void Alertas::buscarUsuarios() { ejecutarBusqueda(busquedaAmigosEnemigos_); }

void Alertas::ejecutarBusqueda(bool amigosEnemigos) {
    if (!campoBuscar || !capaAlerta || hayCargando) return;
    std::string texto = campoBuscar->getText();
    Utilidades::trim(texto);
    if (texto.size() < LONGITUD_MINIMA_BUSQUEDA) {
        eng::log("busqueda de menos de %d caracteres", static_cast<int>(LONGITUD_MINIMA_BUSQUEDA));
        return;
    }
    if (listaPopup) {
        listaPopup->removeFromParentAndCleanup(true);
        listaPopup = nullptr;
    }
    capaBusqueda_ = capaAlerta.get();
    Usuario pide;
    pide.setString("nombre", texto);
    pide.setInt("idUsuario", idPropio());
    enviarPeticion(pide, Constantes::ACCION_BUSCAR_POSIBLES_AMIGOS,
                   amigosEnemigos ? HacerPeticion::Manejador(this, &Alertas::mostrarUsuariosBuscadosAmigosEnemigos)
                                  : HacerPeticion::Manejador(this, &Alertas::mostrarUsuariosBuscados));
}

void Alertas::mostrarUsuariosBuscados(eng::HttpClient*, eng::HttpResponse* response) {
    recibirBusqueda(response, false);
}

void Alertas::mostrarUsuariosBuscadosAmigosEnemigos(eng::HttpClient*, eng::HttpResponse* response) {
    recibirBusqueda(response, true);
}

void Alertas::recibirBusqueda(eng::HttpResponse* response, bool amigosEnemigos) {
    Usuario bean;
    std::string error;
    const bool correcto = recibirRespuesta(response, bean, error);
    eng::Layer* capa = capaAlerta.get();
    const bool mismoPopup = capa && capa == capaBusqueda_.get() && fondoAlerta && capa->getParent() == fondoAlerta.get();
    capaBusqueda_ = nullptr;
    if (!mismoPopup) {
        eng::log("la busqueda ya no tiene su popup: se descarta");
        return;
    }
    hayPopup = true;
    if (listaPopup) listaPopup->removeFromParentAndCleanup(true);
    eng::ListView* lista = crearListaPopup(capa, 350, 200);
    if (!correcto) {
        // What went wrong, as every screen says it: the connection error, an expired
        // session or the server's own message.
        filaDeAviso(lista, error);
        return;
    }
    const int total = std::min(bean.countListaUsuariosEncontrados(), MAX_FILAS_LISTA);
    if (!amigosEnemigos) olvidarFilas();
    for (int i = 0; i < total; ++i) {
        Amigo* usuario = bean.getListaUsuariosEncontrados(i);
        if (!usuario) continue;
        eng::Button* fila = nuevaFila();
        fila->addChild(textoFila(usuario->nombre, 240, amigosEnemigos ? 25 : 20, 300, eng::TextHAlignment::LEFT));
        lista->pushBackCustomItem(fila);
        if (amigosEnemigos) {
            fila->setTag(usuario->idUsuario);
            usuario->release();
        } else {
            listaAmigos.push_back(usuario);
        }
    }
    // Only a good answer that found nobody says that nobody goes by that name; that row
    // picks nothing.
    if (lista->getItems().empty()) {
        filaDeAviso(lista, "error_buscar_usuario");
    } else if (amigosEnemigos) {
        lista->addEventListener(
            [this](eng::Ref* sender, eng::ListView::EventType t) { selectedAmigoEnemigo(sender, t); });
    } else {
        lista->addEventListener(
            [this](eng::Ref* sender, eng::ListView::EventType t) { selectedAmigoNuevaPartida(sender, t); });
    }
}

void Alertas::filaDeAviso(eng::ListView* lista, const std::string& clave) {
    eng::Button* fila = nuevaFila();
    fila->addChild(textoFila(Utilidades::obtenerCadenaIdioma(clave), 240, 20, 480, eng::TextHAlignment::CENTER));
    lista->pushBackCustomItem(fila);
}

void Alertas::selectedAmigoEnemigo(eng::Ref* sender, eng::ListView::EventType type) {
    // Only the end of a selection picks, and nothing picks under the spinner.
    if (type != eng::ListView::EventType::ON_SELECTED_ITEM_END || hayCargando) return;
    auto* lista = dynamic_cast<eng::ListView*>(sender);
    eng::Node* fila = lista ? lista->getItem(lista->getCurSelectedIndex()) : nullptr;
    if (!fila || !capaAlerta) return;
    const int id = fila->getTag();
    eng::log("id amigo enemigo %d", id);
    // One addition per popup: the list and the search button stop answering.
    lista->setTouchEnabled(false);
    btBuscar = nullptr;
    Usuario pide;
    pide.setInt("idUsuario", idPropio());
    pide.setInt("idNuevoAmigo", id);
    enviarPeticion(pide, Constantes::ACCION_NUEVO_AMIGO, nullptr);
    // The friends list, asked for again after the server had time to store the friend.
    capaAlerta->runAction(eng::Sequence::create(eng::DelayTime::create(RETRASO_LISTA_TRAS_ANIADIR),
                                                eng::CallFunc::create([this]() { cerrarPopup(CODIGO_AMIGOS); })));
}

// ------------------------------------------------------------------ statistics

void Alertas::mostrarAlertaMenuPrincipalEstadis(eng::HttpClient*, eng::HttpResponse* response) {
    ocultarCargando();
    if (hayPopup) {
        eng::log("ya hay un popup: no se muestran las estadisticas");
        return;
    }
    Estadis bean;
    std::string error;
    if (!recibirRespuesta(response, bean, error, false)) {
        mostrarAlerta("error_obtener_estadis_totales", "", "");
        return;
    }
    eng::EventListenerTouchOneByOne* l = eng::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return toqueEstadis(t, e); };
    listenerEstadis = l;
    eng::Layer* capa = abrirPopupSinComprobar(ALFA_ESTADIS, false);

    eng::Sprite* compartir = nullptr;
    estadis::ponerMarco(*this, capa, &btCancelar, &compartir);
    estadis::ponerCifras(capa, bean);

    eng::EventListenerTouchOneByOne* share = eng::EventListenerTouchOneByOne::create();
    share->setSwallowTouches(true);
    share->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return toqueCompartirEstadis(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(share, compartir);
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listenerEstadis->clone(), btCancelar);
}

bool Alertas::toqueEstadis(eng::Touch* toque, eng::Event* evento) {
    eng::log("listenerBtMenuPrincipal");
    if (hayCargando) return false;
    eng::Node* boton = evento->getCurrentTarget();
    if (!boton || !tocaNodo(toque, boton)) return false;
    if (boton == btCancelar) {
        eng::log("es cancelar");
        cerrarPopup(CODIGO_CANCELAR);
    }
    return true;
}

bool Alertas::toqueCompartirEstadis(eng::Touch* toque, eng::Event* evento) {
    eng::Node* boton = evento->getCurrentTarget();
    if (!boton || !tocaNodo(toque, boton)) return false;
    // One share at a time: while a log-in or a share runs, or this popup's header is up
    // for a capture, another tap does nothing.
    const bool cabeceraPuesta = cabeceraCompartir && cabeceraCompartir->getParent();
    if (hayCargando || Constantes::LOGANDO_FB || cabeceraPuesta) {
        eng::log("ya se esta compartiendo");
        return true;
    }
    compartirPantalla(capaAlerta, eng::Vec2(240, 195), 2);
    return true;
}
