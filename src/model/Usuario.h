#pragma once
// The general request and answer bean: user name, lives asked for, the found friends
// and users, the promoted games.
#include "model/Amigo.h"
#include "model/BaseBean.h"
#include "model/OtrosJuegos.h"

class Usuario : public BaseBean {
public:
    std::string serialize() override { return BaseBean::serialize(); }

    void setNombre(const char* nombre) { setString("nombre", nombre); }
    void setVidas1(int vidas) { setInt("vidas1", vidas); }

    // "otrosJuegos". The getters below answer a new object owned by the caller (one
    // reference, to release), or null for an index outside the list.
    int getCountOtrosJuegos() const;
    OtrosJuegos* getOtrosJuegos(int i) const;

    // "listaAmigosEncontrados": {"idUsuario", "nombre", "idFB"}; "idUsuario" may come as
    // an integer or as a text of digits. A row without a name gives null: it is left
    // out of the list that shows it.
    int countListaAmigosEncontrados() const { return countArray("listaAmigosEncontrados"); }
    Amigo* getListaAmigosEncontrados(int i) const;
    // "listaUsuariosEncontrados": {"idUsuario", "nombre"}; the rows have no Facebook id.
    int countListaUsuariosEncontrados() const { return countArray("listaUsuariosEncontrados"); }
    Amigo* getListaUsuariosEncontrados(int i) const;

protected:
    // The user id, the ids of the listed users and the promoted games' keys.
    std::string fueraDeRango() const override;

private:
    static Amigo* fila(const rapidjson::Value* e, bool conIdFB);
};
