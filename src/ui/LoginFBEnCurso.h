#pragma once
// Who runs the Facebook log-in under way.
//
// Constantes::LOGANDO_FB is true from "loginFB" to its answer, so that the application
// going to the background for the Facebook dialog leaves the screen alone. The answer
// reaches only the screen that asked, and only while that screen lives: a screen that
// went first would leave the flag set for the rest of the run and its answer group
// registered. So each screen that logs in holds one of these for its answer group, and
// the log-in ends with the screen at the latest.
#include <functional>

namespace eng {
class Ref;
class Value;
}  // namespace eng

class LoginFBEnCurso {
public:
    using Respuesta = std::function<void(eng::Ref* nodo, const eng::Value& valor)>;

    // `grupo`: the Java answer group the log-in registers its two answers in.
    explicit LoginFBEnCurso(const char* grupo) : grupo_(grupo) {}
    // Ends the log-in when this one still runs it.
    ~LoginFBEnCurso();
    LoginFBEnCurso(const LoginFBEnCurso&) = delete;
    LoginFBEnCurso& operator=(const LoginFBEnCurso&) = delete;

    // A log-in starts: LOGANDO_FB is set, this one runs it, the Java layer's two answers
    // ("loginFBCompleto", "loginFBError") are registered for `nodo` in the group, and
    // "loginFB" goes.
    void empezar(eng::Ref* nodo, Respuesta completo, Respuesta error);
    // Its answer came (or it is given up): the answer group goes and LOGANDO_FB is
    // cleared, unless another one has started a log-in since.
    void terminar();
    // Whether this one runs the log-in under way.
    bool enCurso() const { return actual_ == this; }

    // Forgets who runs a log-in (a fresh run, for tests).
    static void olvidar() { actual_ = nullptr; }

private:
    const char* grupo_;
    // The one running the log-in under way, or null. Only compared, never followed.
    static const LoginFBEnCurso* actual_;
};
