#pragma once
// The ranking menu, opened from the menu: one row for each ranking type (six, and the
// solo ranking in the Amazon-store build), each opening that type's list.
#include "ui/Alertas.h"

class PantallaMenuRanking : public Alertas {
public:
    FABRICA_PANTALLA(PantallaMenuRanking)

    bool init() override;

    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}

protected:
    PantallaMenuRanking() = default;
};
