#pragma once
// What a failed server request throws: a text that owns its characters, so it stays
// readable in the handler's catch block after the bean, the answer and any temporary
// text are gone. Handlers catch this one type; the text is a text key ("ERROR_CONEXION",
// a server message) or an already localised text.
#include <exception>
#include <string>

class MensajeError : public std::exception {
public:
    explicit MensajeError(std::string texto) : texto_(std::move(texto)) {}
    const char* what() const noexcept override { return texto_.c_str(); }
    const std::string& texto() const noexcept { return texto_; }

private:
    std::string texto_;
};
