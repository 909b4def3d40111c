#pragma once
// Stateless helpers shared by every screen: the local-settings cipher, the common
// check of a server answer, texts by language, UI helpers, string helpers.
// Each group lives in its own .cpp file.
#include <string>

class BaseBean;

class Utilidades {
public:
    // --- Local-settings cipher (UtilidadesCifrado.cpp) ---

    // --- Server answers (UtilidadesRespuesta.cpp) ---

    // --- Texts, UI and string helpers (UtilidadesTextos.cpp, UtilidadesUI.cpp) ---
};
